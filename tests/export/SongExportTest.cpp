/*
 * Exports songs as MIDI, audio and video through SongExport and compares the files, statuses and
 * callbacks with what each song must give. The fixture replaces the save dialog with a chooser
 * that answers from a shared record: a test sets the destination, starts the export, waits for its
 * end and reads the results. Songs are value trees whose loops carry their event records as
 * Base64. Files are read back by a small WAV reader, by JUCE, or by Python and FFmpeg tools, which
 * the test machine must have. The list of finished files is shared with the export's callback and
 * guarded by a lock.
 */
#include "export/SongExport.h"
#include "export/StillPictureMovieWriter.h"
#include "export/Wav24BitWriter.h"
#include "support/ExportStatusRecorder.h"

#include "audio/engine/SynthPatch.h"
#include "device/state/LumoLoopData.h"
#include "foundation/Pathfinder.h"
#include "support/EnginePresetTrees.h"
#include "support/LogLineRecorder.h"
#include "support/MessageLoopWait.h"
#include "support/MidiLooperTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <vector>

using LooperTest::Bytes;

namespace
{
/** Answers the save dialog at once with a file chosen by the test (the empty
    file: dismissed) and remembers what it was asked. */
class AnsweringChooser : public ExportDestinationChooser
{
public:
    // Held through a shared_ptr because the chooser is handed over to the exporter: the fixture
    // keeps its own reference, sets the answer before an export and can read the rest even after
    // that exporter is replaced.
    struct Asked
    {
        int calls = 0;
        juce::String title, pattern;
        juce::File initialFile, answer;
    };

    explicit AnsweringChooser (std::shared_ptr<Asked> a) : asked (std::move (a)) {}

    void choose (const juce::String& title, const juce::File& initialFile, const juce::String& pattern,
                 std::function<void (const juce::File&)> onResult) override
    {
        ++asked->calls;
        asked->title = title;
        asked->pattern = pattern;
        asked->initialFile = initialFile;
        // Called before choose returns, so whatever the exporter does with an answer already
        // begins inside exportSong.
        onResult (asked->answer);
    }

private:
    std::shared_ptr<Asked> asked;
};

// The loop of one part for makeSong. The mode must equal one of the four part names there, since a
// loop with another name is left out of the song without notice.
struct PartLoop
{
    const char* mode;
    Bytes events;
    int nBars;
};

/** A song tree with its four "Mode" nodes; the listed parts carry a "LoopData". */
juce::ValueTree makeSong (const juce::String& name, double tempo, const std::vector<PartLoop>& loops)
{
    juce::ValueTree song ("SongEntry");
    song.setProperty ("name", name, nullptr);
    song.setProperty ("tempo", tempo, nullptr);
    // The order matters: withLeadPreset reaches the Lead node by its index, 3.
    for (const char* part : { "Drums", "Bass", "Chords", "Lead" })
    {
        juce::ValueTree mode ("Mode");
        mode.setProperty ("name", part, nullptr);
        for (const auto& loop : loops)
            if (juce::String (loop.mode) == part)
            {
                juce::ValueTree data (LumoLoopData::LoopDataId);
                // The write index is the byte count of the events, so the whole buffer counts as
                // recorded; an empty loop gets 0 and still has its length in bars.
                data.setProperty (LumoLoopData::WriteIndexPropertyId, (int) loop.events.size(), nullptr);
                data.setProperty (LumoLoopData::NBarsPropertyId, loop.nBars, nullptr);
                data.setProperty (LumoLoopData::EventDataPropertyId,
                                  juce::Base64::toBase64 (loop.events.data(), loop.events.size()), nullptr);
                mode.appendChild (data, nullptr);
            }
        song.appendChild (mode, nullptr);
    }
    return song;
}

// All four parts have a loop without events, so the song is silent but has a length. One bar
// counts as 4 quarter notes, which at the default tempo last two seconds.
juce::ValueTree emptyLoopSong (int bars, double tempo = 120.0)
{
    return makeSong ("Song", tempo,
                     { { "Drums", {}, bars }, { "Bass", {}, bars }, { "Chords", {}, bars }, { "Lead", {}, bars } });
}

/** A song whose render outlasts any cancel request of a test. */
juce::ValueTree longSong()
{
    // 400 bars of 4 beats at 120 beats a minute are 800 seconds of sound.
    return emptyLoopSong (400);
}

// Runs a command line tool and returns what it prints. Error output is captured along with
// standard output, so a tool's complaint ends up in the text a test compares.
juce::String runTool (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    // The message takes the place of the output, so the comparison in the test fails and shows the
    // reason.
    if (! process.start (arguments))
        return "cannot start " + arguments[0];
    // Reads until the tool closes its output, and only then waits for its exit. The other way
    // round, a tool that fills the pipe would block while the test waits for it.
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return output;
}

struct WavFacts
{
    int formatTag = 0, channels = 0, sampleRate = 0, bits = 0;
    // -1 means that no data chunk was counted, which 0 frames would not tell apart from an empty
    // recording.
    juce::int64 frames = -1;
};

/** Walks the RIFF chunks of a WAV file (the data need not follow a 44-byte header). */
WavFacts readWav (const juce::File& file)
{
    WavFacts facts;
    juce::MemoryBlock bytes;
    // The RIFF header takes 12 bytes; a shorter or unreadable file gives the default facts, which
    // match no expected format.
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 12)
        return facts;
    const auto* d = static_cast<const uint8_t*> (bytes.getData());
    if (std::memcmp (d, "RIFF", 4) != 0 || std::memcmp (d + 8, "WAVE", 4) != 0)
        return facts;
    size_t pos = 12;
    int blockAlign = 0;
    // Goes on only while a chunk's 8 bytes of name and size are still inside the file.
    while (pos + 8 <= bytes.getSize())
    {
        const auto size = (size_t) juce::ByteOrder::littleEndianInt (d + pos + 4);
        const auto* body = d + pos + 8;
        if (std::memcmp (d + pos, "fmt ", 4) == 0 && size >= 16)
        {
            facts.formatTag = juce::ByteOrder::littleEndianShort (body);
            facts.channels = juce::ByteOrder::littleEndianShort (body + 2);
            facts.sampleRate = (int) juce::ByteOrder::littleEndianInt (body + 4);
            // The bytes of one frame over all channels, 6 for 24-bit stereo. It must be known
            // before the data chunk, which is skipped while this is still 0.
            blockAlign = juce::ByteOrder::littleEndianShort (body + 12);
            facts.bits = juce::ByteOrder::littleEndianShort (body + 14);
            if (facts.formatTag == 0xFFFE && size >= 40) // extensible: the sub-format names PCM
                facts.formatTag = juce::ByteOrder::littleEndianShort (body + 24);
        }
        else if (std::memcmp (d + pos, "data", 4) == 0 && blockAlign > 0)
            facts.frames = (juce::int64) (size / (size_t) blockAlign);
        // RIFF pads chunks to an even length without counting the pad byte in the size: a chunk of
        // 5 bytes moves the position by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    return facts;
}

// Holds what one export needs: the runtime tree, a folder for destinations, the exporter and a
// recorder of its statuses. A test sets asked->answer, calls start and then waitForEnd before it
// looks at a file. A test that exports more than once clears the finished list in between.
class SongExportTest : public ::testing::Test
{
protected:
    void SetUp() override { folder.createDirectory(); }
    void TearDown() override
    {
        // The exporter goes first, since its callback reaches into this fixture and its
        // destination may lie in the folder that is deleted last.
        exporter.reset();
        recorder.reset();
        folder.deleteRecursively();
    }

