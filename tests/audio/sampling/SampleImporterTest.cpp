/*
 * Drives the sample import from audio file to engine part to saved preset, working in a temporary
 * home so that real user folders stay out of it. A fixture ties one engine, one importer and one
 * log recorder together; its tests write WAV files, import them, and then read the outcome back
 * from the part's value tree, the importer's fields, the disk and the log. Tests that save or
 * cancel import first, because both act on the import made last. The remaining tests call the
 * reading step and the patch version rule directly, with no engine.
 */
#include "audio/sampling/SampleImporter.h"

#include "audio/engine/EngineAudioSource.h"
#include "audio/engine/EnginePatchDefaults.h"
#include "audio/sampling/SampleImportPipeline.h"
#include "content/library/PresetEntry.h"
#include "foundation/FileNames.h"
#include "support/LogLineRecorder.h"
#include "support/MessageLoopWait.h"
#include "support/OtherEntryKinds.h"
#include "support/OversizedItemFile.h"
#include "support/SamplingTestSupport.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <limits>
#include <vector>

using namespace SamplingTestSupport;

namespace
{
// GoogleTest builds a new fixture for each test, so no set, log line or importer field carries
// over from one to the next. The order of the members matters: the home must be in place before
// the engine and the importer are constructed, and the importer holds on to the engine, which
// therefore has to come before it and be destroyed after it.
struct ImporterFixture : ::testing::Test
{
    TemporaryHome home;
    LogLineRecorder log;
    EngineAudioSource engine;
    SampleImporter importer { engine };
    juce::TemporaryFile dir;

    // A juce::TemporaryFile only picks an unused name, so the folder has to be made here before
    // wav() can write into it.
    ImporterFixture() { dir.getFile().createDirectory(); }

    juce::File wav (const char* name, const std::vector<float>& samples, double rate = 48000.0)
    {
        return writeWav (dir.getFile().getChildFile (name), rate, samples);
    }

    // The index is not checked. The tests read the Lead import back at 0 and compare the sample
    // lengths of the saved Bass preset at 2.
    SampleSetManager& manager (int enginePart) { return *engine.sampleSetManagers[enginePart]; }
    // Gives an invalid tree when the part has no SampleSet child. The result is a handle on the
    // live data and not a snapshot: a test that wants to compare with an earlier state has to take
    // a createCopy().
    juce::ValueTree setTree (int enginePart)
    {
        return manager (enginePart).sampleSetNode.getChildWithName ("SampleSet");
    }

    /** A template preset of the part in the shared factory folder. */
    juce::File addTemplate (LumoMode::ModeId part, const juce::String& prefix)
    {
        // The prefix leads the file name because exportPreset is told which template to use by
        // that prefix. The artist set here is expected again in the saved preset, as a field that
        // the save takes over from its template.
        PresetEntry entry (part);
        entry.valueTree.setProperty ("name", "Template", nullptr);
        entry.valueTree.setProperty ("artist", "Factory", nullptr);
        const auto file = importer.sharedCommon.getPresetPath (part, true)
                              .getChildFile (prefix + "_" + juce::Uuid().toString() + ".nuvrapreset");
        EXPECT_TRUE (entry.saveToDisk (file).wasOk());
        return file;
    }
};

/** The file's first channel as the import reads it; readFailed when no reader opens it. */
SampleImportPipeline::ReadResult readAsTheImportReads (const juce::File& file, std::vector<float>& samples)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // Without a reader the vector is left as it was passed in.
    return reader != nullptr ? SampleImportPipeline::readFirstChannel (*reader, samples)
                             : SampleImportPipeline::ReadResult::readFailed;
}

// Keeps the order of the children, so comparing the joined names also checks the order of the
// sounds. A child without a name gives an empty string.
juce::StringArray soundNames (const juce::ValueTree& set)
{
    juce::StringArray names;
    for (const auto& s : set)
        names.add (s["name"].toString());
    return names;
}
} // namespace

