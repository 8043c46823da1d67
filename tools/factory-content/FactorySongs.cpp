/*
 * Composes the factory songs as note lists and saves them as song records, followed by a default
 * song without loops. A SongDesign holds a song as plain data; makeSong() writes it into a
 * SongEntry with its texts, scale, cover, mixer settings and, for each part, a preset reference
 * and a loop. setLoop() hands the notes to makeLoop(), which sorts them and packs them into the
 * looper's event bytes. The presets must exist first, since each part finds its sound by name.
 * Notes, mixer settings or presets that do not fit stop the tool.
 */
#include "FactorySongs.h"
#include "FactoryTables.h"

#include "audio/engine/EngineAudioSource.h"
#include "audio/engine/EngineParameterTables.h"
#include "audio/engine/EnginePatchDefaults.h"
#include "audio/engine/MidiLooper.h"
#include "content/library/SongEntry.h"
#include "content/records/TuningEntry.h"
#include "device/state/LumoLoopData.h"
#include "foundation/FileNames.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace
{
// This is an integer division, so the steps line up with the beat when the ticks per beat are a
// multiple of 4.
constexpr int ticksPerStep = (int) ML_TICKS_PER_BEAT / 4; // sixteenth notes
// Also the size of the root, chord and arpeggio arrays, so another value here needs matching
// entries in both songs.
constexpr int loopBars = 4;
// Counted from zero, so this is MIDI channel 10, the usual one for drums. The other parts use 0.
constexpr int drumChannel = 9;

/** One note of a loop, placed on the sixteenth-note grid. */
struct Note
{
    // Bar and step count from 0 with 16 steps to a bar, so bar 1, step 4 is step 20 of the loop.
    // Number and velocity each have to fit one byte of the record.
    int bar, step, number, velocity, lengthInSteps;
};

/** A part's loop in the looper's event format: note records back to back,
    each timed by the ticks since the record before it. */
struct Loop
{
    std::vector<uint8_t> bytes;
    // The end of the note that stops last, in ticks from the start of the loop.
    uint32_t lastEventTime = 0;
};

// Takes the notes by value because it sorts them: the callers build their lists by pattern, not by
// time.
Loop makeLoop (std::vector<Note> notes, int channel)
{
    // Times are stored as differences, so notes must be in time order; otherwise the unsigned
    // subtraction below would wrap. The stable sort keeps notes on the same step in the order they
    // were listed, which makes the bytes the same on each run.
    std::stable_sort (notes.begin(), notes.end(),
                      [] (const Note& a, const Note& b) { return a.bar * 16 + a.step < b.bar * 16 + b.step; });
    Loop loop;
    uint32_t previous = 0;
    for (const auto& n : notes)
    {
        const auto tick = (uint32_t) ((n.bar * 16 + n.step) * ticksPerStep);
        const auto delta = tick - previous;
        // Each note ends an eighth of a step early, so that it is over before a note that starts
        // on the next step. If a step were 24 ticks, a length of 2 would give 48 - 3 = 45.
        const auto duration = (uint32_t) (n.lengthInSteps * ticksPerStep - ticksPerStep / 8);
        // Both values have 16 bits in the record, so anything above 65535 is refused here instead
        // of being cut off below.
        if (delta > 0xFFFF || duration > 0xFFFF)
            FactoryStaging::fail ("a loop note does not fit its record");
        // Eight bytes per note. The channel takes the upper four bits of the first byte, and both
        // times are stored low byte first: a delta of 300, or 0x012C, becomes 2C 01.
        const uint8_t record[8] = { (uint8_t) (ML_EVT_NOTE | (channel << 4)),
                                    (uint8_t) (delta & 0xFF),
                                    (uint8_t) (delta >> 8),
                                    (uint8_t) n.number,
                                    (uint8_t) n.velocity,
                                    64,
                                    (uint8_t) (duration & 0xFF),
                                    (uint8_t) (duration >> 8) };
        loop.bytes.insert (loop.bytes.end(), std::begin (record), std::end (record));
        // The last record need not be the last to end: a note of 8 steps from step 0 outlasts one
        // of 1 step from step 4, hence the maximum.
        loop.lastEventTime = std::max (loop.lastEventTime, tick + duration);
        // Deltas run from start to start, not from a note's end, so the second and third notes of
        // a chord get a delta of 0.
        previous = tick;
    }
    // At eight bytes a note, the 56 drum notes of Night Drive take 448 bytes.
    if (loop.bytes.size() > ML_MEMORY_SIZE)
        FactoryStaging::fail ("a loop is larger than the looper's memory");
    return loop;
}

/** The CRC-32 (IEEE, reflected) of a loop's events: the instrument reports
    its own loop checksums; nothing in the application compares them. */
uint32_t crc32 (const std::vector<uint8_t>& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (auto byte : bytes)
    {
        crc ^= byte;
        // 0 minus the lowest bit is all ones when that bit is set and zero when it is not, so the
        // polynomial is mixed in just for set bits, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The final inversion belongs to the standard; with no bytes at all the result is 0.
    return ~crc;
}

/** Notes repeated in every bar of the loop. */
std::vector<Note> everyBar (std::initializer_list<Note> pattern)
{
    // The bar in the pattern is ignored and replaced by each bar of the loop in turn, so patterns
    // simply write 0 there. A pattern of 13 notes gives 52.
    std::vector<Note> notes;
    for (int bar = 0; bar < loopBars; ++bar)
        for (auto n : pattern)
            notes.push_back ({ bar, n.step, n.number, n.velocity, n.lengthInSteps });
    return notes;
}

/** A chord per bar: the same rhythm, each bar's own notes. */
std::vector<Note> chordsPerBar (const std::array<std::array<int, 3>, loopBars>& chords,
                                std::initializer_list<std::pair<int, int>> hits, int velocity)
{
    std::vector<Note> notes;
    // Each hit is a pair of step and length and sounds all three notes of the bar's chord. One hit
    // gives 12 notes over the loop, three hits give 36.
    for (int bar = 0; bar < loopBars; ++bar)
        for (const auto& [step, length] : hits)
            for (int number : chords[(size_t) bar])
                notes.push_back ({ bar, step, number, velocity, length });
    return notes;
}

// The two arguments must be different vectors, since inserting a vector's own range into itself is
// undefined.
void append (std::vector<Note>& notes, const std::vector<Note>& more)
{
    notes.insert (notes.end(), more.begin(), more.end());
}

// The preset name has to match a factory preset of the same part exactly. An empty note list means
// the part has no loop.
struct PartContent
{
    juce::String presetName;
    std::vector<Note> notes;
};

// Filled by position, so the order of the members matters to each design below. The mix lists only
// what differs from the engine's default mixer settings.
struct SongDesign
{
    const char* name;
    const char* uuid;
    const char* description;
    juce::StringArray tags;
    float tempo;
    const char* key;
    const char* scaleName;
    const char* intervals;
    std::array<PartContent, 4> parts; // Drums, Bass, Chords, Lead
    std::vector<std::pair<int, int>> mix;
};

SongDesign nightDrive()
{
    // A minor: Am - F - C - G.
    auto drums = everyBar ({ { 0, 0, 36, 112, 2 },
                             { 0, 6, 36, 92, 2 },
                             { 0, 8, 36, 108, 2 },
                             { 0, 4, 38, 110, 2 },
                             { 0, 12, 38, 110, 2 },
                             { 0, 0, 42, 84, 1 },
                             { 0, 2, 42, 58, 1 },
                             { 0, 4, 42, 84, 1 },
                             { 0, 6, 42, 58, 1 },
                             { 0, 8, 42, 84, 1 },
                             { 0, 10, 42, 58, 1 },
                             { 0, 12, 42, 84, 1 },
                             { 0, 14, 42, 58, 1 } });
    // Notes for single bars come on top of the repeated pattern: note 49 opens the loop, and three
    // hits growing from 70 to 96 lead back to its start. They are out of time order here, which
    // makeLoop() puts right.
    append (drums, { { 0, 0, 49, 100, 8 }, { 3, 13, 38, 70, 1 }, { 3, 14, 38, 82, 1 }, { 3, 15, 38, 96, 1 } });

    // One root per bar, for A, F, C and G.
    const std::array<int, loopBars> roots { 45, 41, 48, 43 };
    std::vector<Note> bass;
    for (int bar = 0; bar < loopBars; ++bar)
    {
        const int r = roots[(size_t) bar];
        // The lengths 6, 2, 6 and 2 fill all 16 steps, each note starting where the one before it
        // ends. The last is a fifth above the root: 52 in the first bar, where the root is 45.
        append (bass,
                { { bar, 0, r, 104, 6 }, { bar, 6, r, 84, 2 }, { bar, 8, r, 100, 6 }, { bar, 14, r + 7, 84, 2 } });
    }

    // The C chord is written from its fifth, 55, 60, 64, so that the hand moves little between
    // bars. A length of 15 leaves one step free before the next chord.
    auto chords =
        chordsPerBar ({ { { 57, 60, 64 }, { 53, 57, 60 }, { 55, 60, 64 }, { 55, 59, 62 } } }, { { 0, 15 } }, 80);

    // The last bar rests on steps 8 to 11, then note 69 runs up to the end of the loop and leads
    // back to the start.
    const std::vector<Note> lead {
        { 0, 0, 76, 96, 4 }, { 0, 4, 74, 88, 2 }, { 0, 6, 72, 88, 2 }, { 0, 8, 69, 96, 6 },
        { 1, 0, 72, 96, 4 }, { 1, 4, 69, 88, 2 }, { 1, 6, 72, 88, 2 }, { 1, 8, 77, 100, 6 },
        { 2, 0, 76, 96, 4 }, { 2, 4, 72, 88, 2 }, { 2, 6, 67, 88, 2 }, { 2, 8, 72, 96, 6 },
        { 3, 0, 74, 96, 4 }, { 3, 4, 71, 88, 2 }, { 3, 6, 67, 88, 2 }, { 3, 12, 69, 100, 4 }
    };

    using namespace MixerParam;
    return { "Night Drive",
             "7d1b0b24780c46228e5f8f5bbe31d89d",
             "Late city lights: a driving kit, a deep sub, a slow pad and a singing saw lead.",
             { "electronic", "night", "minor" },
             96.0f,
             "A",
             "Natural Minor",
             "P1, M2, m3, P4, P5, m6, m7, P8",
             { { { "Punchy Kit", drums }, { "Sub Bass", bass }, { "Warm Pad", chords }, { "Saw Lead", lead } } },
             { { partMixes0_level, 190 },
               { partMixes1_level, 170 },
               { partMixes1_fxA, 150 },
               { partMixes2_level, 215 },
               { drumsLevel, 205 },
               { delayPatch_feedback, 120 },
               { reverbPatch_time, 150 },
               { reverbLevel, 165 } } };
}

// Has the same structure as nightDrive(), but with bass and lead notes that keep to short lengths.
// The quiet hits of note 38 on steps 7 and 15, at 34 and 38, fall between the main ones at 72 and
// 76.
SongDesign morningWalk()
{
    // D major: D - Bm - G - A.
    auto drums = everyBar ({ { 0, 0, 36, 96, 2 },
                             { 0, 10, 36, 84, 2 },
                             { 0, 4, 38, 72, 2 },
                             { 0, 12, 38, 76, 2 },
                             { 0, 7, 38, 34, 1 },
                             { 0, 15, 38, 38, 1 },
                             { 0, 0, 51, 64, 2 },
                             { 0, 4, 51, 48, 2 },
                             { 0, 8, 51, 64, 2 },
                             { 0, 12, 51, 48, 2 },
                             { 0, 2, 70, 50, 1 },
                             { 0, 6, 70, 44, 1 },
                             { 0, 10, 70, 50, 1 },
                             { 0, 14, 70, 44, 1 } });

    const std::array<int, loopBars> roots { 50, 47, 43, 45 };
    std::vector<Note> bass;
    for (int bar = 0; bar < loopBars; ++bar)
    {
        // The root is joined by its octave, r + 12, and its fifth, r + 7. In the first bar that is
        // 50, 62 and 57. Each note lasts a single step, whatever the gap to the next.
        const int r = roots[(size_t) bar];
        append (bass, { { bar, 0, r, 104, 1 },
                        { bar, 3, r, 80, 1 },
                        { bar, 6, r + 12, 84, 1 },
                        { bar, 8, r, 100, 1 },
                        { bar, 10, r + 7, 80, 1 },
                        { bar, 12, r, 84, 1 },
                        { bar, 14, r + 12, 80, 1 } });
    }

    // Inversions keep the chords close together: G is 59, 62, 67 and A is 61, 64, 69, both with
    // the third at the bottom.
    auto chords = chordsPerBar ({ { { 62, 66, 69 }, { 59, 62, 66 }, { 59, 62, 67 }, { 61, 64, 69 } } },
                                { { 0, 3 }, { 6, 2 }, { 10, 2 } }, 84);

    // One note per beat, up through the bar's chord and back to its middle note, so these have to
    // follow the chords above if those change.
    const std::array<std::array<int, 4>, loopBars> arpeggios {
        { { 74, 78, 81, 78 }, { 71, 74, 78, 74 }, { 71, 74, 79, 74 }, { 73, 76, 81, 76 } }
    };
    std::vector<Note> lead;
    // Beat times 4 gives the step, so notes fall on 0, 4, 8 and 12. The first of each bar is
    // accented at 88 against 74, and a length of 3 leaves a step of silence after each.
    for (int bar = 0; bar < loopBars; ++bar)
        for (int beat = 0; beat < 4; ++beat)
            lead.push_back ({ bar, beat * 4, arpeggios[(size_t) bar][(size_t) beat], beat == 0 ? 88 : 74, 3 });

    using namespace MixerParam;
    return { "Morning Walk",
             "2c0707f8c1f3405b8ee705088b9fe7b0",
             "A bright stroll: brushed drums, a bouncing acid bass, keys and a bell melody.",
             { "acoustic", "morning", "major" },
             112.0f,
             "D",
             "Major",
             "P1, M2, M3, P4, P5, M6, M7, P8",
             { { { "Brushed Kit", drums }, { "Acid Pluck", bass }, { "Bright Keys", chords }, { "Soft Bell", lead } } },
             { { partMixes0_level, 175 },
               { partMixes0_fxA, 150 },
               { partMixes1_level, 185 },
               { partMixes2_level, 200 },
               { drumsLevel, 190 },
               { drumsReverbLevel, 200 },
               { delayLevel, 80 },
               { reverbLevel, 140 } } };
}

/** The mixer settings of a song as the engine host reads them, with the
    engine version they were made for. */
juce::ValueTree makeMixPatch (const std::vector<std::pair<int, int>>& settings)
{
    // A copy of the defaults, so a song without mixer settings of its own, such as the default
    // song, gets them unchanged.
    auto block = EnginePatchDefaults::defaultMixerParams;
    for (const auto& [index, value] : settings)
        block[index] = (uint8_t) value;
    // Checked after all settings are in, so the whole block is judged as it will be written.
    if (! mixer_parameters.isValidBlock (block.bytes))
        FactoryStaging::fail ("a song's mixer settings are out of range");

    juce::ValueTree mix ("MixPatch");
    writeEngineTable (mix, mixer_parameters, block.bytes, false);
    juce::ValueTree compatibility ("Compatibility");
    compatibility.setProperty ("audioEngineMajor", EngineAudioSource::engineVersionMajor, nullptr);
    compatibility.setProperty ("audioEngineMinor", EngineAudioSource::engineVersionMinor, nullptr);
    mix.appendChild (compatibility, nullptr);
    return mix;
}

// Writes a part's loop into its mode record. The wrapper has to be attached to the record before
// any value is set. With no notes it returns early and writes no loop values.
void setLoop (const juce::ValueTree& mode, const std::vector<Note>& notes, int channel)
{
    LumoLoopData loopData;
    loopData.wrap (mode);
    if (notes.empty())
        return;
    const auto loop = makeLoop (notes, channel);
    loopData.setValue ((int) loop.bytes.size(), LumoLoopData::WriteIndexPropertyId, false);
    loopData.setValue (0, LumoLoopData::RecordStartTimePropertyId, false);
    // The recorded length is always the full four bars, even if the last note ends sooner; the end
    // of that note goes into the next value.
    loopData.setValue ((int) (loopBars * ML_TICKS_PER_BAR), LumoLoopData::RecordStopTimePropertyId, false);
    loopData.setValue ((int) loop.lastEventTime, LumoLoopData::LastEventTimePropertyId, false);
    loopData.setValue (loopBars, LumoLoopData::NBarsPropertyId, false);
    // The events are binary, so they are stored as Base64 text, while the checksum below is taken
    // over the raw bytes.
    loopData.setEventData (juce::Base64::toBase64 (loop.bytes.data(), loop.bytes.size()));
    loopData.setEventDataCrc (crc32 (loop.bytes));
}

// Fills an empty song record from a design. It saves nothing itself, so the caller has to call
// save() afterwards.
void makeSong (SongEntry& song, const SongDesign& design, const std::vector<FactoryPresetRef>& presets,
               const juce::String& coverFileName)
{
    song.setValue (juce::Uuid (design.uuid).toString(), MediaEntry::uuidId, true);
    song.setValue (juce::String (design.name), MediaEntry::nameId, true);
    song.setValue (juce::String (design.description), MediaEntry::descriptionId, true);
    song.setValue (juce::String ("Nuvrasol"), MediaEntry::artistId, true);
    song.setTagList (design.tags);
    song.setValue (design.tempo, SongEntry::tempoId, true);
    song.setValue (true, MediaEntry::readOnlyId, true);
    song.setValue (true, MediaEntry::factoryId, true);

    TuningEntry tuning;
    // The tuning wraps the song's own tree, so the scale and key set below become part of the
    // song.
    tuning.wrap (song.valueTree);
    tuning.setName (design.scaleName, false);
    tuning.setScaleIntervals (design.intervals, false);
    tuning.setKey (design.key, false);

    // The part ids serve as indexes into the design's four parts, so they have to run from 0 in
    // the order Drums, Bass, Chords, Lead.
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
    {
        const auto& content = design.parts[(size_t) part];
        const auto& preset = findPreset (presets, content.presetName);
        // A preset is found by name alone, so this catches one placed in the wrong slot, such as
        // Sub Bass used for the lead.
        if (preset.part != part)
            FactoryStaging::fail (content.presetName + " is not a preset of the part it is used for");

        auto mode = song.getMode ((LumoMode::ModeId) part);
        mode.setProperty (SongEntry::volumeId, 200, nullptr);
        auto ref = mode.getChildWithName (SongEntry::PresetRefId);
        ref.setProperty (MediaEntry::nameId, preset.name, nullptr);
        // The file name is the one the preset was saved under, without its folder.
        ref.setProperty (SongEntry::fileNameId, preset.fileName, nullptr);
        setLoop (mode, content.notes, part == LumoMode::Drums ? drumChannel : 0);
    }

    song.setCoverImage (coverFileName);
    song.valueTree.appendChild (makeMixPatch (design.mix), nullptr);
}
} // namespace

void makeFactorySongs (const FactoryStaging& staging, const std::vector<FactoryPresetRef>& presets,
                       const juce::StringArray& coverFileNames, FactoryFiles& files)
{
    // This order has to match the cover file names: Night Drive takes the first, Morning Walk the
    // second.
    const SongDesign songs[] = { nightDrive(), morningWalk() };
    for (size_t i = 0; i < std::size (songs); ++i)
    {
        SongEntry song;
        makeSong (song, songs[i], presets, coverFileNames[(int) i]);
        const auto fileName = removeFileNameProhibitedCharacters (
            juce::String (songs[i].name) + "_" + juce::Uuid (songs[i].uuid).toString() + SongEntry::fileExtension);
        files.push_back (staging.save (song, "Songs/" + fileName));
    }

    // The song a new song starts from: the first sound of each part, no loops.
    const SongDesign defaultSong {
        "Default Song",
        "0d4d19a27212445db3caac9a3d259f4d",
        "The song every new song starts from.",
        {},
        120.0f,
        "G",
        "Major",
        "P1, M2, M3, P4, P5, M6, M7, P8",
        { { { "Punchy Kit", {} }, { "Sub Bass", {} }, { "Warm Pad", {} }, { "Saw Lead", {} } } },
        {}
    };
    SongEntry song;
    // The index is the number of songs above, 2, so the default song takes the third cover. Its
    // empty note lists make setLoop() return early for each part.
    makeSong (song, defaultSong, presets, coverFileNames[(int) std::size (songs)]);
    // Unlike the other songs it has a fixed file name, without its title or uuid.
    files.push_back (staging.save (song, "Songs/Pavona.defaultsong"));
}