    void start (const juce::String& type, const juce::ValueTree& song, int loops = 1)
    {
        // Each case of a table starts from a node without a status of the case before.
        runtime.getChildWithName ("Export").setProperty ("exportStatus", "idle", nullptr);
        // A new exporter for each start, so nothing of an earlier song or preset is carried over
        // inside it.
        exporter = std::make_unique<SongExport> (std::make_unique<AnsweringChooser> (asked));
        exporter->init ({}, runtime);
        // Has to be created before exportSong: the chooser answers inside that call, and a status
        // written there would otherwise be missed. Being new, it also starts with empty lists for
        // every export.
        recorder = std::make_unique<ExportStatusRecorder> (runtime);
        exporter->exportSong (type, song, loops,
                              [this] (juce::File file)
                              {
                                  // Pairs with finishedCalls, which the test's thread polls while
                                  // the export may still be running on its own.
                                  const std::lock_guard<std::mutex> guard (lock);
                                  finished.push_back (file);
                              });
    }

    /** Puts a Lead preset of this sound into the library. */
    void addLeadPreset (const juce::String& uuid, const juce::ValueTree& sound)
    {
        // Builds the nesting from the inside out: a PresetLibrary holds a PresetList for the mode
        // "Lead", which holds the entry with the uuid, which holds the sound. Call it before
        // start, so that the library is in the runtime tree when the exporter is initialised with
        // it.
        juce::ValueTree entry ("PresetEntry");
        entry.setProperty ("uuid", uuid, nullptr);
        entry.appendChild (sound, nullptr);
        juce::ValueTree list ("PresetList");
        list.setProperty ("mode", "Lead", nullptr);
        list.appendChild (entry, nullptr);
        juce::ValueTree library ("PresetLibrary");
        library.appendChild (list, nullptr);
        runtime.appendChild (library, nullptr);
    }

    /** The song with its Lead part referring to the preset of uuid. */
    static juce::ValueTree withLeadPreset (juce::ValueTree song, const juce::String& uuid)
    {
        juce::ValueTree ref ("PresetRef");
        // The reference names a file, not the uuid alone: the uuid stands between the "Lead_"
        // prefix and the extension.
        ref.setProperty ("fileName", "Lead_" + uuid + ".nuvrapreset", nullptr);
        // Child 3 is the Lead node in the order of makeSong. A ValueTree is a handle to shared
        // data, so the caller's song gets the reference too.
        song.getChild (3).appendChild (ref, nullptr);
        return song;
    }

    int finishedCalls()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return (int) finished.size();
    }

    /** Waits for the thread to end and for its posted writes to arrive. */
    bool waitForEnd (int timeoutMs = 120000)
    {
        // Both conditions are needed. A thread that is not running may never have started, and the
        // callback may arrive while the thread is still ending. A call left in the list from an
        // earlier export meets the first condition at once, hence the clearing between exports.
        return MessageLoopWait::until ([this] { return finishedCalls() > 0 && ! exporter->isThreadRunning(); },
                                       timeoutMs) &&
               MessageLoopWait::runPostedMessages (10000);
    }

    juce::ValueTree runtime { "Lumo" };
    // Inside the test process's own home: test processes run side by side.
    juce::File folder {
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("SongExportTest")
    };
    // One record for the whole test, reused by the chooser of every start; its call count adds up
    // unless the test resets it.
    std::shared_ptr<AnsweringChooser::Asked> asked = std::make_shared<AnsweringChooser::Asked>();
    std::unique_ptr<SongExport> exporter;
    std::unique_ptr<ExportStatusRecorder> recorder;
    std::mutex lock;
    std::vector<juce::File> finished;
};
} // namespace