TEST_F (ImporterFixture, ToneBecomesOctaveSetWithSamplePlaybackPatch)
{
    // Cleared so that the bit tested at the end can only have been set by the import and not while
    // the engine was being built.
    engine.updateFlags = 0;
    ASSERT_TRUE (importer.importMelodic (wav ("Tone.wav", tone440()), "Tone", LumoMode::Lead));

    const auto set = setTree (0);
    EXPECT_EQ (set["name"].toString(), "Tone");
    // Six sounds need five boundaries. The first is MIDI note 69, which is the tone's own 440 Hz,
    // and each of the others lies an octave of 12 notes higher, up to 69 + 4 * 12 = 117.
    EXPECT_EQ (set["noteThresholds"].toString(), "69,81,93,105,117");
    // One empty list for each of the six key zones: no zone is split by velocity, so the map below
    // names a single sound per zone.
    EXPECT_EQ (set["velocityThresholds"].toString(), "[][][][][][]");
    EXPECT_EQ (set["sampleMap"].toString(), "[0][1][2][3][4][5]");
    EXPECT_EQ (soundNames (set).joinIntoString (" "), "Tone0 Tone1 Tone2 Tone3 Tone4 Tone5");

    auto& m = manager (0);
    // The measured pitch may be off by 0.3 percent, about 1.3 Hz or 5 cents. The copies are then
    // held against this measured value and not against 440, so its error does not count twice.
    const float pitch = m.currentInfos[0].pitch;
    EXPECT_NEAR (pitch, 440.0f, 440.0f * 0.003f);
    for (int i = 1; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        // Sound i is i octaves above the first, at 2^i times its pitch: the last comes to 32
        // times, about 14,080 Hz. Each length is checked against the one before it, with the
        // integer division dropping the odd frame at every step.
        EXPECT_FLOAT_EQ (m.currentInfos[i].pitch, pitch * (float) (1 << i));
        EXPECT_EQ (m.currentInfos[i].length, m.currentInfos[i - 1].length / 2);
        // Has to be an assertion that ends the test, since the next line reads through the
        // pointer.
        ASSERT_NE (m.sampleBuffers[i], nullptr);
        EXPECT_EQ ((int) m.sampleBuffers[i]->length, m.currentInfos[i].length);
    }
    // The crop keeps the tone and drops the silences around it.
    EXPECT_NEAR (m.currentInfos[0].length, 0.6 * 48000, 0.05 * 48000);

    // Compares the whole patch byte for byte, so a single parameter that differs from the playback
    // patch fails the test.
    EXPECT_EQ (std::memcmp (engine.synthPatches[0].bytes, EnginePatchDefaults::cleanSamplePlaybackPatch.bytes,
                            SynthPatch::size),
               0);
    EXPECT_NE (engine.updateFlags.load() & 1, 0);
    EXPECT_EQ (importer.importName, "Tone");
}

