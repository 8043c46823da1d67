/*
 * Unpacks the factory bundle held in memory and puts its contents through the application's own
 * loaders, engine and looper. Each test builds its own UnpackedBundle, checks that extraction
 * worked, then picks files by the end of their path. The first test goes from layout to presets,
 * songs, pictures and samples, in that order because songs are checked against what the preset
 * pass collected. The other two play the content: presets must sound in the engine, and song loops
 * must yield as many notes as were recorded.
 */
#include "content/library/FactoryContentBundle.h"

#include "audio/engine/EngineAudioSource.h"
#include "audio/engine/MidiLooperWrapper.h"
#include "content/library/PresetEntry.h"
#include "content/library/PresetLibrary.h"
#include "content/library/SongEntry.h"
#include "device/state/LumoLoopData.h"
#include "foundation/FileNames.h"
#include "support/EnginePresetTrees.h"
#include "support/TemporaryHome.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
/** The program's factory bundle unpacked into a temporary folder. */
struct UnpackedBundle
{
    UnpackedBundle()
    {
        // The first flag, false, makes the stream read the bundle's bytes in place without copying
        // them; the second, true, hands the stream to the zip, which deletes it.
        juce::ZipFile zip (
            new juce::MemoryInputStream (FactoryContentBundle::getData(), FactoryContentBundle::getSize(), false),
            true);
        for (int i = 0; i < zip.getNumEntries(); ++i)
            paths.add (zip.getEntry (i)->filename);
        // A failed extraction leaves this false. The tests assert on it themselves, because a
        // fatal gtest assertion cannot be used in a constructor.
        unpacked = zip.uncompressTo (folder, true).wasOk();
    }

    // Matches on the end of the path, so a whole file name works as well as an extension. The
    // result follows the archive's order and is empty when nothing matches.
    juce::Array<juce::File> filesWith (const juce::String& extension) const
    {
        juce::Array<juce::File> found;
        for (const auto& path : paths)
            if (path.endsWith (extension))
                found.add (folder.getChildFile (path));
        return found;
    }

    // Must stay declared before folder, whose initialiser uses it: members are initialised in
    // declaration order.
    TemporaryHome home;
    const juce::File folder { home.getFolder().getChildFile ("bundle") };
    juce::StringArray paths;
    bool unpacked = false;
};

/** Whether saving the record again gives the file's bytes: the application
    wrote it. */
bool savesBackTheSame (MediaEntry& record, const juce::File& file)
{
    // The copy sits beside the original but is not in the bundle's paths, so filesWith never
    // returns it. It is deleted whether or not the bytes match.
    const auto again = file.getSiblingFile ("again.xml");
    juce::MemoryBlock original, saved;
    const bool same = record.saveToDisk (again).wasOk() && file.loadFileAsData (original) &&
                      again.loadFileAsData (saved) && original == saved;
    again.deleteFile();
    return same;
}

std::unique_ptr<PresetEntry> loadPreset (const juce::File& file)
{
    // Starts as Invalid, so a valid part seen afterwards comes from loading the file. A failed
    // load gives nullptr, which callers assert on.
    auto preset = std::make_unique<PresetEntry> (LumoMode::Invalid);
    return preset->loadFromDisk (file).wasOk() ? std::move (preset) : nullptr;
}

int enginePartOf (LumoMode::ModeId part)
{
    return LumoMode::toPartIndex (part);
}
} // namespace

