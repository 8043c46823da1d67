/*
 * Fills a large library in two forms: preset and song files on disk, or trees filled record by
 * record in a constructor. Both draw words from a juce::Random seeded with the item count, so a
 * rerun picks the same words, while uuids are new each time. The two forms draw in different
 * patterns, so preset 7 need not have the same words in both.
 */
#include "LargeLibraryFixture.h"

#include "content/library/SongEntry.h"
#include "foundation/FileNames.h"

namespace LargeLibraryFixture
{
const char* const words[numWords] = { "warm", "dark", "punchy", "soft", "bright", "dusty", "wide", "deep" };

namespace
{
LumoMode::ModeId partOf (int index, LumoMode::ModeId onePart)
{
    // Index 5 gives 5 % 4 = 1, so 5,000 presets split into 1,250 a part; the cast needs the four
    // part ids to be 0 to 3.
    return onePart != LumoMode::Invalid ? onePart : (LumoMode::ModeId) (index % 4);
}

juce::String presetName (juce::Random& random, int index)
{
    // nextInt gives 0 to 7, within the words; the index keeps names distinct where words repeat.
    return juce::String (words[random.nextInt (numWords)]) + " " + juce::String (index);
}
} // namespace

juce::Array<juce::File> writePresetFiles (const Pathfinder& library, LumoMode::ModeId onePart)
{
    juce::Array<juce::File> files;
    juce::Random random (presets);
    for (int i = 0; i < presets; ++i)
    {
        const auto part = partOf (i, onePart);
        PresetEntry preset (part);
        // One uuid serves both the entry and its file name, so the two agree.
        const juce::Uuid uuid;
        const auto name = presetName (random, i);
        preset.setValue (name, MediaEntry::nameId, true);
        preset.setValue (uuid.toString(), MediaEntry::uuidId, true);
        preset.setTagList ({ words[random.nextInt (numWords)], words[random.nextInt (numWords)] });
        const auto file = library.getPresetPath (part, true)
                              .getChildFile (makeFileNameWithUUID (name, PresetEntry::fileExtension, 255, uuid));
        preset.saveToDisk (file);
        files.add (file);
    }
    return files;
}

juce::Array<juce::File> writeSongFiles (const Pathfinder& library)
{
    juce::Array<juce::File> files;
    juce::Random random (songs);
    // Songs have no parts, so one folder lookup serves the whole loop.
    const auto folder = library.getSongPath (true);
    for (int i = 0; i < songs; ++i)
    {
        SongEntry song;
        const juce::Uuid uuid;
        const auto name = "Song " + juce::String (i);
        song.setValue (name, MediaEntry::nameId, true);
        song.setValue (uuid.toString(), MediaEntry::uuidId, true);
        song.setTagList ({ words[random.nextInt (numWords)] });
        const auto file = folder.getChildFile (makeFileNameWithUUID (name, SongEntry::fileExtension, 255, uuid));
        song.saveToDisk (file);
        files.add (file);
    }
    return files;
}

void writeLibraryFiles (LumoMode::ModeId presetPart)
{
    const Pathfinder library (Pathfinder::userDocuments, "Common");
    writePresetFiles (library, presetPart);
    writeSongFiles (library);
}

Trees::Trees()
{
    juce::Random random (presets);
    for (int i = 0; i < presets; ++i)
    {
        const auto part = partOf (i, LumoMode::Invalid);
        const auto preset = trees.addPreset (part, presetName (random, i), random.nextBool(),
                                             { words[random.nextInt (numWords)], words[random.nextInt (numWords)] });
        // Numbers run from 1 to 5,000, which fits uint16.
        trees.placeLocally (preset, (juce::uint16) (i + 1));
        // Indexes 0, 3, 6 up to 4,998 match: 1,667 presets.
        if (i % 3 == 0)
            trees.placeOnInstrument (preset, "/Presets/" + LumoMode::getName (part), (juce::uint16) (i + 1));
    }
    ui.wrapOrCreate (trees.device.runtime);
    for (int i = 0; i < songs; ++i)
    {
        SongEntry song;
        song.setValue ("Song " + juce::String (i), MediaEntry::nameId, false);
        song.setValue (juce::Uuid().toString(), MediaEntry::uuidId, false);
        song.setValue (random.nextBool(), MediaEntry::readOnlyId, false);
        song.setTagList ({ juce::String ("#") + words[random.nextInt (numWords)] });
        // The tree's data is reference counted, so it outlives the local song; nullptr means no
        // undo.
        trees.device.songs.valueTree.appendChild (song.valueTree, nullptr);
    }
    setActivePart (LumoMode::Drums);
}

void Trees::setActivePart (LumoMode::ModeId part)
{
    trees.device.state.setValue ((int) part, LumoDeviceProperties::ActiveModePropertyId, false);
}
} // namespace LargeLibraryFixture