// Each case runs on a part that already holds a good set. A failed import must return false, log
// its text once and leave that set as it was, while sampleFile still moves on to the file that was
// picked.
TEST_F (ImporterFixture, FailuresKeepThePreviousSetAndLogTheirText)
{
    ASSERT_TRUE (importer.importMelodic (wav ("Tone.wav", tone440()), "Tone", LumoMode::Lead));
    // A deep copy is needed: a plain ValueTree copy shares its data with the original and would
    // change along with it, so the comparison below could not fail.
    const auto before = setTree (0).createCopy();
    const auto path = [this] (const char* n) { return dir.getFile().getChildFile (n).getFullPathName(); };
    dir.getFile().getChildFile ("Text.wav").replaceWithText ("not audio");

    struct Case
    {
        juce::String file;
        juce::String name;
        LumoMode::ModeId part;
        juce::String expected;
    };
    // The text tells how far an import came. The silent file and the drum part fail only once the
    // file has been read, when the instrument is made; the others fail while opening or reading.
    // The recorder counts over the whole test, so every expected text must be unique, which the
    // differing names and paths ensure. The order counts too: Kit must be the last case that gets
    // read, because the final check expects its name to have stayed.
    std::vector<Case> cases {
        { "Silent.wav", "Quiet", LumoMode::Lead, "Audio engine error making instrument for Quiet" },
        { "Tone.wav", "Kit", LumoMode::Drums, "Audio engine error making instrument for Kit" },
        { "Text.wav", "Text", LumoMode::Lead, "Unable to create reader for audio file " + path ("Text.wav") },
        { "Missing.wav", "Missing", LumoMode::Lead, "Error reading audio file: " + path ("Missing.wav") },
        { "Empty.wav", "Empty", LumoMode::Lead, "No samples available in " + path ("Empty.wav") },
        { "Fast.ogg", "Fast", LumoMode::Lead, "No samples available in " + path ("Fast.ogg") },
    };
    // A pick of a pipe once hung the interface: its open waits for a writer.
    const auto scratch = dir.getFile().getChildFile ("scratch");
    ASSERT_TRUE (scratch.createDirectory());
    for (const auto& kind : OtherEntryKind::all())
    {
        // The kind's name goes into the file name, which gives each of these cases a path, and so
        // a log text, of its own.
        const auto file = juce::String (kind.name) + ".wav";
        ASSERT_TRUE (kind.make (dir.getFile().getChildFile (file), scratch)) << kind.name;
        cases.push_back (
            { file, kind.name, LumoMode::Lead, "Unable to create reader for audio file " + path (file.toRawUTF8()) });
    }
    // The files named in the table are made only now, which is early enough because nothing opens
    // them before the loop below.
    juce::File (LUMO2_TEST_DATA_DIR)
        .getChildFile ("sampling/rate-500k.ogg")
        .copyFileTo (dir.getFile().getChildFile ("Fast.ogg"));
    wav ("Silent.wav", silence (0.5f));
    wav ("Empty.wav", {});
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        EXPECT_FALSE (importer.importMelodic (dir.getFile().getChildFile (c.file), c.name, c.part));
        EXPECT_EQ (log.count (c.expected), 1);
        EXPECT_EQ (importer.sampleFile, dir.getFile().getChildFile (c.file));
        EXPECT_TRUE (setTree (0).isEquivalentTo (before));
    }
    // Only a file that was read names the import.
    EXPECT_EQ (importer.importName, "Kit");
}

