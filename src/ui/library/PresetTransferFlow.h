#pragma once

#include "content/library/MediaLocations.h"
#include "content/library/PresetLibraryInterface.h"
#include "foundation/CallableRegistry.h"
#include "ui/library/TransferDirection.h"

#include <functional>

/** The play, send and copy road of a preset between this computer and the
    instrument, chosen by the preset's transfer code for the direction. */
namespace PresetTransferFlow
{
using Callback = std::function<void()>;
using Navigate = std::function<void (juce::ValueTree)>;

/** The view description of "Please connect via USB". */
juce::ValueTree makeUsbMessage();

/** The view description of "Copy failed": the preset read from the
    instrument could not be put in the library. */
juce::ValueTree makeCopyFailedMessage (const juce::ValueTree& preset);

/** The view description of the question which of two differing copies to
    use: Cancel ("App") runs sendLocal, OK ("Lumo") runs keepInstrumentCopy.
    The registry entries must live until the navigation has built the dialog. */
juce::ValueTree makeVersionQuestion (const CallableRegistry::Entry& keepInstrumentCopy,
                                     const CallableRegistry::Entry& sendLocal);

/** The copy road: reads the instrument's copy into a fresh temporary file,
    keeps it only when it is a preset, moves it into the user's preset folder
    of the part and, over a wired link, reads the samples the computer lacks.
    A copy that cannot replace the library's file leaves that file as it was,
    reads no samples and ends with the "Copy failed" message. */
void copyFromDevice (PresetLibraryInterface& transfers, LumoMode::ModeId part, const juce::ValueTree& preset,
                     const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree,
                     Callback onStart, Callback onComplete, Navigate navigate);

/** Carries out a preset's action button for the direction: plays the
    instrument's copy, sends the computer's copy with its missing samples,
    asks which of two differing copies to use, copies the instrument's copy,
    or says that the transfer needs a wired link. Returns at once; onStart and
    onComplete frame the queued instrument work, navigate opens the question
    or the message, done follows a play. */
void handlePlayPresetAction (TransferDirection direction, PresetLibraryInterface& transfers, LumoMode::ModeId part,
                             const juce::Uuid& uuid, const juce::ValueTree& persistentDeviceTree,
                             const juce::ValueTree& runtimeDeviceTree, MediaLocations::TransferCodeDirections codes,
                             std::function<void()> onStart, std::function<void()> onComplete,
                             std::function<void (juce::ValueTree)> navigate, std::function<void()> done);
} // namespace PresetTransferFlow