TEST_F (SongExportTest, OneBarSongOfEmptyLoopsExportsTheSmallestFourTrackMidiFile)
{
    const auto song = emptyLoopSong (1);
    EXPECT_EQ (SongExport::getSongLengthInPPQ (song), 4);

    asked->answer = folder.getChildFile ("Song.mid");
    start ("midi", song);
    ASSERT_TRUE (waitForEnd());

    Bytes expected;
    // Format 1, 4 tracks and 0x01E0 = 480 ticks to the quarter note, after a header length of 6.
    LooperTest::append (expected, { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4, 0x01, 0xE0 });
    for (const juce::String name : { "Lead", "Chords", "Bass", "Drums" })
    {
        // The 9 bytes besides the name are 4 for the name event before its text and 5 for the end
        // of track. "Lead" therefore gives a track length of 13.
        LooperTest::append (expected, { 'M', 'T', 'r', 'k', 0, 0, 0, 9 + name.length(), 0, 0xFF, 3, name.length() });
        for (auto c : name)
            expected.push_back ((uint8_t) c);
        // 0x8F 0x00 is the variable-length form of 15 * 128 + 0 = 1920, which is 4 quarter notes
        // of 480 ticks.
        LooperTest::append (expected, { 0x8F, 0x00, 0xFF, 0x2F, 0x00 }); // end of track at tick 1920
    }
    juce::MemoryBlock written;
    ASSERT_TRUE (asked->answer.loadFileAsData (written));
    // 14 bytes of header, 4 times 17 bytes of track and 19 letters of names make 101.
    ASSERT_EQ (written.getSize(), 101u);
    EXPECT_EQ (Bytes (static_cast<const uint8_t*> (written.getData()),
                      static_cast<const uint8_t*> (written.getData()) + written.getSize()),
               expected);

    EXPECT_EQ (asked->title, "Export Song");
    EXPECT_EQ (asked->pattern, "*.mid");
    EXPECT_EQ (runtime.getChildWithName ("Export").getProperty ("exportType").toString(), "midi");
    EXPECT_EQ (recorder->progress, (std::vector<float> { 0.5f, 1.0f }));
    EXPECT_EQ (recorder->statuses, juce::StringArray ("success"));
    EXPECT_EQ (finishedCalls(), 1);
}

TEST_F (SongExportTest, LoopsReadBackInAnIndependentMidiReader)
{
    Bytes lead, drums;
    // After the buffer come the channel, the ticks since the record before, the note, its
    // velocity, its release velocity and its length. The drum note thus starts at tick 960 and
    // ends at 1060.
    LooperTest::note (lead, 0, 0, 60, 100, 64, 480);
    LooperTest::note (drums, 0, 960, 36, 120, 0, 100);
    asked->answer = folder.getChildFile ("Loops.mid");
    start ("midi", makeSong ("Loops", 120.0, { { "Lead", lead, 1 }, { "Drums", drums, 1 } }));
    ASSERT_TRUE (waitForEnd());

    const juce::String script =
        "import mido, sys\n"
        "m = mido.MidiFile(sys.argv[1])\n"
        "print(m.type, m.ticks_per_beat, len(m.tracks))\n"
        "for t in m.tracks:\n"
        "    now, out = 0, [t.name]\n"
        "    for msg in t:\n"
        "        now += msg.time\n"
        "        if msg.type in ('note_on', 'note_off'):\n"
        "            out.append('%s %d %d %d %d' % (msg.type, now, msg.channel, msg.note, msg.velocity))\n"
        "    print('|'.join(out))\n";
    const auto output = runTool ({ "/usr/bin/python3", "-c", script, asked->answer.getFullPathName() });
    // Mido counts channels from 0: the drum record carries channel 0 and must come out on 9. Parts
    // without a loop still have their track, with nothing but a name.
    EXPECT_EQ (output, "1 480 4\n"
                       "Lead|note_on 0 0 60 100|note_off 480 0 60 64\n"
                       "Chords\n"
                       "Bass\n"
                       "Drums|note_on 960 9 36 120|note_off 1060 9 36 0\n");
}

TEST_F (SongExportTest, EveryPassPlaysTheWholeLoopSoTheTracksEndWithTheLastPass)
{
    // One bar whose only note ends in its first half.
    Bytes lead;
    LooperTest::note (lead, 0, 0, 60, 100, 64, 240);
    // Each further pass adds 1919 ticks, one less than the bar: 1920 + 1919 = 3839, and 3839 +
    // 1919 = 5758. The note ends at tick 240, so an end taken from the last note would be far too
    // early.
    for (const auto& [loops, endTick] : { std::pair<int, int> { 1, 1920 }, { 2, 3839 }, { 3, 5758 } })
    {
        SCOPED_TRACE (loops);
        finished.clear();
        asked->answer = folder.getChildFile ("Passes" + juce::String (loops) + ".mid");
        start ("midi", makeSong ("Passes", 120.0, { { "Lead", lead, 1 } }), loops);
        ASSERT_TRUE (waitForEnd());
        juce::FileInputStream in (asked->answer);
        juce::MidiFile midi;
        ASSERT_TRUE (midi.readFrom (in));
        ASSERT_EQ (midi.getNumTracks(), 4);
        // The end time is the time stamp of the track's last event, here its end-of-track event,
        // so the three parts without a loop are measured as well.
        for (int k = 0; k < midi.getNumTracks(); ++k)
            EXPECT_EQ (juce::roundToInt (midi.getTrack (k)->getEndTime()), endTick) << k;
    }
}