TEST (SampleImportPipelineTest, ReadsTheFirstChannelOfAtMostTwentySecondsAndNoMoreThanTheFileHolds)
{
    TemporaryHome home;
    juce::TemporaryFile dir;
    dir.getFile().createDirectory();
    const auto ramp = [] (int n, float scale)
    {
        std::vector<float> s ((size_t) n);
        for (int i = 0; i < n; ++i)
            s[(size_t) i] = scale * (float) (i % 100) / 100.0f;
        return s;
    };
    // 25,000 frames at 1,000 Hz last 25 seconds, so a read that stops at twenty seconds returns
    // 20,000. The channels have opposite signs: frame 10 is 0.5 * 10 / 100 = 0.05 in the first and
    // -0.05 in the second, and a mix of both would give 0.
    const auto stereo =
        writeWav (dir.getFile().getChildFile ("Stereo.wav"), 1000.0, { ramp (25000, 0.5f), ramp (25000, -0.5f) });

    // A header that claims 2^32 - 2 bytes of data at 4 GHz over 200 real frames.
    auto lying = dir.getFile().getChildFile ("Lying.wav");
    writeWav (lying, 48000.0, ramp (200, 0.5f));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (lying.loadFileAsData (bytes));
    auto* b = static_cast<uint8_t*> (bytes.getData());
    const auto put32 = [b] (size_t at, uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            b[at + (size_t) k] = (uint8_t) (v >> (8 * k));
    };
    put32 (24, 4000000000u);
    put32 (40, 0xFFFFFFFEu);
    ASSERT_TRUE (lying.replaceWithData (bytes.getData(), bytes.getSize()));

    struct Case
    {
        juce::File file;
        size_t frames;
        float sample10;
    };
    const Case cases[] = { { stereo, 20000, 0.05f }, { lying, 200, 0.05f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        std::vector<float> samples;
        ASSERT_EQ (readAsTheImportReads (c.file, samples), SampleImportPipeline::ReadResult::ok);
        EXPECT_EQ (samples.size(), c.frames);
        // 0.05 is 1638.4 steps of a 16-bit sample and cannot be stored exactly in that format; the
        // tolerance of two such steps leaves room for the rounding.
        EXPECT_NEAR (samples[10], c.sample10, 1.0f / 16384);
    }
}

TEST (SampleImportPipelineTest, CompressedFilesAreReadAndClaimedRatesAboveTheBoundAreRefusedInEveryFormat)
{
    TemporaryHome home;
    juce::TemporaryFile dir;
    dir.getFile().createDirectory();
    // A WAV header claiming the highest rate taken, or one past it, over 4,800 real frames.
    const auto withRate = [&] (const char* name, uint32_t rate)
    {
        // 0.1 seconds at 48,000 Hz are the 4,800 frames that the case at the bound expects. Only
        // the rate in the header changes afterwards, so the number of frames stays the same.
        auto file = writeWav (dir.getFile().getChildFile (name), 48000.0, tone (440.0f, 0.1f));
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes));
        auto* b = static_cast<uint8_t*> (bytes.getData());
        const char chunk[] = "fmt ";
        // Looks the chunk up by its id and relies on finding it. The rate follows 12 bytes after
        // the start of the id: 4 for the id, 4 for the chunk's size, 2 for the format and 2 for
        // the channel count. It is stored lowest byte first. The search uses chunk + 4 to leave
        // out the string's terminating zero.
        auto* fmt = std::search (b, b + bytes.getSize(), chunk, chunk + 4);
        for (int k = 0; k < 4; ++k)
            fmt[12 + k] = (uint8_t) (rate >> (8 * k));
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    };
    const auto data = juce::File (LUMO2_TEST_DATA_DIR).getChildFile ("sampling");
    struct Case
    {
        juce::File file;
        SampleImportPipeline::ReadResult result;
        size_t frames;
    };
    // 384,000 and 384,001 stand on either side of the bound, so a comparison that is off by one
    // fails one of the two. FLAC and Ogg have their own cases because each format has its own
    // reader, and the rule has to hold whichever of them reports the rate.
    const Case cases[] = {
        { data.getChildFile ("tone-440.flac"), SampleImportPipeline::ReadResult::ok, 2400 },
        { data.getChildFile ("tone-440.ogg"), SampleImportPipeline::ReadResult::ok, 2400 },
        { data.getChildFile ("rate-500k.flac"), SampleImportPipeline::ReadResult::noSamples, 0 },
        { data.getChildFile ("rate-500k.ogg"), SampleImportPipeline::ReadResult::noSamples, 0 },
        { withRate ("Above.wav", 384001), SampleImportPipeline::ReadResult::noSamples, 0 },
        { withRate ("Bound.wav", 384000), SampleImportPipeline::ReadResult::ok, 4800 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        std::vector<float> samples;
        EXPECT_EQ (readAsTheImportReads (c.file, samples), c.result);
        EXPECT_EQ (samples.size(), c.frames);
    }
}