TEST (FactoryContentBundle, HoldsTheLibraryLayoutAndEveryFileReadsWithTheApplicationsOwnLoaders)
{
    UnpackedBundle bundle;
    ASSERT_TRUE (bundle.unpacked);

    // Files only, each in its folder with its kind's extension.
    const juce::StringArray partFolders { "Drum", "Bass", "Chord", "Lead" };
    for (const auto& path : bundle.paths)
    {
        // The number of tokens fixes the depth: "Presets/Bass/x.nuvrapreset" gives three, and the
        // middle one must be a part folder. A bare folder entry such as "Songs/" has none of the
        // accepted endings, so it fails too.
        const auto parts = juce::StringArray::fromTokens (path, "/", "");
        const bool placed =
            (parts.size() == 2 && parts[0] == "Songs" &&
             (path.endsWith (".nuvrasong") || parts[1] == "Pavona.defaultsong")) ||
            (parts.size() == 3 && parts[0] == "Presets" && partFolders.contains (parts[1]) &&
             path.endsWith (".nuvrapreset")) ||
            (parts.size() == 3 && parts[0] == "SamplePools" && parts[1] == "NuvrasolBasic" &&
             path.endsWith (".sampleset")) ||
            (parts.size() == 4 && parts[0] == "SamplePools" && parts[1] == "NuvrasolBasic" && path.endsWith (".wav")) ||
            (parts.size() == 2 && parts[0] == "Images" && path.endsWith (".png"));
        EXPECT_TRUE (placed) << path;
        // Sample sets and the default song are exempt; any other file, samples and pictures
        // included, must have a UUID in its name.
        if (! path.endsWith (".sampleset") && ! path.endsWith (".defaultsong"))
        {
            EXPECT_FALSE (getUUIDFromFileName (parts[parts.size() - 1]).isNull()) << path;
        }
    }

    // The uuids set is shared by the preset and song loops, so a song may not reuse a preset's id.
    // Names are compared among presets only.
    std::set<juce::String> uuids, names;
    std::map<juce::String, LumoMode::ModeId> presetParts; // file name -> part
    std::map<juce::String, juce::String> presetNames;     // file name -> preset name
    int perPart[4] = {};
    for (const auto& file : bundle.filesWith (".nuvrapreset"))
    {
        auto preset = loadPreset (file);
        ASSERT_NE (preset, nullptr) << file.getFileName();
        const auto& tree = preset->valueTree;
        EXPECT_TRUE ((bool) tree[MediaEntry::factoryId] && (bool) tree[MediaEntry::readOnlyId]) << file.getFileName();
        // Both sides are compared as Uuid values, so a difference in how the text is written, such
        // as dashes, does not matter.
        EXPECT_EQ (juce::Uuid (tree[MediaEntry::uuidId].toString()), getUUIDFromFileName (file.getFileName()));
        EXPECT_EQ (preset->getMode(), PresetLibrary::getPartOfFile (file)) << file.getFileName();
        EXPECT_TRUE (preset->getSynthOrKitPatch().isValid()) << file.getFileName();
        EXPECT_TRUE (savesBackTheSame (*preset, file)) << file.getFileName();
        // insert reports false in second when the value is already there, which is how a duplicate
        // shows up.
        EXPECT_TRUE (uuids.insert (tree[MediaEntry::uuidId].toString()).second);
        EXPECT_TRUE (names.insert (tree[MediaEntry::nameId].toString()).second) << "names are distinct";
        // The mode is used as an array index, so only playing parts may reach the four counts.
        if (LumoMode::isPlayingPart (preset->getMode()))
            ++perPart[preset->getMode()];
        presetParts[file.getFileName()] = preset->getMode();
        presetNames[file.getFileName()] = tree[MediaEntry::nameId].toString();
    }
    for (int count : perPart)
        EXPECT_GE (count, 2);

    auto songFiles = bundle.filesWith (".nuvrasong");
    EXPECT_EQ (songFiles.size(), 2);
    // The default song goes through the same checks as the others, although its name carries no
    // UUID.
    songFiles.addArray (bundle.filesWith ("Pavona.defaultsong"));
    ASSERT_EQ (songFiles.size(), 3);
    for (const auto& file : songFiles)
    {
        SongEntry song;
        ASSERT_TRUE (song.loadFromDisk (file).wasOk()) << file.getFileName();
        const auto& tree = song.valueTree;
        EXPECT_TRUE ((bool) tree[MediaEntry::factoryId] && (bool) tree[MediaEntry::readOnlyId]) << file.getFileName();
        EXPECT_TRUE (savesBackTheSame (song, file)) << file.getFileName();
        EXPECT_TRUE (uuids.insert (tree[MediaEntry::uuidId].toString()).second);
        EXPECT_GT ((double) tree[SongEntry::tempoId], 0.0);

        // Each part refers to a factory preset of that part by its file name.
        for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
        {
            const auto ref = song.getMode ((LumoMode::ModeId) part).getChildWithName (SongEntry::PresetRefId);
            const auto fileName = ref[SongEntry::fileNameId].toString();
            // Asserted before the lookups below, because operator[] on a map would quietly insert
            // an empty entry for an unknown file name.
            ASSERT_EQ (presetParts.count (fileName), 1u) << file.getFileName() << " " << fileName;
            EXPECT_EQ (presetParts[fileName], part);
            EXPECT_EQ (ref[MediaEntry::nameId].toString(), presetNames[fileName]);
            EXPECT_EQ (song.getPresetUUID ((LumoMode::ModeId) part), getUUIDFromFileName (fileName));
        }

        // Its cover is one of the bundle's pictures, which the record finds
        // once the bundle is in the shared folder.
        const auto cover = tree.getChildWithName (MediaEntry::visualsId)
                               .getChildWithName (MediaEntry::coverArtId)[MediaEntry::coverImageRefId]
                               .toString();
        EXPECT_TRUE (bundle.paths.contains ("Images/" + cover)) << file.getFileName();
    }

    const auto pictures = bundle.filesWith (".png");
    EXPECT_GE (pictures.size(), 2);
    for (const auto& file : pictures)
    {
        const auto image = juce::ImageFileFormat::loadFrom (file);
        // A picture that cannot be decoded comes back as a null image with empty bounds, so this
        // also catches unreadable files.
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 256, 256)) << file.getFileName();
    }

    // Each sample set names sample files of its pool, 16-bit mono at 48 kHz.
    const auto sampleSets = bundle.filesWith (".sampleset");
    ASSERT_GE (sampleSets.size(), 1);
    juce::WavAudioFormat wav;
    for (const auto& file : sampleSets)
    {
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        const auto set = juce::ValueTree::fromXml (*xml);
        ASSERT_TRUE (set.hasType ("SampleSet"));
        ASSERT_GT (set.getNumChildren(), 0);
        for (const auto& sound : set)
        {
            // The path is built from the sound's own properties as pool, subdirectory and file
            // name below SamplePools, matching the four-level layout required above.
            const auto sample = bundle.folder.getChildFile ("SamplePools")
                                    .getChildFile (sound["pool"].toString())
                                    .getChildFile (sound["subdirectory"].toString())
                                    .getChildFile (sound["fileName"].toString());
            // Releasing the stream passes ownership to the format; the true flag makes it delete
            // the stream if no reader can be created.
            std::unique_ptr<juce::AudioFormatReader> reader (
                wav.createReaderFor (sample.createInputStream().release(), true));
            ASSERT_NE (reader, nullptr) << sample.getFullPathName();
            EXPECT_EQ (reader->sampleRate, 48000.0);
            EXPECT_EQ (reader->numChannels, 1u);
            EXPECT_EQ (reader->bitsPerSample, 16u);
            EXPECT_GT (reader->lengthInSamples, 0);
        }
    }
}

