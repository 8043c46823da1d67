#pragma once

#include "app/MainComponent.h"
#include "app/NuvrasolApplication.h"
#include "app/NuvrasolMainWindow.h"
#include "app/PersistentAudioSettings.h"
#include "device/instances/DeviceManager.h"
#include "device/link/CommProperties.h"
#include "platform/DisplayEventPump.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/** The one application object of the process. It owns everything that lives
    as long as the application: through its base the root trees, the tree
    file and the log; itself the root component with the view controller,
    the device manager with its device instances and UI flavours, the started
    device's connection record, the shared audio device manager with the
    listener that saves its set-up, and the main window. */
class BrenvikApplication : public NuvrasolApplication
{
public:
    static const juce::String applicationId;

    /** The instrument's MIDI input and output port name. */
    static const juce::String instrumentMidiPortName;

    /** Address of the page that offers the first-generation instrument's own
        application. */
    static const juce::String lumoAppDownloadUrl;

    BrenvikApplication();
    ~BrenvikApplication() override;

    void shutdown() override;
    bool backButtonPressed() override;
    void appInit (const juce::String& commandLine) override;

    void initSwUpdater();
    void initDeviceManager();

    /** Hands the dialog for the joined communication-error text to the
        message thread. */
    void displayCommsErrorDialog (const juce::String& joinedErrors);

    /** The device's UI flavour is ready: the root component takes its device
        trees, the flavour registers its views and, unless a home view is
        already showing, the root component goes to the flavour's home view. */
    static void handleUiInstanceReady (juce::Component::SafePointer<MainComponent> root, UiInstance* ui);

    /** Whether the command line holds the bare, case-sensitive word that
        allows USB MIDI ports. */
    static bool hasUsbMidiArgument (const juce::String& commandLine);

    /** Removes what an earlier run ended before it could: each area sweeps
        its own leftovers (unfinished exports, copies of unfinished replaces,
        library saves included). Called at the start, before any library
        folder is read. */
    static void removeLeftoversOfEarlierRuns();

    /** Whether the root component renders through OpenGL on a machine with
        this processor model text. */
    static bool shouldAttachOpenGL (const juce::String& processorModel);

    MainComponent& getMainComponent() { return mainComponent; }
    NuvrasolMainWindow* getMainWindow() const { return mainWindow.get(); }

private:
    void restoreAudioDevice();
    void installDeviceEventHandlers();
    void openMainWindow();

    std::unique_ptr<NuvrasolMainWindow> mainWindow;
    std::unique_ptr<DisplayEventPump> displayEventPump;
    MainComponent mainComponent;
    DeviceManager deviceManager;
    CommProperties commProperties;
    juce::SharedResourcePointer<juce::AudioDeviceManager> audioDeviceManager;
    PersistentAudioSettings audioSettings;
    bool allowUsbMidi4All = false;
    juce::uint32 startTimeMs = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BrenvikApplication)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrenvikApplication)
};