TEST (SampleImportPipelineTest, SamplesThatAreNotFiniteReadAsSilence)
{
    // The suffix is needed: the format manager picks a reader for a file by its extension.
    juce::TemporaryFile file (".wav");
    std::vector<float> x (40, 0.25f);
    x[3] = std::numeric_limits<float>::quiet_NaN();
    x[17] = std::numeric_limits<float>::infinity();
    x[38] = -std::numeric_limits<float>::infinity();
    {
        // The inner scope destroys the writer before the file is opened for reading, so that the
        // header and the last samples are on disk by then.
        juce::WavAudioFormat wav;
        // With 32 bits the JUCE writer stores floating-point samples; integer samples could hold
        // neither NaN nor infinity. The writer takes ownership of the released stream.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.getFile().createOutputStream().release(), 48000.0, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        const float* channels[] = { x.data() };
        ASSERT_TRUE (writer->writeFromFloatArrays (channels, 1, (int) x.size()));
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file.getFile()));
    ASSERT_NE (reader, nullptr);
    std::vector<float> samples;
    ASSERT_EQ (SampleImportPipeline::readFirstChannel (*reader, samples), SampleImportPipeline::ReadResult::ok);
    ASSERT_EQ (samples.size(), x.size());
    // 0.25 is exact in binary, so plain equality works. It also shows that the neighbours of a
    // replaced sample keep their value.
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_EQ (samples[i], i == 3 || i == 17 || i == 38 ? 0.0f : 0.25f) << i;
}

TEST_F (ImporterFixture, SavedSampleBecomesUserPresetWithItsSamplesInTheUserPool)
{
    addTemplate (LumoMode::Bass, "Other");
    const auto templateFile = addTemplate (LumoMode::Bass, "Lumo");
    // Imported as Lead but saved as Bass below: the part given to exportPreset decides the folder
    // of the preset, whatever part the import was for.
    ASSERT_TRUE (importer.importMelodic (wav ("Pad sound.wav", tone440()), "Pad sound", LumoMode::Lead));

    ASSERT_TRUE (importer.exportPreset (LumoMode::Bass, "Lumo", "Pad"));
    const auto file = importer.presetFile;
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), importer.userCommon.getPresetPath (LumoMode::Bass, false));
    EXPECT_EQ (file.getFileName(), "Pad_" + importer.presetUuid.toString() + ".nuvrapreset");

    // The library's byte layout: what saving the entry writes, CR LF lines.
    PresetEntry saved (LumoMode::Invalid);
    ASSERT_TRUE (saved.loadFromDisk (file).wasOk());
    const auto text = file.loadFileAsString();
    EXPECT_EQ (text, MediaEntry::toFileText (saved.valueTree));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const auto& root = saved.valueTree;
    // Name, uuid, tags and description belong to the new preset, and the artist is the template's.
    // The uuid must be the same one that stands in the file name.
    EXPECT_EQ (root["name"].toString(), "Pad");
    EXPECT_FALSE ((bool) root["readOnly"]);
    EXPECT_FALSE ((bool) root["factory"]);
    EXPECT_EQ (root["uuid"].toString(), importer.presetUuid.toString());
    EXPECT_EQ (root["tagList"].toString(), "#custom");
    EXPECT_EQ (root["artist"].toString(), "Factory");
    EXPECT_TRUE (root["description"].toString().startsWith ("User sample created on "));
    EXPECT_EQ (root.getChildWithName ("Visuals").getChildWithName ("CoverArt")["coverImageRef"].toString(),
               SampleImporter::presetCoverImage);

    const auto sound = root.getChildWithName ("SoundPreset");
    EXPECT_EQ (sound["name"].toString(), "Pad");
    const auto synth = sound.getChild (0);
    ASSERT_TRUE (synth.hasType ("SynthPatch"));
    // Mode 4 is the one for which versionOf reports version 1.4 with sample playback, as the
    // version test at the end shows, so the compatibility values below have to agree with it.
    EXPECT_EQ (synth["synthMode"].toString(), "4");
    const auto compatibility = synth.getChildWithName ("Compatibility");
    EXPECT_EQ (compatibility["audioEngineMajor"].toString(), "1");
    EXPECT_EQ (compatibility["audioEngineMinor"].toString(), "4");
    EXPECT_EQ (compatibility["samplePlayback"].toString(), "1");

    const auto set = sound.getChildWithName ("SampleSet");
    ASSERT_EQ (set.getNumChildren(), 6);
    EXPECT_FALSE (set.hasProperty ("localDirectory"));
    const auto pool = importer.userCommon.getSamplePath ("User", false);
    for (const auto& s : set)
    {
        SCOPED_TRACE (s["name"].toString());
        EXPECT_EQ (s["pool"].toString(), "User");
        EXPECT_EQ (s["subdirectory"].toString(), "Pad");
        EXPECT_EQ (s.getNumChildren(), 0);
        const auto fileName = s["fileName"].toString();
        EXPECT_FALSE (getUUIDFromFileName (fileName).isNull());
        EXPECT_TRUE (fileName.startsWith (s["name"].toString() + "_"));
        const auto sample = pool.getChildFile ("Pad").getChildFile (fileName);
        // A 44-byte WAV header followed by 2 bytes per frame, mono: 28,800 frames would make
        // 57,644 bytes. The sound's sampleIndex is stored as text and leads back to the engine's
        // record of its length.
        EXPECT_EQ (sample.getSize(),
                   44 + 2 * (juce::int64) manager (2).currentInfos[s["sampleIndex"].toString().getIntValue()].length);
    }
    EXPECT_EQ (importer.importName, "Pad");
    EXPECT_TRUE (templateFile.existsAsFile());

    // Every save is a preset of its own.
    const auto first = importer.presetFile;
    // The same arguments a second time: only the fresh uuid in the file name keeps the second save
    // from overwriting the first.
    ASSERT_TRUE (importer.exportPreset (LumoMode::Bass, "Lumo", "Pad"));
    EXPECT_NE (importer.presetFile, first);
    EXPECT_TRUE (first.existsAsFile());
}