namespace
{
/** Notes with pressure and controller ramps between them, on one channel. */
Bytes notesWithRamps (int channel, int firstNote)
{
    // Each record counts its ticks from the one before, whatever its kind. In order they fall on
    // ticks 0, 0, 100, 300, 400, 700 and 750; the note lengths do not move the next record.
    Bytes b;
    LooperTest::note (b, channel, 0, firstNote, 100, 64, 900);
    LooperTest::control (b, ML_EVT_CHAN_PRESSURE, channel, 0, 10);
    LooperTest::control (b, ML_EVT_CHAN_PRESSURE, channel, 100, 90);
    LooperTest::control (b, ML_EVT_CC_A, channel, 200, 20);
    LooperTest::control (b, ML_EVT_CC_A, channel, 100, 100);
    LooperTest::note (b, channel, 300, firstNote + 7, 90, 30, 400);
    LooperTest::control (b, ML_EVT_CHAN_PRESSURE, channel, 50, 120);
    return b;
}

/** What one pass of notesWithRamps plays on a channel, as "tick HEX|"
    entries: the notes and the controller at their records' ticks, and the
    pressure from its value at tick 100 up one step at a time to its value at
    tick 750. The pressure record at tick 0, beside the first note, plays
    nothing. */
juce::String playedRamps (int channel, int firstNote)
{
    std::vector<std::pair<int, juce::String>> played;
    // Writes a message as the hex digits a MIDI reader shows: note 60 with velocity 100 on channel
    // 0 becomes "903C64". Channel pressure has a single data byte, so a negative second value
    // leaves that byte out.
    auto add = [&] (int tick, int status, int first, int second)
    {
        juce::String hex = juce::String::toHexString (status | channel).paddedLeft ('0', 2) +
                           juce::String::toHexString (first).paddedLeft ('0', 2);
        if (second >= 0)
            hex << juce::String::toHexString (second).paddedLeft ('0', 2);
        played.emplace_back (tick, hex.toUpperCase());
    };
    add (0, 0x90, firstNote, 100);
    add (300, 0xB0, 1, 20);
    add (400, 0xB0, 1, 100);
    add (700, 0x90, firstNote + 7, 90);
    // A note ends at its start plus its length: 0 + 900 here, and 700 + 400 = 1100 for the second.
    add (900, 0x80, firstNote, 64);
    add (1100, 0x80, firstNote + 7, 30);
    const int pressureTicks[] = { 100, 120, 140, 160, 180, 200, 220, 241, 263, 285, 306, 328, 350, 371, 393, 415,
                                  436, 458, 480, 501, 523, 545, 566, 588, 610, 631, 653, 675, 696, 718, 750 };
    // 31 ticks for the 31 values from 90 at tick 100 to 120 at tick 750, one step each.
    for (int i = 0; i < (int) std::size (pressureTicks); ++i)
        add (pressureTicks[i], 0xD0, 90 + i, -1);
    // The messages were added by kind; sorting puts them in playing order, such as the second note
    // at 700 between the pressure steps at 696 and 718.
    std::stable_sort (played.begin(), played.end(), [] (const auto& x, const auto& y) { return x.first < y.first; });

    juce::String out;
    for (const auto& [tick, hex] : played)
        out << tick << " " << hex << "|";
    return out;
}
} // namespace

TEST_F (SongExportTest, PressureAndControllerRampsReadBackAtTheirTicksWithTheTrackEndAtTheSongLength)
{
    // The drum loop lasts one bar of the two-bar song and its events are expected once, yet its
    // track must also run to tick 3840. Chords has no loop, which leaves its track with an end
    // alone.
    const auto song = makeSong ("Ramps", 120.0,
                                { { "Lead", notesWithRamps (0, 60), 2 },
                                  { "Bass", notesWithRamps (1, 36), 2 },
                                  { "Drums", notesWithRamps (0, 38), 1 } });
    asked->answer = folder.getChildFile ("Ramps.mid");
    start ("midi", song);
    ASSERT_TRUE (waitForEnd());

    // The tracks in the file's order, each to the end of the two-bar song;
    // the drums on the drum channel, whatever channel their records carry.
    const auto expected = playedRamps (0, 60) + "end 3840\n" + "end 3840\n" + playedRamps (1, 36) + "end 3840\n" +
                          playedRamps (9, 38) + "end 3840\n";
    // Prints each message that is not a meta event as "tick HEX|", the form playedRamps builds,
    // and then the tick where the track ends. Names are meta events and stay out.
    const juce::String script = "import mido, sys\n"
                                "m = mido.MidiFile(sys.argv[1])\n"
                                "for t in m.tracks:\n"
                                "    now, out = 0, ''\n"
                                "    for msg in t:\n"
                                "        now += msg.time\n"
                                "        if msg.type == 'end_of_track':\n"
                                "            out += 'end %d' % now\n"
                                "        elif not msg.is_meta:\n"
                                "            out += '%d %s|' % (now, msg.hex().replace(' ', ''))\n"
                                "    print(out)\n";
    EXPECT_EQ (runTool ({ "/usr/bin/python3", "-c", script, asked->answer.getFullPathName() }), expected);
}

