/*
 * Saves an imported tone as a preset and checks what reaches the disk, the location index and the
 * library. A test puts a template of a part on disk and imports the tone before it calls the
 * saver; the importer afterwards tells which file and uuid were written. save() writes and
 * registers the preset, while writePreset() stops after the file.
 */
#include "audio/sampling/ImportedSampleSaver.h"

#include "audio/engine/EngineAudioSource.h"
#include "content/library/PresetEntry.h"
#include "content/library/PresetList.h"
#include "foundation/Crc16.h"
#include "support/DeviceContentTrees.h"
#include "support/SamplingTestSupport.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
struct ImportedSampleSaverTest : ::testing::Test
{
    TemporaryHome home;
    EngineAudioSource engine;
    SampleImporter importer { engine };
    DeviceContentTrees::Device trees { true };
    juce::ValueTree persistent { "PavonaType" };
    MediaLocations index { MediaLocations::PresetLocationsId };
    PresetLibrary library;
    std::unique_ptr<ImportedSampleSaver> saver;

    ImportedSampleSaverTest()
    {
        // The index shares the persistent tree with the saver, and the library shares the runtime
        // tree. A juce::ValueTree refers to common data, so what the saver enters there can be
        // seen through both.
        index.wrapOrCreate (persistent);
        library.wrap (trees.runtime);
        saver = std::make_unique<ImportedSampleSaver> (importer, persistent, trees.runtime);
    }

    /** A factory template of the part. */
    void addTemplate (LumoMode::ModeId part)
    {
        PresetEntry entry (part);
        entry.valueTree.setProperty ("name", "Template", nullptr);
        const auto file =
            importer.sharedCommon.getPresetPath (part, true)
                .getChildFile (ImportedSampleSaver::templatePrefix + "_" + juce::Uuid().toString() + ".nuvrapreset");
        // A failed ASSERT leaves only this function; the calling test carries on.
        ASSERT_TRUE (entry.saveToDisk (file).wasOk());
    }

    /** An import of a tone, the sound a save writes. */
    void importTone()
    {
        const auto wav = SamplingTestSupport::writeWav (home.getFolder().getChildFile ("Pad.wav"), 48000.0,
                                                        SamplingTestSupport::tone440());
        ASSERT_TRUE (importer.importMelodic (wav, "Pad", LumoMode::Lead));
    }

    int indexed() const
    {
        int n = 0;
        index.forEachLocation ([&n] (const juce::Uuid&, const juce::URL&, juce::uint16) { ++n; });
        return n;
    }
};
} // namespace

TEST_F (ImportedSampleSaverTest, SaveIndexesTheWrittenFileWithItsCrcAndListsItUnderItsPart)
{
    addTemplate (LumoMode::Bass);
    // The tone is imported as Lead but saved as Bass: the part given to save() decides which
    // template is needed and which list shows the preset.
    importTone();
    const auto saved = saver->save (LumoMode::Bass, "Pad");
    ASSERT_TRUE (saved.has_value());
    EXPECT_EQ (*saved, importer.presetUuid);

    const auto file = importer.presetFile;
    ASSERT_TRUE (file.existsAsFile());
    // Computed afresh from the finished file, so a checksum taken before the last change to it
    // would not match.
    Crc16 crc;
    crc.updateBuffer (file);
    std::vector<std::pair<juce::File, juce::uint16>> locations;
    index.forEachLocation (
        [&] (const juce::Uuid& uuid, const juce::URL& url, juce::uint16 c)
        {
            EXPECT_EQ (uuid, *saved);
            locations.emplace_back (url.getLocalFile(), c);
        });
    ASSERT_EQ (locations.size(), 1u);
    EXPECT_EQ (locations[0].first, file);
    EXPECT_EQ (locations[0].second, crc.getValue());

    EXPECT_TRUE (library.getPreset (*saved).isValid());
    EXPECT_TRUE (PresetList (library.getPresetList (LumoMode::Bass)).findPreset (*saved).isValid());
}

TEST_F (ImportedSampleSaverTest, AFailedSaveOrAPlainWriteLeavesIndexAndLibraryAlone)
{
    importTone();
    // No template of the part, or no name: nothing is written.
    addTemplate (LumoMode::Lead);
    // Chords has no template; Lead has one, so there only the empty name can stop the save.
    EXPECT_FALSE (saver->save (LumoMode::Chords, "Pad").has_value());
    EXPECT_FALSE (saver->save (LumoMode::Lead, "").has_value());
    EXPECT_EQ (indexed(), 0);

    // A plain write makes the file and no more.
    ASSERT_TRUE (saver->writePreset (LumoMode::Lead, "Pad"));
    EXPECT_TRUE (importer.presetFile.existsAsFile());
    EXPECT_EQ (indexed(), 0);
    EXPECT_FALSE (library.getPreset (importer.presetUuid).isValid());
}