TEST_F (ImporterFixture, PresetFileNamesFollowTheLibraryRuleAndStayInTheFolder)
{
    addTemplate (LumoMode::Lead, "Lumo");
    ASSERT_TRUE (importer.importMelodic (wav ("T.wav", tone440()), "T", LumoMode::Lead));
    const juce::String longName = "A very long sample name with spaces that goes on and on";
    // One name that is too long and two with path separators. Used as they are, the latter would
    // place the file outside the preset folder or in a folder below it.
    for (const auto& name : { longName, juce::String ("../../escape"), juce::String ("a/b") })
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (importer.exportPreset (LumoMode::Lead, "Lumo", name));
        const auto file = importer.presetFile;
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (file.getParentDirectory(), importer.userCommon.getPresetPath (LumoMode::Lead, false));
        EXPECT_LE (file.getFileName().length(), 63);
        EXPECT_TRUE (file.getFileName().endsWith ("_" + importer.presetUuid.toString() + ".nuvrapreset"));
    }
    // The null uuid makes the result predictable. The spaces go and 18 characters of the name
    // remain: 18 + 1 for the underscore + 32 for the uuid + 12 for the extension = 63, the limit
    // checked above.
    EXPECT_EQ (SampleImporter::presetFileName (longName, juce::Uuid::null()),
               "Averylongsamplenam_" + juce::Uuid::null().toString() + ".nuvrapreset");
}

TEST_F (ImporterFixture, SaveWithoutTemplateOrNameWritesNoPreset)
{
    ASSERT_TRUE (importer.importMelodic (wav ("Tone.wav", tone440()), "Tone", LumoMode::Lead));
    // No template exists for this part yet. The log gets two lines, the cause and then the general
    // failure.
    EXPECT_FALSE (importer.exportPreset (LumoMode::Chords, "Lumo", "Pad"));
    EXPECT_EQ (log.count ("ERROR finding template preset for mode Chord"), 1);
    EXPECT_EQ (log.count ("ERROR writing preset file."), 1);
    EXPECT_EQ (importer.presetFile, juce::File());

    // With a template now in place, the empty name is the only reason left for the next save to
    // fail.
    addTemplate (LumoMode::Chords, "Lumo");
    EXPECT_FALSE (importer.exportPreset (LumoMode::Chords, "Lumo", ""));
    EXPECT_EQ (importer.presetFile, juce::File());
    EXPECT_EQ (importer.importName, "");

    // A template larger than any preset is not read as one.
    const auto large = addTemplate (LumoMode::Bass, "Lumo");
    ASSERT_TRUE (OversizedItemFile::grow (large, "PresetEntry"));
    EXPECT_FALSE (importer.exportPreset (LumoMode::Bass, "Lumo", "Pad"));
    EXPECT_EQ (log.count ("ERROR loading template preset data from " + large.getFullPathName()), 1);
    EXPECT_EQ (importer.presetFile, juce::File());
}