TEST_F (SongExportTest, ChannelPressureOfTheLoopsReachesTheRenderingEngine)
{
    // A Lead sound whose pressure opens its filter: pressure changes the sound.
    const auto uuid = juce::Uuid().toString();
    auto patch = EnginePatchDefaults::defaultLeadPatch;
    patch.bytes[SynthParam::modSource1_1Destination] = 0;
    patch.bytes[SynthParam::modSource1_1Weight] = 100;
    addLeadPreset (uuid, EnginePresetTrees::synthPreset (patch));

    auto render = [&] (int pressure)
    {
        Bytes lead;
        LooperTest::note (lead, 0, 0, 60, 100, 64, 1800);
        // Eight pressure records at ticks 0, 200 and so on up to 1400, all within the note of 1800
        // ticks. Both renders get the same number of records at the same ticks and differ in the
        // value alone.
        for (int i = 0; i < 8; ++i)
            LooperTest::control (lead, ML_EVT_CHAN_PRESSURE, 0, i == 0 ? 0 : 200, pressure);
        const auto song = withLeadPreset (makeSong ("Touch", 120.0, { { "Lead", lead, 1 } }), uuid);
        asked->answer = juce::File(); // dismissed: the test renders itself
        // Nothing is exported, but the call is still needed: generateAudio takes no song, so this
        // is how the song and its preset get into the exporter.
        start ("audio", song);
        return exporter->generateAudio();
    };
    const auto pressed = render (120);
    const auto untouched = render (0);
    ASSERT_EQ (pressed.getNumSamples(), untouched.getNumSamples());
    double difference = 0.0;
    // Adds up how far the left channels are apart, sample by sample. The equal lengths asserted
    // above keep the index valid in both buffers.
    for (int i = 0; i < pressed.getNumSamples(); ++i)
        difference += std::abs (pressed.getSample (0, i) - untouched.getSample (0, i));
    EXPECT_GT (difference, 1.0);
}

TEST_F (SongExportTest, APresetWithASampleSetIsInTheEngineBeforeTheRenderStarts)
{
    // The chooser answers at once, so the export thread starts inside
    // exportSong: the preset's sample set must be handed over by then.
    // (Run under ThreadSanitizer as well.)
    const auto uuid = juce::Uuid().toString();
    auto sound = EnginePresetTrees::synthPreset (EnginePatchDefaults::cleanSamplePlaybackPatch);
    juce::ValueTree set ("SampleSet");
    set.setProperty ("name", "Set", nullptr);
    set.setProperty ("noteThresholds", "40,80", nullptr);
    sound.appendChild (set, nullptr);
    addLeadPreset (uuid, sound);

    Bytes lead;
    LooperTest::note (lead, 0, 0, 60, 100, 64, 960);
    const auto song = withLeadPreset (makeSong ("Sampled", 120.0, { { "Lead", lead, 1 } }), uuid);

    // Repeated with a new exporter and a new file each time, since the order between the hand-over
    // and the export thread can differ from run to run.
    for (int i = 0; i < 3; ++i)
    {
        finished.clear();
        asked->answer = folder.getChildFile ("Sampled" + juce::String (i) + ".wav");
        start ("audio", song);
        // Must come right after start, before the message loop turns: a hand-over completed during
        // the wait would otherwise pass as one made in time.
        EXPECT_FALSE (exporter->hasSampleSetHandOffsPending());
        ASSERT_TRUE (waitForEnd());
        EXPECT_EQ (recorder->statuses, juce::StringArray ({ "exporting", "success" }));
    }
}

TEST_F (SongExportTest, OneBarSongAsAudioIsA24BitStereoWavOfTheSongAndItsQuietTail)
{
    asked->answer = folder.getChildFile ("Song.wav");
    // Four beats at 120 beats a minute last 2 seconds, which are 96,000 samples at 48,000 a
    // second. With 10 * 256 = 2,560 samples of tail, the file holds 98,560 frames.
    start ("audio", makeSong ("My Song", 120.0, { { "Drums", {}, 1 } }));
    ASSERT_TRUE (waitForEnd());

    const auto wav = readWav (asked->answer);
    EXPECT_EQ (wav.formatTag, 1);
    EXPECT_EQ (wav.channels, 2);
    EXPECT_EQ (wav.sampleRate, 48000);
    EXPECT_EQ (wav.bits, 24);
    // 96,000 samples of the bar, then ten quiet blocks of 256 end the tail.
    EXPECT_EQ (wav.frames, 98560);

    EXPECT_EQ (recorder->statuses, juce::StringArray ({ "exporting", "success" }));
    ASSERT_FALSE (recorder->progress.empty());
    EXPECT_GT (recorder->progress.front(), 0.5f);
    EXPECT_GT (recorder->progress.back(), 1.0f); // the tail runs past the song
    EXPECT_EQ (finishedCalls(), 1);

    // The proposal follows the song's name, "My Song", while the file written is the chooser's
    // answer, "Song.wav".
    EXPECT_EQ (asked->initialFile, SongExport::proposedFolder().getChildFile ("My Song.wav"));
    EXPECT_EQ (asked->title, "Export Song");
    EXPECT_EQ (asked->pattern, "*.wav");
}

TEST_F (SongExportTest, PartsPlayTheLibraryPresetsTheSongRefersTo)
{
    // The library's Lead preset is another sound than the engine's own.
    const auto uuid = juce::Uuid().toString();
    addLeadPreset (uuid, EnginePresetTrees::synthPreset (EnginePatchDefaults::cleanSamplePlaybackPatch));

    Bytes lead;
    LooperTest::note (lead, 0, 0, 60, 100, 64, 960);
    // Exports the same note each time, so the files can differ only through the preset that the
    // song refers to. A failed export is reported here and gives an empty block or whatever was
    // read.
    auto exportWith = [&] (const juce::String& presetUuid)
    {
        const auto song = withLeadPreset (makeSong ("Lead", 120.0, { { "Lead", lead, 1 } }), presetUuid);
        finished.clear();
        asked->answer = folder.getChildFile ("Lead" + presetUuid + ".wav");
        start ("audio", song);
        juce::MemoryBlock bytes;
        if (! waitForEnd() || ! asked->answer.loadFileAsData (bytes))
            ADD_FAILURE() << "no export";
        return bytes;
    };
    const auto fromLibrary = exportWith (uuid);
    const auto notInLibrary = exportWith (juce::Uuid().toString()); // plays the engine's own sound

    ASSERT_GT (notInLibrary.getSize(), 1000u);
    const auto* own = static_cast<const uint8_t*> (notInLibrary.getData());
    // Starts 200 bytes in to pass the file's header, whose names and sizes are not zero even when
    // the sound is silent. Without this check, a silent file would also count as different from
    // the library's sound.
    EXPECT_TRUE (std::any_of (own + 200, own + notInLibrary.getSize(), [] (uint8_t b) { return b != 0; }));
    EXPECT_NE (fromLibrary, notInLibrary);
}

