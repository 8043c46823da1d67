/*
 * Checks the pair of transfer codes, one per direction, that MediaLocations works out for a preset
 * or song from where its copies and those of its parts are. A test builds a Fixture, records local
 * and device copies through place(), then asks code() for the answer over a wired or wireless
 * link. Presets name their samples, and songs their presets, by a UUID inside a file name, so the
 * trees, the index entries and, for songs, the preset library have to agree on it.
 */
#include "content/library/MediaLocations.h"
#include "content/library/PresetLibrary.h"
#include "content/library/SongEntry.h"
#include "device/link/CommProperties.h"
#include "support/LogLineRecorder.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
using ML = MediaLocations;
using Codes = ML::TransferCodeDirections;

enum Where
{
    nowhere,
    localOnly,
    deviceOnly,
    bothSame,
    bothDiffer
};

struct Fixture
{
    TemporaryHome home;
    juce::ValueTree persistent { "PavonaType" }, runtime { "PavonaType" }, comm { CommProperties::CommPropertiesId };
    ML presets { ML::PresetLocationsId }, songs { ML::SongLocationsId }, samples { ML::SampleLocationsId };
    PresetLibrary library;

    Fixture()
    {
        presets.wrapOrCreate (persistent);
        songs.wrapOrCreate (persistent);
        samples.wrapOrCreate (persistent);
        library.wrapOrCreate (runtime);
        comm.setProperty (CommProperties::ConnectionStatusPropertyId, 1, nullptr);
        comm.setProperty (CommProperties::HardwareSerialNumberId, "S", nullptr);
    }

    // Records where an item's copies are, with both locations under one UUID. A local copy gets a
    // real file and the value 7; the device copy gets 7 as well, or 8 for bothDiffer, and that
    // difference is all that sets the two apart. For nowhere, the index is left untouched.
    void place (ML& index, const juce::Uuid& uuid, Where where)
    {
        const auto file = home.getFolder().getChildFile (uuid.toString());
        if (where == localOnly || where == bothSame || where == bothDiffer)
        {
            file.replaceWithText ("x");
            index.addOrUpdateEntry (uuid, juce::URL (file), 7);
        }
        if (where == deviceOnly || where == bothSame || where == bothDiffer)
            index.addOrUpdateEntry (uuid, juce::URL ("lumo://S/x/" + uuid.toString()), where == bothDiffer ? 8 : 7);
    }

    // Builds a preset whose sample set names one new sample for each entry of sampleWheres, and
    // places the samples and the preset in their own indexes. It does not add the preset to the
    // library; a test whose song refers to it must do that.
    juce::ValueTree preset (Where where, std::vector<Where> sampleWheres)
    {
        const juce::Uuid uuid;
        PresetEntry entry (LumoMode::Bass);
        entry.setValue (uuid.toString(), MediaEntry::uuidId, true);
        auto set = entry.valueTree.getChildWithName (PresetEntry::SoundPresetId)
                       .getOrCreateChildWithName (PresetEntry::SampleSet, nullptr);
        for (auto w : sampleWheres)
        {
            const juce::Uuid sample;
            set.appendChild (juce::ValueTree (PresetEntry::SampledSound)
                                 .setProperty (PresetEntry::fileNameId, "s_" + sample.toString() + ".wav", nullptr),
                             nullptr);
            place (samples, sample, w);
        }
        place (presets, uuid, where);
        return entry.valueTree;
    }

    // The port name alone selects the kind of link, and it stays set in comm afterwards. Anything
    // that is not a song, an invalid tree included, is looked up through the preset index.
    Codes code (const juce::ValueTree& item, bool wired)
    {
        comm.setProperty (CommProperties::midiPortNameId, wired ? "USB" : "Bluetooth LE", nullptr);
        const auto& index = item.hasType (SongEntry::SongEntryId) ? songs : presets;
        return index.getTransferCode (comm, CommType::MidiCommType, item, library.valueTree);
    }
};