TEST (FactoryContentBundle, EveryFactoryPresetSoundsInTheEngine)
{
    UnpackedBundle bundle;
    ASSERT_TRUE (bundle.unpacked);
    const auto presets = bundle.filesWith (".nuvrapreset");
    ASSERT_GE (presets.size(), 8);
    for (const auto& file : presets)
    {
        auto preset = loadPreset (file);
        ASSERT_NE (preset, nullptr);
        const auto part = preset->getMode();
        // Declared before the engine, whose callback holds a reference to it, so it is destroyed
        // after the engine.
        juce::StringArray reports;
        EngineAudioSource engine;
        engine.onMessage = [&reports] (const juce::String& text) { reports.add (text); };
        // The preset's sound goes to its own part and default mixer settings go to index 4. Both
        // are in place before the engine is prepared and the note is posted.
        engine.readPatchValueTree (enginePartOf (part), preset->valueTree.getChildWithName (PresetEntry::SoundPresetId),
                                   {});
        engine.readPatchValueTree (4, EnginePresetTrees::mixPreset (EnginePatchDefaults::defaultMixerParams), {});
        engine.prepareToPlay (512, 48000.0);

        const bool drums = part == LumoMode::Drums;
        // The status byte carries the channel: 0x99 is note-on for channel 10, used for drums, and
        // 0x90 is note-on for channel 1. A bass preset therefore gets 0x90, 45, 110, and chord and
        // lead get note 64.
        const uint8_t noteOn[3] = { (uint8_t) (drums ? 0x99 : 0x90),
                                    (uint8_t) (drums                    ? 36
                                               : part == LumoMode::Bass ? 45
                                                                        : 64),
                                    110 };
        ASSERT_TRUE (engine.postMidiMessage (enginePartOf (part), noteOn, 3));
        const auto rendered = EnginePresetTrees::render (engine, 24000, 512);
        // The energy threshold separates a sounding preset from silence. A message from the engine
        // fails the test even when there is sound.
        EXPECT_GT (EnginePresetTrees::energy (rendered), 0.01) << file.getFileName();
        EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("; ");
    }
}