TEST_F (SongExportTest, SongWithoutLoopsRendersOnlyItsTailWithWholeProgress)
{
    asked->answer = folder.getChildFile ("Empty.wav");
    // No part has a loop, so the song's length is zero and the file holds the ten tail blocks
    // alone: 10 * 256 = 2,560 frames.
    start ("audio", makeSong ("Empty", 120.0, {}));
    ASSERT_TRUE (waitForEnd());

    EXPECT_EQ (readWav (asked->answer).frames, 2560);
    EXPECT_EQ (recorder->statuses, juce::StringArray ({ "exporting", "success" }));
    // Progress measured against a length of zero would be a division by zero, which gives infinity
    // or no number at all in floating point.
    for (float p : recorder->progress)
        EXPECT_TRUE (std::isfinite (p));
    EXPECT_FLOAT_EQ (recorder->progress.back(), 1.0f);
}

TEST_F (SongExportTest, ProposedNamesAreInTheUsersDocumentsOutsideTheLibrary)
{
    const auto documents = Pathfinder::getBaseFolder (Pathfinder::userDocuments);
    const auto library = Pathfinder (Pathfinder::userDocuments, "Common").getFolder();
    // Slashes are dropped from a song's name while its dots stay: "../../etc/passwd" becomes
    // "....etcpasswd", a plain file name directly in the documents folder. The extension, title
    // and pattern follow the type.
    const struct
    {
        const char* type;
        const char* name;
        const char* file;
        const char* title;
        const char* pattern;
    } cases[] = {
        { "audio", "Demo", "Demo.wav", "Export Song", "*.wav" },
        { "midi", "../../etc/passwd", "....etcpasswd.mid", "Export Song", "*.mid" },
        { "video", "/tmp/x", "tmpx.mp4", "Export Video", "*.mp4" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        *asked = {}; // dismissed
        start (c.type, makeSong (c.name, 120.0, { { "Lead", {}, 1 } }));
        // The record is reset for each case, so exactly one question is counted per export.
        EXPECT_EQ (asked->calls, 1);
        EXPECT_EQ (asked->initialFile, documents.getChildFile (c.file));
        EXPECT_FALSE (asked->initialFile.isAChildOf (library));
        EXPECT_EQ (asked->title, c.title);
        EXPECT_EQ (asked->pattern, c.pattern);

        // A dismissed dialog writes no status and starts nothing.
        ASSERT_TRUE (MessageLoopWait::runPostedMessages (5000));
        EXPECT_FALSE (exporter->isThreadRunning());
        EXPECT_TRUE (recorder->statuses.isEmpty());
        EXPECT_EQ (finishedCalls(), 0);
    }
}

TEST_F (SongExportTest, InvalidSongFailsWithoutAskingForADestination)
{
    start ("audio", juce::ValueTree());
    // Running the posted messages is enough here, since no export thread is expected to start.
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (5000));
    EXPECT_EQ (asked->calls, 0);
    EXPECT_FALSE (exporter->isThreadRunning());
    EXPECT_EQ (recorder->statuses, juce::StringArray ("failed"));
}

TEST_F (SongExportTest, DestinationsThatCannotBeWrittenEndInFailed)
{
    const auto notAFolder = folder.getChildFile ("plain");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    // Each is refused before anything renders; what is there stays.
    const struct
    {
        const char* type;
        juce::File destination;
    } cases[] = {
        { "midi", notAFolder.getChildFile ("Song.mid") }, // no folder to put it in
        { "audio", notAFolder.getChildFile ("Song.wav") },
        { "video", notAFolder.getChildFile ("Song.mp4") },
        { "midi", juce::File ("/dev/full") }, // a device, never replaced by a file
        { "audio", juce::File ("/dev/full") },
        { "audio", folder },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " to " + c.destination.getFullPathName());
        // A new recorder for each case, so that its counts cover this export alone.
        LogLineRecorder log;
        finished.clear();
        asked->answer = c.destination;
        start (c.type, emptyLoopSong (1));
        ASSERT_TRUE (waitForEnd());
        // No "exporting" comes before "failed", which is how the test sees that the refusal
        // happened ahead of the render.
        EXPECT_EQ (recorder->statuses.joinIntoString (","), "failed");
        // The callback has to come after a failure too; waitForEnd relies on it.
        EXPECT_EQ (finishedCalls(), 1);
        EXPECT_EQ (log.count ("Export failed"), 1);
        EXPECT_EQ (log.count ("Successfully exported"), 0);
    }
    // A device also counts as existing and not a folder, so it is a size above 0 that would show
    // an ordinary file in its place.
    EXPECT_FALSE (juce::File ("/dev/full").existsAsFile() && juce::File ("/dev/full").getSize() > 0);
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (notAFolder.loadFileAsString(), "x");
}

