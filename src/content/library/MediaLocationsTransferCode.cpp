// The transfer codes of MediaLocations: what the views may do with an item
// between the computer and the instrument.
#include "content/library/MediaLocations.h"

#include "content/library/PresetEntry.h"
#include "content/library/PresetLibrary.h"
#include "content/library/SongEntry.h"
#include "device/link/CommProperties.h"
#include "foundation/DebugLog.h"

#include <algorithm>

namespace
{
using Codes = MediaLocations::TransferCodeDirections;
using Code = MediaLocations::TransferCode;

Codes codes (Code to, Code from)
{
    return { to, from };
}

// Takes each direction by itself, so the result can mix the two: (4, 6) and (6, 1) give (4, 1).
Codes lowest (const Codes& a, const Codes& b)
{
    const MediaLocations::WorstCaseTransferCodeComparator worse;
    return { std::min (a.toDevice, b.toDevice, worse), std::min (a.fromDevice, b.fromDevice, worse) };
}
} // namespace

juce::int64 MediaLocations::TransferCodeDirections::toInt64() const
{
    // Each code passes through an unsigned 32-bit value so that no sign bits spill into the other
    // half. With toDevice 4 and fromDevice 5 the result is 5 * 2^32 + 4 = 21474836484.
    return (juce::int64) (((juce::uint64) (juce::uint32) fromDevice << 32) | (juce::uint64) (juce::uint32) toDevice);
}

MediaLocations::TransferCodeDirections MediaLocations::TransferCodeDirections::fromInt64 (juce::int64 packed)
{
    // Unsigned, so the shift brings in zeros. The halves are not checked against the known codes.
    const auto bits = (juce::uint64) packed;
    return { (TransferCode) (juce::int32) (bits & 0xffffffffu), (TransferCode) (juce::int32) (bits >> 32) };
}

juce::String MediaLocations::getTransferCodeText (TransferCode code)
{
    switch (code)
    {
        case pleaseConnect:
            return TRANS ("Please Connect");
        case pleaseConnectViaUsb:
            return TRANS ("Please Connect via USB");
        case filesMissing:
            return TRANS ("Files Missing");
        case pleaseSelectVersion:
            return TRANS ("Please Select Version");
        case sendToDevice:
            return TRANS ("Send to Lumo");
        case copyFromDevice:
            return TRANS ("Copy from Lumo");
        case play:
            return TRANS ("Play");
    }
    // Reached by a value outside the enum, which fromInt64 can produce from arbitrary bits.
    return {};
}

// Cases are tried in order and the first that fits returns: no connection, equal copies, song,
// other non-preset types, then presets by where they and their samples are. Later cases rely on
// the earlier ones having been ruled out.
MediaLocations::TransferCodeDirections MediaLocations::getTransferCode (const juce::ValueTree& commTree,
                                                                        CommType commType, const juce::ValueTree& item,
                                                                        const juce::ValueTree& presetLibrary) const
{
    CommProperties comm;
    comm.wrap (commTree);
    const bool wired = comm.isWiredConnection (commType);
    if ((int) comm.valueTree.getProperty (CommProperties::ConnectionStatusPropertyId) != CommProperties::Connected)
        return codes (pleaseConnect, pleaseConnect);

    const juce::Uuid uuid (item.getProperty (uuidId).toString());
    const auto serial = comm.valueTree.getProperty (CommProperties::HardwareSerialNumberId).toString();
    // A local copy counts only if its file exists on disk, while an instrument copy counts as soon
    // as the index records it.
    const bool local = getLocalFile (uuid).existsAsFile();
    const bool onDevice = getDeviceUrl (uuid, serial).toString (true).isNotEmpty();
    // Equal copies settle the matter before the type is looked at, so neither a song's presets nor
    // a preset's samples are examined.
    if (local && onDevice && doLocalAndDeviceCrcsMatch (uuid, serial))
        return codes (play, play);

    const auto wiredOr = [wired] (Code wireless) { return wired ? sendToDevice : wireless; };

    if (item.hasType (SongEntry::SongEntryId))
    {
        if (local && ! onDevice)
            return codes (wiredOr (pleaseConnectViaUsb), filesMissing);
        if (onDevice && ! local)
            return codes (play, wiredOr (copyFromDevice));

        MediaLocations presetIndex (PresetLocationsId);
        presetIndex.wrap (valueTree.getParent());
        PresetLibrary library;
        library.wrap (presetLibrary.isValid() ? presetLibrary : valueTree.getParent());
        const SongEntry song (item);
        // Starts from the highest codes, which lowest can only reduce. A song without presets
        // therefore stays at (6, 6), and parts with (6, 5) and (4, 2) give (4, 2).
        auto result = codes (play, play);
        for (const auto& presetUuid : song.getPresetUUIDs())
        {
            const auto preset = library.getPreset (presetUuid);
            // For a preset entry this call takes the preset cases below, so the recursion goes one
            // level deep.
            result = lowest (result, preset.isValid() ? presetIndex.getTransferCode (commTree, commType, preset)
                                                      : codes (sendToDevice, sendToDevice));
        }
        return result;
    }

    if (! item.hasType (PresetEntry::PresetEntryId))
        return codes (sendToDevice, sendToDevice);

    const PresetEntry preset (item);
    const auto samples = preset.getSampleUuids();
    // Run only by the cases that need it, as it looks at files on disk. The first sample not in
    // both places decides: if that one is only local and the link is wireless, the result is (1,
    // 2) whatever follows.
    const auto sampleCodes = [&]
    {
        if (samples.empty())
            return codes (play, play);
        MediaLocations sampleIndex (SampleLocationsId);
        sampleIndex.wrap (valueTree.getParent());
        for (const auto& sample : samples)
        {
            const bool sampleLocal = sampleIndex.getLocalFile (sample).existsAsFile();
            const bool sampleOnDevice = sampleIndex.getDeviceUrl (sample, serial).toString (true).isNotEmpty();
            if (sampleLocal && sampleOnDevice)
                continue;
            if (sampleLocal)
                return codes (wiredOr (pleaseConnectViaUsb), filesMissing);
            if (sampleOnDevice)
                return codes (play, wiredOr (pleaseConnectViaUsb));
            DebugLog ("MediaLocations.cpp", "Missing UUID: " + sample.toString());
            return codes (filesMissing, filesMissing);
        }
        return codes (play, play);
    };

    // The CRCs did not match, or the return above would have been taken. A wired link skips the
    // sample lookup; a wireless one gives 4 for fromDevice only if the samples allow play, else 1.
    if (local && onDevice)
        return codes (pleaseSelectVersion,
                      wired ? sendToDevice : (sampleCodes().fromDevice == play ? sendToDevice : pleaseConnectViaUsb));
    if (local && samples.empty())
        return codes (sendToDevice, filesMissing);
    if (local)
    {
        const auto s = sampleCodes();
        // The preset itself must still be sent, so play for the samples becomes 4; a lower code
        // such as 2 for a sample found nowhere is passed on.
        return codes (s.toDevice == play ? sendToDevice : s.toDevice, filesMissing);
    }
    if (onDevice)
        return codes (play, copyFromDevice);
    // With the preset in neither place, its samples alone decide.
    return sampleCodes();
}
