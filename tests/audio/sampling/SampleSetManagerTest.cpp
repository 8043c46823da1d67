/*
 * Checks how SampleSetManager turns the sounds in its tree into 16-bit buffers and hands them to
 * the engine. The fixture writes small WAV files and appends SampledSound nodes; the manager loads
 * or imports during the append, so its buffers, infos and messages can be checked at once. Handing
 * over to the engine after such a change is posted to the message loop, so lastSet and lastData
 * are current only after settle(). The later tests feed it bad paths, headers, numbers and
 * formats, which it must refuse or make harmless.
 */
#include "audio/sampling/SampleSetManager.h"

#include "audio/sampling/SampleImportPipeline.h"

#include "support/MessageLoopWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
juce::File writeWav (const juce::File& file, double rate, const std::vector<float>& samples)
{
    // JUCE's output stream appends to a file that exists, so an old one would be left in front of
    // the new header.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 24, {}, 0));
    // A writer that was made owns the stream, so the pointer lets go of it; without a writer the
    // stream is still deleted here. The file is complete once the writer is destroyed on return.
    if (writer != nullptr)
        stream.release();
    juce::AudioBuffer<float> buffer (1, (int) samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        buffer.setSample (0, (int) i, samples[i]);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

// Frame i holds amplitude * sin (i / 100), so the checks below expect sin (1) at frame 100 and sin
// (10) at frame 1000.
std::vector<float> sine (int n, float amplitude = 0.5f)
{
    std::vector<float> s ((size_t) n);
    for (int i = 0; i < n; ++i)
        s[(size_t) i] = amplitude * std::sin ((float) i * 0.01f);
    return s;
}

/** A mono 32-bit float WAV of the samples, written byte by byte so that
        values that are not numbers reach the file as they are. */
juce::File writeFloatWav (const juce::File& file, const std::vector<float>& samples)
{
    juce::MemoryOutputStream out;
    const auto dataBytes = (int) (samples.size() * sizeof (float));
    out.write ("RIFF", 4);
    // RIFF counts what follows its first 8 bytes: the other 36 of the 44-byte header, and the
    // data. Eight samples give 36 + 32 = 68. The stream writes its numbers little-endian, as the
    // format wants.
    out.writeInt (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3); // IEEE float
    out.writeShort (1);
    out.writeInt (48000);
    out.writeInt (48000 * 4);
    out.writeShort (4);
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt (dataBytes);
    for (const float x : samples)
        out.writeFloat (x);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

/** A format the stream bounds do not know, whose reader claims ten
        million frames of silence in any file. */
struct UnknownFormat : juce::AudioFormat
{
    UnknownFormat() : juce::AudioFormat ("Unknown file", ".unknown") {}
    juce::Array<int> getPossibleSampleRates() override { return { 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 16 }; }
    bool canDoStereo() override { return false; }
    bool canDoMono() override { return true; }
    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool) override
    {
        struct Reader : juce::AudioFormatReader
        {
            explicit Reader (juce::InputStream* s) : juce::AudioFormatReader (s, "Unknown file")
            {
                sampleRate = 48000.0;
                bitsPerSample = 16;
                numChannels = 1;
                // The length does not depend on the stream, so a file of four bytes claims as much
                // as a large one.
                lengthInSamples = 10000000;
            }
            bool readSamples (int* const* channels, int count, int offset, juce::int64, int frames) override
            {
                // JUCE may pass null for a channel nobody wants, so those are skipped.
                for (int c = 0; c < count; ++c)
                    if (channels[c] != nullptr)
                        std::fill (channels[c] + offset, channels[c] + offset + frames, 0);
                return true;
            }
        };
        // The reader's base class takes over the stream and deletes it.
        return new Reader (in);
    }
};

struct Fixture
{
    juce::TemporaryFile dir;
    juce::ValueTree engineState { "NuvrasolAudioEngine" };
    // These members stand before m because the manager hands over a set inside its own
    // constructor: they have to be initialised by then, and they outlive it.
    int handOffs = 0;
    // Borrowed from the manager, and replaced at the next hand-off.
    const stSampleSet* lastSet = nullptr;
    const short** lastData = nullptr;
    juce::StringArray messages;
    std::unique_ptr<SampleSetManager> m;

    Fixture()
    {
        dir.getFile().createDirectory();
        m = std::make_unique<SampleSetManager> (engineState, 1,
                                                [this] (int, const stSampleSet* s, const short** d)
                                                {
                                                    ++handOffs;
                                                    lastSet = s;
                                                    lastData = d;
                                                    return true;
                                                });
        m->onMessage = [this] (const juce::String& t) { messages.add (t); };
        // Sounds without a pool are looked up in this folder, so it has to be set before one is
        // appended.
        setTree().setProperty ("localDirectory", dir.getFile().getFullPathName(), nullptr);
    }

    juce::ValueTree setTree() { return m->sampleSetNode.getChildWithName ("SampleSet"); }
    juce::File file (const char* name) { return dir.getFile().getChildFile (name); }

    juce::ValueTree addSound (int index, const juce::String& fileName,
                              std::initializer_list<std::pair<const char*, juce::var>> more = {})
    {
        juce::ValueTree s ("SampledSound");
        s.setProperty ("sampleIndex", juce::String (index), nullptr);
        for (const auto& [k, v] : more)
            s.setProperty (k, v, nullptr);
        // The node is complete before it is appended, since the append starts the load. The handle
        // returned shares the node in the tree, so a test sees what the manager writes back.
        s.setProperty ("fileName", fileName, nullptr);
        setTree().appendChild (s, nullptr);
        return s;
    }

    juce::ValueTree addImport (int index, const juce::File& source,
                               const std::vector<std::pair<const char*, juce::var>>& props)
    {
        juce::ValueTree s ("SampledSound");
        s.setProperty ("sampleIndex", juce::String (index), nullptr);
        // With an empty file name the import node is the sound's only source.
        s.setProperty ("fileName", "", nullptr);
        juce::ValueTree imp ("SampleFileImport");
        imp.setProperty ("filePath", source.getFullPathName(), nullptr);
        for (const auto& [k, v] : props)
            imp.setProperty (k, v, nullptr);
        // Attached with its properties set, so the import runs once on complete settings.
        s.appendChild (imp, nullptr);
        setTree().appendChild (s, nullptr);
        return s;
    }

    // Call this before looking at lastSet, lastData or handOffs after a change; it also lets
    // several quick changes fall together into one hand-off.
    bool settle() { return MessageLoopWait::runPostedMessages (2000); }
};
} // namespace

TEST (SampleSetManagerTest, ConstructionBuildsThePartNodeAndHandsOnce)
{
    Fixture f;
    // The constructor hands over directly, so this holds without settle().
    EXPECT_EQ (f.handOffs, 1);
    EXPECT_EQ (f.m->sampleSetNodeId.toString(), "p1.sampleset");
    EXPECT_TRUE (f.setTree().isValid());
    EXPECT_EQ (f.lastSet->sampleIdOffset, 96);
    EXPECT_EQ (f.lastSet->numNoteRanges, 1);
}

TEST (SampleSetManagerTest, LoadsAFileAndClampsItsLoop)
{
    Fixture f;
    writeWav (f.file ("a.wav"), 48000.0, sine (1000));
    auto sound = f.addSound (3, "a.wav", { { "loopStart", "1000" }, { "loopEnd", "5000" }, { "pitch", "261.6" } });
    EXPECT_EQ (f.m->loadedSampleCount, 1);
    // The file has frames 0 to 999, so a loop start of 1000 lies outside and falls back to 0. The
    // end is cut to one more than the length, 1001, and both are written back into the tree.
    EXPECT_EQ (sound["loopStart"].toString(), "0");
    EXPECT_EQ (sound["loopEnd"].toString(), "1001");
    ASSERT_TRUE (f.settle());
    // One hand-off from the constructor and one for the sound.
    EXPECT_EQ (f.handOffs, 2);
    EXPECT_EQ (f.lastSet->samples[3].length, 1000);
    EXPECT_EQ (f.lastSet->samples[3].loopEnd, 1001);
    EXPECT_FLOAT_EQ (f.lastSet->samples[3].pitch, 261.6f);
    ASSERT_NE (f.lastData[3], nullptr);
    // 0.5 * sin (1) * 32768 is about 13786; the tolerance of 2 covers rounding and the 24-bit file
    // in between.
    EXPECT_NEAR (f.lastData[3][100], (int) (0.5f * std::sin (1.0f) * 32768.0f), 2);

    auto none = f.addSound (4, "b.wav", { { "loopEnd", "0" } }); // missing: reported, name cleared
    ASSERT_EQ (f.messages.size(), 1);
    EXPECT_EQ (f.messages[0], "p1.sampleset couldn't open " + f.file ("b.wav").getFullPathName());
    EXPECT_EQ (none["fileName"].toString(), "");
    // The failed load must not be counted.
    EXPECT_EQ (f.m->loadedSampleCount, 1);

    f.setTree().removeChild (sound, nullptr);
    ASSERT_TRUE (f.settle());
    EXPECT_EQ (f.lastData[3], nullptr);
    EXPECT_EQ (f.lastSet->samples[3].length, 1000); // the record stays
}

TEST (SampleSetManagerTest, ImportsDecimateFixedRateSoundsAndSetTheirPitch)
{
    struct Case
    {
        double rate;
        const char* importPitch;
        // What the import writes on the sound. At 44100 Hz the pitch is scaled by 48000 / 44100:
        // 440 becomes 478.912 and -1 becomes -1.08844. An empty import pitch counts as 440.
        const char* pitch;
        double sampleRate;
        // Twice the engine's rate is brought down by dropping to half the frames, 4000 to 2000. At
        // 44100 Hz the frames stay and the pitch makes up for the difference.
        int frames;
    };
    const Case cases[] = {
        { 96000.0, "-1", "-1", 48000.0, 2000 },
        { 44100.0, "-1", "-1.08844", 44100.0, 4000 },
        { 44100.0, "440", "478.912", 44100.0, 4000 },
        { 44100.0, "", "478.912", 44100.0, 4000 },
    };
    for (const auto& c : cases)
    {
        Fixture f;
        const auto src = writeWav (f.file ("src.wav"), c.rate, sine (4000));
        auto sound = f.addImport (0, src, { { "pitch", c.importPitch } });
        EXPECT_EQ (sound["pitch"].toString(), c.pitch) << c.rate << " " << c.importPitch;
        // The rate is written on the import node, the sound's only child, and is the one after
        // decimation.
        EXPECT_DOUBLE_EQ ((double) sound.getChild (0)["sampleRate"], c.sampleRate);
        EXPECT_EQ (f.m->currentInfos[0].length, c.frames);
    }
}

TEST (SampleSetManagerTest, ImportGainAndRanges)
{
    struct Case
    {
        std::vector<std::pair<const char*, juce::var>> props;
        // An importGain that is present but empty scales to 0, while a missing one leaves the
        // level alone.
        float scale;
        // The end index is not included, so 1000 to 3000 gives 2000 frames. Indexes outside the
        // file are pulled to its ends, and a start of 5000 leaves nothing.
        int frames;
    };
    const std::vector<Case> cases = {
        { { { "pitch", "-1" }, { "importGain", "1" } }, 1.0f, 4000 },
        { { { "pitch", "-1" }, { "importGain", "0.5" } }, 0.5f, 4000 },
        { { { "pitch", "-1" }, { "importGain", "" } }, 0.0f, 4000 },
        { { { "pitch", "-1" }, { "startIndex", "1000" }, { "endIndex", "3000" } }, 1.0f, 2000 },
        { { { "pitch", "-1" }, { "startIndex", "-7" }, { "endIndex", "99999" } }, 1.0f, 4000 },
        { { { "pitch", "-1" }, { "startIndex", "5000" } }, 1.0f, 0 },
    };
    for (const auto& c : cases)
    {
        Fixture f;
        const auto src = writeWav (f.file ("src.wav"), 48000.0, sine (4000));
        f.addImport (0, src, c.props);
        EXPECT_EQ (f.m->currentInfos[0].length, c.frames);
        // In the shortened cases frame 1000 is another frame of the source or is not there at all.
        if (c.frames == 4000)
        {
            // At full gain this is 0.5 * sin (10) * 32768, about -8913.
            const int expected = (int) (c.scale * 0.5f * std::sin (10.0f) * 32768.0f);
            EXPECT_NEAR (f.m->sampleBuffers[0]->data[1000], expected, 2);
        }
    }
}

TEST (SampleSetManagerTest, OnlyFileChangesReloadAndTwoQuickChangesHandOnce)
{
    Fixture f;
    writeWav (f.file ("a.wav"), 48000.0, sine (500));
    writeWav (f.file ("b.wav"), 48000.0, sine (700));
    auto sound = f.addSound (0, "a.wav");
    ASSERT_TRUE (f.settle());
    // The counts are taken after settle(), so that the hand-off for loading a.wav is not mistaken
    // for a later one.
    const int handOffs = f.handOffs;
    const int loads = f.m->loadedSampleCount;
    sound.setProperty ("name", "renamed", nullptr);
    sound.setProperty ("pool", "", nullptr);
    sound.setProperty ("subdirectory", "x", nullptr);
    EXPECT_EQ (f.m->loadedSampleCount, loads);
    // b.wav is found in the local folder although subdirectory is now "x": without a pool the
    // subdirectory plays no part in the path.
    sound.setProperty ("fileName", "b.wav", nullptr);
    sound.setProperty ("pitch", "100", nullptr);
    // The new file name loads at once, and the pitch after it only changes the record.
    EXPECT_EQ (f.m->loadedSampleCount, loads + 1);
    ASSERT_TRUE (f.settle());
    EXPECT_EQ (f.handOffs, handOffs + 1);
    EXPECT_EQ (f.lastSet->samples[0].length, 700);
    EXPECT_FLOAT_EQ (f.lastSet->samples[0].pitch, 100.0f);

    juce::ValueTree empty ("SampledSound"); // empty name and empty import: nothing loads
    empty.setProperty ("sampleIndex", "0", nullptr);
    empty.appendChild (juce::ValueTree ("SampleFileImport"), nullptr);
    f.setTree().appendChild (empty, nullptr);
    // The second sound uses slot 0 as well, and having nothing to load it must not clear what
    // b.wav left there.
    EXPECT_EQ (f.m->sampleBuffers[0]->length, 700u);
}

TEST (SampleSetManagerTest, PoolsAreFoundInThePoolFolders)
{
    Fixture f;
    const auto pools = f.dir.getFile().getChildFile ("SamplePools");
    pools.getChildFile ("Basic").getChildFile ("Kicks").createDirectory();
    writeWav (pools.getChildFile ("Basic").getChildFile ("Kicks").getChildFile ("k.wav"), 48000.0, sine (300));
    // Known before the sound is appended, because the search happens during the append.
    f.m->samplePoolFolders.add (pools.getFullPathName());
    // The path is built from pool folder, pool, subdirectory and file name. The local folder has
    // no k.wav, so the length proves where it was found.
    f.addSound (7, "k.wav", { { "pool", "Basic" }, { "subdirectory", "Kicks" } });
    EXPECT_EQ (f.m->currentInfos[7].length, 300);
    EXPECT_TRUE (f.messages.isEmpty());
}

TEST (SampleSetManagerTest, AnUnconfirmedHandOffKeepsTheEnginesHalfAndItsBuffersAlive)
{
    juce::ValueTree state ("NuvrasolAudioEngine");
    // Captured by reference, so the test can change the engine's answers between hand-offs.
    bool confirm = true, caughtUp = false;
    std::vector<const stSampleSet*> handed;
    SampleSetManager m (state, 0,
                        [&] (int, const stSampleSet* s, const short**)
                        {
                            handed.push_back (s);
                            return confirm;
                        });
    m.lastHandOffTaken = [&] { return caughtUp; };
    // The set from the constructor was confirmed, so this is the one the engine is surely reading.
    const stSampleSet* engineReads = handed.back();
    confirm = false;
    m.setChangesToEngine(); // not confirmed: the engine may read either
    ASSERT_EQ (handed.size(), 2u);
    EXPECT_NE (handed[1], engineReads);
    EXPECT_NE (m.currentSet, engineReads);
    // The next changes are written into currentSet, so it must be neither of the two sets the
    // engine might be reading. That takes a third set.
    EXPECT_NE (m.currentSet, handed[1]);
    m.setChangesToEngine(); // the engine has not caught up: nothing handed, nothing reused
    EXPECT_EQ (handed.size(), 2u);
    // The engine has moved on to the set handed last, which frees the older ones for use again.
    caughtUp = true;
    confirm = true;
    m.setChangesToEngine();
    EXPECT_EQ (handed.size(), 3u);
}

TEST (SampleSetManagerTest, NamesFromPresetsNeverLeaveTheirFolder)
{
    // Every sound names a.wav, which exists: only one path component of a
    // name is taken, and a sound without a folder reads nothing.
    struct Case
    {
        const char* what;
        const char* pool;
        const char* subdirectory;
        const char* localDirectory; // under the fixture's folder; null: empty
        juce::String fileName;      // "$" stands for the fixture's folder, without its leading "/"
    };
    const Case cases[] = {
        { "a parent of the local folder", "", "", "set", "../a.wav" },
        { "a name with a folder in it", "", "", "", "set/../a.wav" },
        { "a subdirectory leaving the pool", "Basic", "../..", nullptr, "a.wav" },
        { "a pool above the pool folder", "..", "", nullptr, "a.wav" },
        { "no folder at all: not from the root", "", "", nullptr, "$/a.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Fixture f;
        writeWav (f.file ("a.wav"), 48000.0, sine (300));
        const auto pools = f.file ("SamplePools");
        // The folders exist, so the paths with ".." in them really lead to a.wav, and a load that
        // fails was refused rather than lost on a missing folder.
        pools.getChildFile ("Basic").createDirectory();
        f.file ("set").createDirectory();
        f.m->samplePoolFolders.add (pools.getFullPathName());
        f.setTree().setProperty (
            "localDirectory",
            c.localDirectory != nullptr ? f.file (c.localDirectory).getFullPathName() : juce::String(), nullptr);
        // Without its leading slash the path looks relative. Joined to an empty folder by a slash
        // it would be absolute again and reach the real file.
        auto sound = f.addSound (2, c.fileName.replace ("$", f.dir.getFile().getFullPathName().substring (1)),
                                 { { "pool", c.pool }, { "subdirectory", c.subdirectory } });
        EXPECT_EQ (f.m->currentInfos[2].length, 0);
        EXPECT_EQ (f.m->loadedSampleCount, 0);
        // A refused name is handled like a missing file: it is cleared and reported once.
        EXPECT_EQ (sound["fileName"].toString(), "");
        EXPECT_EQ (f.messages.size(), 1);
    }
}

TEST (SampleSetManagerTest, AFileIsReadNoFurtherThanItsRealSize)
{
    // A header that claims sixty million bytes of sound before 3,000 real ones.
    Fixture f;
    const auto file = writeWav (f.file ("short.wav"), 48000.0, sine (1000));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto* d = static_cast<uint8_t*> (bytes.getData());
    size_t data = 0;
    // Walks the chunks from offset 12, behind "RIFF", the size and "WAVE", going on by 8 bytes
    // plus the chunk's size. The writer may put other chunks before the data, so its place is
    // searched for. The bound keeps the tag and the size field within the file.
    for (size_t i = 12; i + 8 <= bytes.getSize(); i += 8 + juce::ByteOrder::littleEndianInt (d + i + 4))
        if (std::memcmp (d + i, "data", 4) == 0)
        {
            data = i;
            break;
        }
    // Offset 0 can only mean that no data chunk was found.
    ASSERT_GT (data, 0u);
    const uint32_t claimed = 60000000;
    std::memcpy (d + data + 4, &claimed, 4);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    f.addSound (5, "short.wav");
    EXPECT_GE (f.m->currentInfos[5].length, 1000);
    // A frame takes 3 bytes, so the whole file cannot hold more than a third of its size in
    // frames. The header alone would promise twenty million.
    EXPECT_LE (f.m->currentInfos[5].length, (int) file.getSize() / 3);

    // A claimed rate past the bound is refused, as the import refuses it.
    const auto fast = f.file ("fast.ogg");
    ASSERT_TRUE (juce::File (LUMO2_TEST_DATA_DIR).getChildFile ("sampling/rate-500k.ogg").copyFileTo (fast));
    f.addImport (6, fast, { { "pitch", "440" } });
    EXPECT_EQ (f.m->currentInfos[6].length, 0);
    EXPECT_EQ (f.messages.joinIntoString ("\n"),
               "p1.sampleset couldn't open " + fast.getFullPathName() + ": its rate is 500000");
}

TEST (SampleSetManagerTest, NumbersThatAreNotFiniteAreRefusedWhereTheyAreRead)
{
    // From a preset: a gain or a pitch that is not a finite number is taken
    // as absent, a sound's pitch as one the player leaves silent.
    const int plain = (int) (0.5f * std::sin (10.0f) * 32768.0f);
    // 1e39 is a finite number as a double but lies beyond the largest float, about 3.4e38, so it
    // must be refused as well as the infinities.
    for (const char* text : { "nan", "inf", "-inf", "1e39", "-1e39" })
    {
        SCOPED_TRACE (text);
        Fixture f;
        const auto src = writeWav (f.file ("src.wav"), 48000.0, sine (4000));
        auto gained = f.addImport (0, src, { { "pitch", "-1" }, { "importGain", text } });
        // The gain counts as absent, so the frame has the level of an import without one.
        EXPECT_NEAR (f.m->sampleBuffers[0]->data[1000], plain, 2);
        auto pitched = f.addImport (1, src, { { "pitch", text } });
        // A bad import pitch falls back to 440, the same as an empty one, and the source is at
        // 48000 Hz, so nothing is scaled.
        EXPECT_EQ (pitched["pitch"].toString(), "440");
        EXPECT_FLOAT_EQ (f.m->currentInfos[1].pitch, 440.0f);
        writeWav (f.file ("a.wav"), 48000.0, sine (100));
        auto sound = f.addSound (2, "a.wav", { { "pitch", text } });
        // The sound's own pitch has no such fallback and ends up as NaN.
        EXPECT_TRUE (std::isnan (f.m->currentInfos[2].pitch));
        // A good value in between shows that the NaN comes from this change and was not left over
        // from the load.
        sound.setProperty ("pitch", "261.6", nullptr);
        sound.setProperty ("pitch", text, nullptr);
        EXPECT_TRUE (std::isnan (f.m->currentInfos[2].pitch));
        // A change to the import node after the import takes the same path as the first value.
        pitched.getChild (0).setProperty ("pitch", text, nullptr);
        EXPECT_FLOAT_EQ (f.m->currentInfos[1].pitch, 440.0f);
    }
}

TEST (SampleSetManagerTest, SamplesOfAFloatFileThatAreNotFiniteAreSilence)
{
    Fixture f;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    writeFloatWav (f.file ("f.wav"), { 0.5f, nan, inf, -inf, 0.25f, -nan, -1.0f, 2.0f });
    f.addSound (0, "f.wav");
    // Checked with ASSERT because the loop below would read past a shorter buffer.
    ASSERT_EQ (f.m->currentInfos[0].length, 8);
    // The range is symmetric: -1.0 gives -32767 rather than -32768, and 2.0 is cut to 32767. The
    // finite samples keep their places between the silenced ones.
    const int16_t expected[] = { 16384, 0, 0, 0, 8192, 0, -32767, 32767 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (f.m->sampleBuffers[0]->data[(size_t) i], expected[i]) << i;
}

TEST (SampleSetManagerTest, AFormatWithoutABoundIsRefused)
{
    // Nothing bounds what such a header claims: its frames are not read.
    Fixture f;
    // The format manager owns the format from here on; false means it is not the default one.
    f.m->formatManager.registerFormat (new UnknownFormat(), false);
    const auto file = f.file ("x.unknown");
    // Four bytes, against the ten million frames the reader will claim.
    ASSERT_TRUE (file.replaceWithText ("four"));
    f.addSound (3, "x.unknown");
    // No buffer at all was made, so the claimed length was never used to reserve memory for the
    // slot.
    EXPECT_EQ (f.m->sampleBuffers[3], nullptr);
    EXPECT_EQ (f.m->loadedSampleCount, 0);
    EXPECT_EQ (f.messages.joinIntoString ("\n"),
               "p1.sampleset couldn't open " + file.getFullPathName() + ": its format is Unknown file");

    // The import reads nothing of it either.
    std::unique_ptr<juce::AudioFormatReader> reader (
        UnknownFormat().createReaderFor (new juce::MemoryInputStream ("four", 4, false), true));
    std::vector<float> samples;
    // Calls the import's read step directly, with a reader that would gladly deliver silence, so
    // the refusal must come before the reading.
    EXPECT_EQ (SampleImportPipeline::readFirstChannel (*reader, samples), SampleImportPipeline::ReadResult::noSamples);
    EXPECT_TRUE (samples.empty());
}

TEST (SampleSetManagerTest, AChannelCountBeyondSixteenBitsIsRefused)
{
    // A count read sign-extended from its 16-bit field: the framework's reader
    // would copy into a negative number of channels.
    Fixture f;
    const auto file = f.file ("wide.wav");
    ASSERT_TRUE (juce::File (LUMO2_TEST_DATA_DIR)
                     .getChildFile ("fuzz/SampleImportFuzz/crash-sign-extended-channel-count")
                     .copyFileTo (file));
    f.addSound (4, "wide.wav");
    EXPECT_EQ (f.m->sampleBuffers[4], nullptr);
    ASSERT_EQ (f.messages.size(), 1);
    // Only the start of the message is compared, which leaves the channel count it reports open.
    EXPECT_TRUE (f.messages[0].startsWith ("p1.sampleset couldn't open " + file.getFullPathName() + ": it has "));
}