TEST_F (SongExportTest, TheDestinationChangesOnlyWhenTheExportCompletes)
{
    // The folder where an export keeps its unfinished file, apart from the destination. The checks
    // below count every file in it, so each round has to leave it empty for the next.
    const auto writing = SongExport::writingFolder();
    for (const char* type : { "audio", "video" })
        for (const bool existed : { false, true })
        {
            const juce::String extension = juce::String (type) == "audio" ? ".wav" : ".mp4";
            SCOPED_TRACE (juce::String (type) + (existed ? ", over a file" : ""));
            finished.clear();
            asked->answer = folder.getChildFile ("Long" + extension);
            if (existed)
            {
                ASSERT_TRUE (asked->answer.replaceWithText ("the user's file"));
            }
            start (type, longSong());
            // More than ten progress values mean that the render is well under way, so the
            // unfinished file must exist by now, while the song of 800 seconds is far from its
            // end.
            ASSERT_TRUE (MessageLoopWait::until ([this] { return recorder->progress.size() > 10; }, 60000));

            // While it renders, the export writes a file of the format of its
            // own, outside the library, and the destination is as it was.
            const auto inProgress = writing.findChildFiles (juce::File::findFiles, false);
            ASSERT_EQ (inProgress.size(), 1);
            EXPECT_EQ (inProgress[0].getFileExtension(), extension);
            EXPECT_FALSE (inProgress[0].isAChildOf (Pathfinder (Pathfinder::userDocuments, "Common").getFolder()));
            EXPECT_EQ (asked->answer.exists(), existed);

            // The request goes through the recorder's own record of the shared node, not through
            // the exporter. A toggle is a change from either value, so it is heard whatever state
            // the trigger was left in.
            recorder->record.toggleValue (ExportProperties::ExportCancelTriggerPropertyId, false);
            ASSERT_TRUE (waitForEnd());
            EXPECT_EQ (recorder->statuses, juce::StringArray ({ "exporting", "cancelled" }));
            EXPECT_EQ (finishedCalls(), 1);
            EXPECT_EQ (asked->answer.exists(), existed);
            if (existed)
            {
                EXPECT_EQ (asked->answer.loadFileAsString(), "the user's file");
            }
            EXPECT_TRUE (writing.findChildFiles (juce::File::findFiles, false).isEmpty());
            // The destination's folder holds the old file or nothing, so a partial file left
            // beside it would be counted.
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), existed ? 1 : 0);

            // A complete export takes the destination's place.
            finished.clear();
            // The answer is still the same file, and a one-bar song now runs to its end in its
            // place.
            start (type, emptyLoopSong (1));
            ASSERT_TRUE (waitForEnd());
            EXPECT_EQ (recorder->statuses.joinIntoString (","), "exporting,success");
            EXPECT_NE (asked->answer.loadFileAsString(), "the user's file");
            EXPECT_GT (asked->answer.getSize(), 1000);
            EXPECT_TRUE (writing.findChildFiles (juce::File::findFiles, false).isEmpty());
            // The next round expects to begin without this file unless it writes one itself.
            asked->answer.deleteFile();
        }
}

TEST_F (SongExportTest, TenSecondsOfAudioBecomeA300FrameStillPictureMovie)
{
    // Five bars whose length plus the ten-block quiet tail is exactly 480,000 samples.
    const double tempo = 2880000.0 / 23872.0;
    asked->answer = folder.getChildFile ("Song.mp4");
    // The 20 beats take 57,600,000 / tempo = 477,440 samples. Ten blocks of 256 bring them to
    // 480,000, which is ten seconds at 48,000 a second and 300 frames at 30.
    start ("video", emptyLoopSong (5, tempo));
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (recorder->statuses, juce::StringArray ({ "exporting", "success" }));
    EXPECT_EQ (finishedCalls(), 1);
    ASSERT_TRUE (asked->answer.existsAsFile());

    const auto json = juce::JSON::parse (runTool ({ "ffprobe", "-v", "error", "-show_entries",
                                                    "stream=codec_type,codec_name,width,height,r_frame_rate,nb_frames",
                                                    "-of", "json", asked->answer.getFullPathName() }));
    const auto* streams = json["streams"].getArray();
    // Without a list of streams, as when the tool cannot be started, the test stops here before
    // the loop follows the pointer.
    ASSERT_NE (streams, nullptr);
    bool sawVideo = false, sawAudio = false;
    for (const auto& s : *streams)
    {
        if (s["codec_type"] == "video")
        {
            sawVideo = true;
            EXPECT_EQ (s["codec_name"].toString(), "h264");
            EXPECT_EQ ((int) s["width"], 1562);
            EXPECT_EQ ((int) s["height"], 1562);
            EXPECT_EQ (s["r_frame_rate"].toString(), "30/1");
            EXPECT_EQ (s["nb_frames"].toString(), "300");
        }
        else if (s["codec_type"] == "audio")
            sawAudio = true;
    }
    // The loop checks only the streams it finds, so a movie lacking one of the two would pass it
    // without complaint.
    EXPECT_TRUE (sawVideo);
    EXPECT_TRUE (sawAudio);
    // No separate picture or sound file may be left beside the movie.
    EXPECT_FALSE (folder.getChildFile ("Song_video.mp4").exists());
    EXPECT_FALSE (folder.getChildFile ("Song_audio.wav").exists());
}