TEST_F (ImporterFixture, CancelRemovesOnlyAPoolFolderTheImportMade)
{
    // The pool that all user presets share, holding a sample from an earlier save. It must outlive
    // every cancel in this test.
    const auto userPool = importer.userCommon.getSamplePath ("User", true);
    userPool.getChildFile ("Pad").getChildFile ("kept.wav").create();
    const auto users = importer.userCommon.getSamplePath ("Drums", true).getChildFile ("own.wav");
    ASSERT_TRUE (users.create().wasOk());
    const auto other = importer.userCommon.getSamplePath ("Scratch", false);

    // A cancel removes a folder named after the import, and here that name is the shared pool's.
    // The lower-case spelling matters on file systems that ignore case, where it leads to the same
    // folder.
    for (const auto& [file, folder] : { std::pair { "User.wav", userPool }, std::pair { "user.wav", userPool } })
    {
        ASSERT_TRUE (importer.importMelodic (wav (file, tone440()), juce::File (file).getFileNameWithoutExtension(),
                                             LumoMode::Lead));
        importer.cancelImport();
        EXPECT_TRUE (folder.getChildFile ("Pad").getChildFile ("kept.wav").existsAsFile());
        EXPECT_EQ (importer.importName, "");
    }
    // A folder the user had under the imported file's name stays.
    ASSERT_TRUE (importer.importMelodic (wav ("Drums.wav", tone440()), "Drums", LumoMode::Lead));
    importer.cancelImport();
    EXPECT_TRUE (users.existsAsFile());

    // One that came with the import goes.
    ASSERT_TRUE (importer.importMelodic (wav ("Scratch.wav", tone440()), "Scratch", LumoMode::Lead));
    // Made between the import and the cancel, so it counts as the import's own. Had it been there
    // before the import, it would be kept like the Drums folder above.
    ASSERT_TRUE (other.createDirectory().wasOk());
    importer.cancelImport();
    EXPECT_FALSE (other.exists());
}

TEST (SampleImporterVersionTest, PatchVersionFollowsTheFeaturesItUses)
{
    struct Case
    {
        std::vector<std::pair<int, uint8_t>> bytes;
        int major, minor;
        bool playback;
    };
    // A row lists the bytes to set as index and value, then the version expected. With nothing set
    // the answer is 1.0, and a patch that sets a reserved byte gets 255.255.
    const Case cases[] = {
        { {}, 1, 0, false },
        { { { SynthParam::lfoMode, 1 } }, 1, 3, false },
        { { { SynthParam::synthMode, 4 } }, 1, 4, true },
        { { { SynthParam::synthMode, 2 }, { SynthParam::envSelect, 3 } }, 1, 8, false },
        { { { SynthParam::filterResonanceEnv, 1 } }, 1, 8, false },
        { { { 12, 1 } }, 255, 255, false }, // a reserved byte that is not 0
    };
    for (const auto& c : cases)
    {
        SynthPatch patch = EnginePatchDefaults::cleanSamplePlaybackPatch;
        // The base patch is a sample playback one, so its mode is cleared or the rows that leave
        // the mode alone would report playback. This has to come before the row's bytes, since a
        // row may set the mode itself.
        patch.bytes[SynthParam::synthMode] = 0;
        for (const auto& [index, value] : c.bytes)
            patch.bytes[index] = value;
        const auto v = SampleImporter::versionOf (patch);
        EXPECT_EQ (v.major, c.major);
        EXPECT_EQ (v.minor, c.minor);
        EXPECT_EQ (v.samplePlayback, c.playback);
    }
}
