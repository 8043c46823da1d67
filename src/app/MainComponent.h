#pragma once

#include "device/link/CommProperties.h"
#include "foundation/UiProperties.h"
#include "ui/framework/ViewController.h"

#include <juce_opengl/juce_opengl.h>

#include <functional>

class LumoSplashScreen;

/** The root component: the view controller that holds every view, plus what
    belongs to the application as a whole: the start-up splash, the OpenGL
    rendering context, the watcher that takes a progress dialog away when the
    instrument's link drops, and the opener of the Bluetooth MIDI pairing
    window. */
class MainComponent : public ViewController
{
public:
    static constexpr int defaultWidth = 975;
    static constexpr int defaultHeight = 665;

    MainComponent();
    ~MainComponent() override;

    /** Takes the device trees of the started device once its UI flavour is
        ready, and binds the connection and UI records on the runtime one. */
    void init (const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree);

    /** Creates the splash over everything; it deletes itself after its
        display time or a click. */
    void showSplash();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Tells whether a firmware update is being performed; a link drop then
        leaves the views alone. Unset means no update can be running. */
    std::function<bool()> isFirmwareUpdateRunning;

    juce::OpenGLContext& getOpenGLContext() { return openGLContext; }
    LumoSplashScreen* getSplash() const;

    /** Builds the OpenGL report text from the context's strings. */
    static juce::String makeOpenGLInfoText (const juce::String& vendor, const juce::String& renderer,
                                            const juce::String& version, int major, int minor,
                                            const juce::String& shadingLanguageVersion);

private:
    static void logGlInfoOnce();
    void handleConnectedStatusOnMessageThread (CommProperties::ConnectionStatus status);

    CommProperties commProperties;
    UiProperties uiProperties;
    juce::OpenGLContext openGLContext;
    LumoSplashScreen* splash = nullptr;
    juce::Component::SafePointer<juce::Component> splashReference;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