TEST_F (SongExportTest, EveryFrameOfTheMovieDecodesToThePictureWithAKeyFrameEveryTenSeconds)
{
    // Five bars and a quiet tail of twelve blocks: 576,000 samples, 360 frames.
    const double tempo = 2880000.0 / 28646.4;
    asked->answer = folder.getChildFile ("Twelve.mp4");
    // The 20 beats take 572,928 samples and twelve blocks of 256 add 3,072, together 576,000:
    // twelve seconds, or 360 frames. The movie has to be longer than 300 frames, or its second key
    // frame would never come.
    start ("video", emptyLoopSong (5, tempo));
    ASSERT_TRUE (waitForEnd());
    ASSERT_TRUE (asked->answer.existsAsFile());
    const auto path = asked->answer.getFullPathName();

    // A strict decode: any error the decoder reports would be a line of its own.
    const auto hashes = juce::StringArray::fromLines (
        runTool ({ "ffmpeg", "-v", "error", "-xerror", "-i", path, "-map", "0:v", "-f", "framemd5", "-" }).trim());
    // Lines starting with # describe the streams. In the others the hash of the decoded picture
    // follows the last comma; the fields before it, such as the time stamps, differ from frame to
    // frame and are cut off.
    juce::StringArray frames;
    for (const auto& line : hashes)
        if (! line.startsWith ("#"))
            frames.add (line.fromLastOccurrenceOf (",", false, false).trim());
    // On a wrong count the tool's whole output is shown, error lines included.
    ASSERT_EQ (frames.size(), 360) << hashes.joinIntoString ("\n");
    for (int i = 1; i < frames.size(); ++i)
        ASSERT_EQ (frames[i], frames[0]) << "frame " << i;

    // One line per decoded frame; a key frame's side data (the encoder's
    // identification) adds an empty line after it.
    juce::StringArray keys;
    for (const auto& line :
         juce::StringArray::fromLines (runTool ({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                  "frame=key_frame", "-of", "csv=p=0", path })))
        if (line.trim().isNotEmpty())
            keys.add (line.upToFirstOccurrenceOf (",", false, false).trim());
    ASSERT_EQ (keys.size(), 360) << keys.joinIntoString ("|");
    // Frames 0 and 300 are the key frames among the 360.
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ (keys[i], i % 300 == 0 ? "1" : "0") << "frame " << i;
}

TEST_F (SongExportTest, FilesWrittenWhileTheSongRendersHaveTheBytesOfTheWholeRenderWrittenAtOnce)
{
    // Notes in every part and a song of several seconds, many times the
    // queue between a video's render and its writer.
    Bytes lead, bass, chords, drums;
    // The first note starts at tick 0 and the others 480 ticks apart, so the last starts at 3360.
    // The longest of these ends at 3360 + 440 = 3800, inside the two bars of 3840 ticks.
    for (int i = 0; i < 8; ++i)
    {
        LooperTest::note (lead, 0, i == 0 ? 0 : 480, 60 + 2 * i, 100, 64, 400);
        LooperTest::note (bass, 0, i == 0 ? 0 : 480, 36 + i, 110, 64, 440);
        LooperTest::note (drums, 0, i == 0 ? 0 : 480, i % 2 == 0 ? 36 : 38, 120, 0, 100);
    }
    LooperTest::note (chords, 0, 0, 55, 90, 64, 3600);
    const auto song =
        makeSong ("Streamed", 120.0,
                  { { "Lead", lead, 2 }, { "Bass", bass, 2 }, { "Chords", chords, 2 }, { "Drums", drums, 2 } });
    for (const char* type : { "audio", "video" })
    {
        SCOPED_TRACE (type);
        const bool video = juce::String (type) == "video";
        finished.clear();
        asked->answer = folder.getChildFile (video ? "Streamed.mp4" : "Streamed.wav");
        // Four passes of two bars at 120 beats a minute are about 16 seconds of sound.
        start (type, song, 4);
        ASSERT_TRUE (waitForEnd());
        EXPECT_EQ (recorder->statuses, juce::StringArray ({ "exporting", "success" }));
        juce::MemoryBlock streamed;
        ASSERT_TRUE (asked->answer.loadFileAsData (streamed));

        // The same song rendered whole first, then written.
        asked->answer = juce::File();
        // With the dialog dismissed no export thread starts; the call just loads the song, and
        // generateAudio then renders it on the test's own thread.
        start (type, song, 4);
        const auto audio = exporter->generateAudio();
        // Makes sure that the sound is more than four times the queue's size. A song that fitted
        // into the queue would not show whether a render that waits for its writer still gives the
        // same bytes.
        ASSERT_GT (audio.getNumSamples(), 4 * SongExport::videoSoundQueueSize);
        juce::MemoryBlock whole;
        if (video)
        {
            const auto file = folder.getChildFile ("Whole.mp4");
            juce::String error;
            // Uses the exporter's own picture, sample rate and frame rate, so that the way the
            // sound reaches the writer is the one thing that differs.
            ASSERT_EQ (StillPictureMovieWriter::write (
                           SongExport::generateImage(),
                           StillPictureMovieWriter::framesFor (audio.getNumSamples(), SongExport::sampleRate,
                                                               SongExport::framesPerSecond),
                           SongExport::framesPerSecond, audio, SongExport::sampleRate, file, {}, error),
                       StillPictureMovieWriter::Result::written)
                << error;
            ASSERT_TRUE (file.loadFileAsData (whole));
        }
        else
        {
            // The stream writes into the block and gives it its exact size when it is destroyed at
            // the end of this scope, before the comparison below.
            juce::MemoryOutputStream out (whole, false);
            ASSERT_TRUE (Wav24BitWriter::write (out, audio, SongExport::sampleRate));
        }
        EXPECT_GT (whole.getSize(), 10000u);
        // Compared as a plain truth value with the sizes as the message, which keeps the test from
        // printing the contents of two large files.
        EXPECT_TRUE (whole == streamed) << whole.getSize() << " bytes against " << streamed.getSize();
    }
}

TEST (SongExportPictureTest, PictureIsOpaqueAndOfTheMovieSize)
{
    const auto picture = SongExport::generateImage();
    EXPECT_EQ (picture.getWidth(), 1562);
    EXPECT_EQ (picture.getHeight(), 1562);
    // The artwork's corners are transparent: they come out white.
    EXPECT_EQ (picture.getPixelAt (0, 0).getARGB(), 0xFFFFFFFFu);
    // Column 781 is the middle of the 1562 pixels. Only the alpha is checked, so the artwork's
    // colours may change without breaking the test.
    EXPECT_EQ (picture.getPixelAt (781, 700).getAlpha(), 0xFF);
}