TEST (TransferCode, EveryOutcomeRowOverBothKindsOfLink)
{
    struct Row
    {
        const char* what;
        // A function rather than a tree, because the item's UUIDs must be placed in the indexes of
        // the fresh fixture each row gets.
        std::function<juce::ValueTree (Fixture&)> item;
        int wiredTo, wiredFrom, wirelessTo, wirelessFrom;
    };
    const auto song = [] (Where where, std::vector<juce::ValueTree> parts)
    {
        return [where, parts] (Fixture& f)
        {
            SongEntry entry;
            const juce::Uuid uuid;
            entry.setValue (uuid.toString(), MediaEntry::uuidId, true);
            for (size_t i = 0; i < parts.size(); ++i)
                entry.getMode ((LumoMode::ModeId) i)
                    .getChildWithName (SongEntry::PresetRefId)
                    .setProperty (SongEntry::fileNameId,
                                  "p_" + parts[i].getProperty (MediaEntry::uuidId).toString() + ".nuvrapreset",
                                  nullptr);
            f.place (f.songs, uuid, where);
            return entry.valueTree;
        };
    };
    const auto preset = [] (Where where, std::vector<Where> samples)
    { return [where, samples] (Fixture& f) { return f.preset (where, samples); }; };

    // The numbers are to and from the device, first wired, then wireless. A preset that is only
    // local gives 4 towards the device over both links when its samples are on both sides, but one
    // sample that is only local turns the wireless 4 into 1.
    const Row rows[] = {
        { "preset on both sides, same", preset (bothSame, {}), 6, 6, 6, 6 },
        { "song on both sides, same", song (bothSame, {}), 6, 6, 6, 6 },
        { "invalid tree", [] (Fixture&) { return juce::ValueTree(); }, 4, 4, 4, 4 },
        { "other type", [] (Fixture&) { return juce::ValueTree ("Other"); }, 4, 4, 4, 4 },
        { "song only local", song (localOnly, {}), 4, 2, 1, 2 },
        { "song only on the instrument", song (deviceOnly, {}), 6, 4, 6, 5 },
        { "song nowhere, parts not in the library", song (nowhere, {}), 4, 4, 4, 4 },
        { "preset differs, samples on both sides", preset (bothDiffer, { bothSame }), 3, 4, 3, 4 },
        { "preset differs, a sample only local", preset (bothDiffer, { localOnly }), 3, 4, 3, 1 },
        { "preset only local, no samples", preset (localOnly, {}), 4, 2, 4, 2 },
        { "preset only local, samples on both sides", preset (localOnly, { bothSame, bothSame }), 4, 2, 4, 2 },
        { "preset only local, a sample only local", preset (localOnly, { bothSame, localOnly }), 4, 2, 1, 2 },
        { "preset only local, a sample only on the instrument", preset (localOnly, { deviceOnly }), 4, 2, 4, 2 },
        { "preset only local, a sample nowhere", preset (localOnly, { nowhere, localOnly }), 2, 2, 2, 2 },
        { "preset only on the instrument", preset (deviceOnly, { localOnly }), 6, 5, 6, 5 },
        { "preset nowhere, no samples", preset (nowhere, {}), 6, 6, 6, 6 },
        { "preset nowhere, a sample only on the instrument", preset (nowhere, { deviceOnly }), 6, 4, 6, 1 },
        { "preset nowhere, a sample nowhere", preset (nowhere, { nowhere }), 2, 2, 2, 2 },
    };
    for (const auto& row : rows)
    {
        Fixture f;
        const auto item = row.item (f);
        EXPECT_EQ (f.code (item, true), (Codes { (ML::TransferCode) row.wiredTo, (ML::TransferCode) row.wiredFrom }))
            << row.what << " (wired)";
        EXPECT_EQ (f.code (item, false),
                   (Codes { (ML::TransferCode) row.wirelessTo, (ML::TransferCode) row.wirelessFrom }))
            << row.what << " (wireless)";

        // Comes last in the row because code() never restores the status. Without a connection
        // both directions give pleaseConnect, whatever the item, even an invalid tree.
        f.comm.setProperty (CommProperties::ConnectionStatusPropertyId, 0, nullptr);
        EXPECT_EQ (f.code (item, true), (Codes { ML::pleaseConnect, ML::pleaseConnect })) << row.what;
    }
}

TEST (TransferCode, SongWhoseCopiesDifferTakesTheLowestCodeOfItsPartsPerDirection)
{
    Fixture f;
    // Parts (4, 2) and (6, 5): the song gets (4, 2) over a wireless link... a
    // preset only local and one only on the instrument.
    const auto onlyLocal = f.preset (localOnly, {});
    const auto onlyDevice = f.preset (deviceOnly, {});
    f.library.add (PresetEntry (onlyLocal), LumoMode::Bass);
    f.library.add (PresetEntry (onlyDevice), LumoMode::Lead);

    SongEntry song;
    const juce::Uuid uuid;
    song.setValue (uuid.toString(), MediaEntry::uuidId, true);
    const auto refer = [&song] (LumoMode::ModeId part, const juce::ValueTree& preset)
    {
        song.getMode (part)
            .getChildWithName (SongEntry::PresetRefId)
            .setProperty (SongEntry::fileNameId,
                          "p_" + preset.getProperty (MediaEntry::uuidId).toString() + ".nuvrapreset", nullptr);
    };
    refer (LumoMode::Bass, onlyLocal);
    refer (LumoMode::Lead, onlyDevice);
    // As the song's copies differ, its parts decide. Bass gives (4, 2), Lead (6, 5) and the two
    // empty parts (4, 4), so the lowest towards the device is 4 and the lowest from it is 2. The
    // two numbers may come from different parts.
    f.place (f.songs, uuid, bothDiffer);

    // Drums and Chords refer to no preset: (4, 4) each.
    EXPECT_EQ (f.code (song.valueTree, false), (Codes { ML::sendToDevice, ML::filesMissing }));
}

TEST (TransferCode, MissingSampleIsLoggedOncePerComputation)
{
    Fixture f;
    LogLineRecorder log;
    // Two samples are missing, yet one line is expected: the log must not grow with the number of
    // missing samples.
    const auto preset = f.preset (nowhere, { nowhere, nowhere });
    f.code (preset, true);
    EXPECT_EQ (log.count ("(MediaLocations.cpp) -> Missing UUID: "), 1);
}

TEST (TransferCode, PackingPutsToDeviceLowAndFromDeviceHigh)
{
    // Covers all 49 pairs. For to = 4 and from = 2 the packed value is 2 * 4294967296 + 4 =
    // 8589934596.
    for (int to = 0; to <= 6; ++to)
        for (int from = 0; from <= 6; ++from)
        {
            const Codes codes { (ML::TransferCode) to, (ML::TransferCode) from };
            const auto packed = codes.toInt64();
            EXPECT_EQ (packed, ((juce::int64) from << 32) | to);
            EXPECT_EQ (Codes::fromInt64 (packed), codes);
        }
    const ML::WorstCaseTransferCodeComparator worse;
    EXPECT_TRUE (worse (ML::filesMissing, ML::play));
    EXPECT_EQ (ML::getTransferCodeText (ML::sendToDevice), "Send to Lumo");
    EXPECT_EQ (ML::getTransferCodeText (ML::pleaseConnectViaUsb), "Please Connect via USB");
}
} // namespace