TEST (FactoryContentBundle, TheFactorySongsLoopsPlayEveryRecordedNoteAndTheirMixLoads)
{
    UnpackedBundle bundle;
    ASSERT_TRUE (bundle.unpacked);
    for (const auto& file : bundle.filesWith (".nuvrasong"))
    {
        SongEntry song;
        ASSERT_TRUE (song.loadFromDisk (file).wasOk());
        juce::Array<juce::ValueTree> loops;
        int recorded[4] = {}; // by the instrument's part index
        for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
        {
            const auto loop = song.getMode ((LumoMode::ModeId) part).getChildWithName (LumoLoopData::LoopDataId);
            loops.add (loop);
            // Eight units of the write index count as one recorded note, so an index of 40 means 5
            // expected notes. A missing loop or property reads as 0 and fails the next check.
            recorded[LumoMode::toPartIndex (part)] = (int) loop[LumoLoopData::WriteIndexPropertyId] / 8;
            EXPECT_GT (recorded[LumoMode::toPartIndex (part)], 0) << file.getFileName() << " part " << part;
            EXPECT_NE (loop[LumoLoopData::EventDataCrcPropertyId].toString(), "ffffffff");
        }

        MidiLooperWrapper looper;
        const auto sequences = looper.process (loops, 1);
        ASSERT_EQ (sequences.size(), 4);
        // Loops went in by mode order while the counts are stored by part index, so this also
        // requires the looper's sequences to come out in part index order.
        for (int index = 0; index < 4; ++index)
        {
            int notes = 0;
            // Only note-ons are counted. Note-offs in the sequence would otherwise inflate the
            // total.
            for (const auto* event : sequences[index])
                notes += event->message.isNoteOn() ? 1 : 0;
            EXPECT_EQ (notes, recorded[index]) << file.getFileName() << " part index " << index;
        }

        juce::StringArray reports;
        EngineAudioSource engine;
        engine.onMessage = [&reports] (const juce::String& text) { reports.add (text); };
        juce::ValueTree mix ("SoundPreset");
        // A tree node can have only one parent, so a copy is attached and the song's own MixPatch
        // stays where it is.
        mix.appendChild (song.valueTree.getChildWithName ("MixPatch").createCopy(), nullptr);
        engine.readPatchValueTree (4, mix, {});
        EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("; ");
    }
}
