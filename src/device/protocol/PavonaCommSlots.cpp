// Media slots (select and assign) and the directory write counters.

#include "device/protocol/PavonaComm.h"

#include "foundation/DebugLog.h"

namespace
{
const juce::String logTag ("PavonaComm");
} // namespace

// Bass, Chords and Lead add their own part number to base 33; any other part, the mixer included,
// gets 33 itself. The song slot's parameter is 37, so an offset must stay below 4 to keep clear of
// it.
juce::uint16 PavonaComm::getSelectPresetSlotParameter (ModeId part)
{
    const bool ownParameter = part == LumoMode::Bass || part == LumoMode::Chords || part == LumoMode::Lead;
    return (juce::uint16) (selectPresetSlotBase + (ownParameter ? (int) part : 0));
}

// Must treat the parts exactly as getSelectPresetSlotParameter does. With the same offset on base
// 38, a part's assign parameter is its select parameter plus 5, and the song slot's pair, 37 and
// 42, keeps the same distance.
juce::uint16 PavonaComm::getAssignPresetSlotParameter (ModeId part)
{
    const bool ownParameter = part == LumoMode::Bass || part == LumoMode::Chords || part == LumoMode::Lead;
    return (juce::uint16) (assignPresetSlotBase + (ownParameter ? (int) part : 0));
}

// The parameter alone decides whether a part's preset or the song is selected; the payload is just
// the slot byte. The slot is passed on without a range check.
void PavonaComm::queueSelectMediaSlot (juce::uint8 slot, juce::uint16 parameter)
{
    DebugLog (logTag, "selecting slot: " + juce::String ((int) slot));
    queueSetCommand (
        "queueSelectMediaSlot", kGroupState, parameter, { slot }, nullptr,
        [this] { reportCriticalCommsError ("queueSelectMediaSlot failed"); }, IsManuallyQueued::yes);
}

void PavonaComm::queueAssignMediaToSlot (const juce::String& fileName, juce::uint8 slot, juce::uint16 parameter)
{
    DebugLog (logTag, "assigning media: " + fileName + " to slot " + juce::String ((int) slot));

    std::vector<juce::uint8> data;
    // Nothing is queued for a name over 128 bytes, and encodeFields has already reported it.
    if (! encodeFields ({ { fileName, stringFieldWidth } }, "queueAssignMediaToSlot", data))
        return;
    // The slot must follow the encoding, which appends to data: the name's field takes bytes 0 to
    // 127 and the slot is byte 128, making 129 bytes in all.
    data.push_back (slot);

    queueSetCommand (
        "queueAssignMediaToSlot", kGroupState, parameter, std::move (data), nullptr,
        [this] { reportCriticalCommsError ("queueAssignMediaToSlot failed"); }, IsManuallyQueued::yes);
}

// Builds the failure callback that the three counter requests share. It keeps the text pointer and
// a reference to the identifier rather than copies, and runs after the request method has
// returned, so both must live on. The callers pass string literals and identifiers belonging to
// LumoDeviceProperties; a temporary would dangle.
std::function<void()> PavonaComm::counterFailure (const char* text, const juce::Identifier& unanswered)
{
    // Told to the synchronisation as well, behind the link's earlier writes,
    // so that it does not wait for a counter that will not come.
    return [this, text, &unanswered]
    {
        reportCriticalCommsError (text);
        postWrite ([&unanswered] (LumoDeviceProperties& p) { p.toggleValue (unanswered, false); });
    };
}

// Sends an empty GET and passes no callback for success, so only the failure is dealt with here.
// The parameter and the unanswered trigger must name the same directory, or the wrong wait would
// be ended.
void PavonaComm::queueRequestPresetDirWriteCounter()
{
    queueGetCommand ("queueRequestPresetDirWriteCounter", kGroupState, presetDirWriteCounterParameter, {}, nullptr,
                     counterFailure ("queueRequestPresetDirWriteCounter failure",
                                     LumoDeviceProperties::PresetDirWriteCounterUnansweredPropertyId));
}

void PavonaComm::queueRequestSongDirWriteCounter()
{
    queueGetCommand ("queueRequestSongDirWriteCounter", kGroupState, songDirWriteCounterParameter, {}, nullptr,
                     counterFailure ("queueRequestSongDirWriteCounter failure",
                                     LumoDeviceProperties::SongDirWriteCounterUnansweredPropertyId));
}

// Has its own trigger, so a failure here leaves the preset and song counters' requests alone.
void PavonaComm::queueRequestSamplePoolDirWriteCounter()
{
    queueGetCommand ("queueRequestSamplePoolDirWriteCounter", kGroupState, samplePoolDirWriteCounterParameter, {},
                     nullptr,
                     counterFailure ("queueRequestSamplePoolDirWriteCounter failure",
                                     LumoDeviceProperties::SamplePoolDirWriteCounterUnansweredPropertyId));
}

void PavonaComm::bindSlotsAndCounters()
{
    // Presets exist per part, so their callbacks first turn the part into a parameter, while songs
    // use one fixed parameter. Note the differing argument order: the assign callback receives
    // part, name, slot, but the queue method takes name, slot, parameter.
    auto& p = pavonaDeviceProperties;

    p.onSelectPresetSlot = [this] (ModeId part, juce::uint8 slot)
    { queueSelectMediaSlot (slot, getSelectPresetSlotParameter (part)); };
    p.onSetSelectedSongSlot = [this] (juce::uint8 slot) { queueSelectMediaSlot (slot, selectSongSlotParameter); };
    p.onAssignPresetToSlot = [this] (ModeId part, juce::String name, juce::uint8 slot)
    { queueAssignMediaToSlot (name, slot, getAssignPresetSlotParameter (part)); };
    p.onAssignSongToSlot = [this] (juce::String name, juce::uint8 slot)
    { queueAssignMediaToSlot (name, slot, assignSongSlotParameter); };

    p.onRequestPresetDirWriteCounter = [this] { queueRequestPresetDirWriteCounter(); };
    p.onRequestSongDirWriteCounter = [this] { queueRequestSongDirWriteCounter(); };
    p.onRequestSamplePoolDirWriteCounter = [this] { queueRequestSamplePoolDirWriteCounter(); };
}
