#pragma once

#include "ui/framework/ViewController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The one pending request to start a firmware update, and the only way the
    user interface starts one: online (no files) or from files. The first
    launch of a run shows a one-time notice about removable-volume access and
    starts the update a second after its OK; later launches start at once.
    Starting hands the request to the update service and opens the progress
    dialog "Updating Firmware". Message thread only. */
class FirmwareUpdateLauncher
{
public:
    FirmwareUpdateLauncher (ViewController* controller, const juce::ValueTree& runtimeDeviceTree,
                            const juce::String& serialPortName, const juce::Array<juce::File>& files);

    /** Makes a request of the arguments the pending one (files may be null
        for an online update) and launches it. */
    static void launch (ViewController* controller, const juce::ValueTree& runtimeDeviceTree,
                        const juce::String& serialPortName, const juce::Array<juce::File>* files);

    /** Shows the notice on the first launch of the run, else performs the
        pending request at once. */
    static void launchUpdate();

    /** Hands this request to the service and, when it was taken, opens the
        progress dialog. */
    void performUpdate();

    /** Closes the progress dialog that the last update started opened, and
        no other one; a dialog already closed changes nothing. */
    static void hideProgress (ViewController* controller, const juce::ValueTree& runtimeDeviceTree);

    /** Answers a request refused because a run is going on: a message
        saying so, unless it is already the top view. */
    static void showAlreadyRunning (ViewController* controller);

    /** Forgets the pending request and the trees it holds: called at
        shut-down, while the framework still runs. */
    static void release();

    /** The pending request; replaced by every launch. */
    static std::unique_ptr<FirmwareUpdateLauncher> launcher;

    /** Test-only: the next launch counts as the first of the run again. */
    static void resetRunCountForTests();

    /** How long after the notice's OK the update starts. */
    static constexpr int delayAfterNoticeMs = 1000;

    juce::Component::SafePointer<ViewController> controller;
    juce::ValueTree runtimeDeviceTree;
    juce::String serialPortName;
    juce::Array<juce::File> files;

private:
    bool performed = false;
    // The progress dialog of the update started last; it outlives the request.
    static ViewController::ProgressHandle progress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdateLauncher)
};
