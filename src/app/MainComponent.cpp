/*
 * Hosts the views of the active device, covers them with a splash at first and leaves a progress
 * dialog when the connection drops. init binds two property records to the runtime device tree; a
 * connection change reaches the record's callback, is posted to the message thread and is handled
 * there against the view stack. Painting draws nothing itself but has the OpenGL details logged
 * once from the render thread. The splash can vanish on its own, so it is reached through
 * getSplash.
 */
#include "app/MainComponent.h"

#include "foundation/MessageThread.h"
#include "foundation/NuvraLogger.h"
#include "ui/home/LumoSplashScreen.h"
#include "ui/home/UniqueBluetoothMidiDevicePairingDialogue.h"

#include <mutex>

namespace
{
const juce::String progressDialogViewName ("Progress Dialog");
} // namespace

MainComponent::MainComponent() = default;

MainComponent::~MainComponent()
{
    // Deletes the splash only if it still exists; after it has removed itself, getSplash returns
    // null.
    if (auto* s = getSplash())
        delete s;

    // Detaching stops rendering while this component is still whole, before its members and base
    // class are torn down.
    openGLContext.detach();

    // Listeners were added only to bound records, so removal makes the same test. The device trees
    // can outlive this component through other references and would otherwise keep pointers to
    // destroyed members.
    if (uiProperties.isBound())
        uiProperties.valueTree.removeListener (&uiProperties);
    if (commProperties.isBound())
        commProperties.valueTree.removeListener (&commProperties);
}

void MainComponent::showSplash()
{
    auto* s = new LumoSplashScreen ("lumo splash screen");
    s->setAlwaysOnTop (true);
    // Both pointers are set before the closing resized call, which finds the splash through
    // getSplash and gives it its bounds. Being always on top, it also stays above views added
    // later.
    splash = s;
    splashReference = s;
    s->setVisible (true);
    addAndMakeVisible (s);
    s->startRemovalChecks();
    resized();
}

LumoSplashScreen* MainComponent::getSplash() const
{
    // The raw pointer doesn't become null by itself, so it is handed out only while
    // splashReference is still set. Callers have to test the result.
    return splashReference != nullptr ? splash : nullptr;
}

void MainComponent::init (const juce::ValueTree& persistentTree, const juce::ValueTree& runtimeTree)
{
    persistentDeviceTree = persistentTree;
    runtimeDeviceTree = runtimeTree;

    commProperties.wrap (runtimeDeviceTree);
    juce::Component::SafePointer<MainComponent> self (this);
    commProperties.onConnectedStatus = [self] (CommProperties::ConnectionStatus status)
    {
        // The status is captured by value, and self is tested inside the posted code because the
        // component may be gone by the time it runs.
        callOnMessageThread (
            [self, status]
            {
                if (self != nullptr)
                    self->handleConnectedStatusOnMessageThread (status);
            });
    };
    // Added after the callback is set, so the first change heard already has a receiver.
    if (commProperties.isBound())
        commProperties.valueTree.addListener (&commProperties);

    uiProperties.wrapOrCreate (runtimeDeviceTree);
    uiProperties.onBluetoothButtonClicked = [self]
    {
        if (self != nullptr)
            UniqueBluetoothMidiDevicePairingDialogue::open (nullptr, self.getComponent());
    };
    if (uiProperties.isBound())
        uiProperties.valueTree.addListener (&uiProperties);
}

// Acts only when the device isn't connected, no firmware update is running and the progress dialog
// is on top. An update is excepted so that a connection lost during it leaves its progress on
// screen. An unset isFirmwareUpdateRunning counts as no update.
void MainComponent::handleConnectedStatusOnMessageThread (CommProperties::ConnectionStatus status)
{
    if (status == CommProperties::Connected)
        return;

    if (isFirmwareUpdateRunning && isFirmwareUpdateRunning())
        return;

    auto* top = getTopView();
    if (top == nullptr || top->viewProperties.getViewName() != progressDialogViewName)
        return;

    // With three views, home, a page and the dialog, the page is deleted first, so going back from
    // the dialog leads home. With two views there is nothing in between and going back is enough.
    const auto& stack = getViewStack();
    if (stack.size() >= 3)
        deleteView (stack[1].get());

    goBack (false);
}

void MainComponent::paint (juce::Graphics&)
{
    // The current context matches only while this component is painted through OpenGL, so software
    // painting skips the call. The false argument queues the work without making the paint wait
    // for it.
    if (juce::OpenGLContext::getCurrentContext() == &openGLContext)
        openGLContext.executeOnGLThread ([] (juce::OpenGLContext&) { logGlInfoOnce(); }, false);
}

void MainComponent::resized()
{
    // The base class lays out its views first; the splash is then stretched over the whole area.
    ViewController::resized();

    if (auto* s = getSplash())
        s->setBounds (0, 0, getWidth(), getHeight());
}

juce::String MainComponent::makeOpenGLInfoText (const juce::String& vendor, const juce::String& renderer,
                                                const juce::String& version, int major, int minor,
                                                const juce::String& shadingLanguageVersion)
{
    const juce::String rule ("---------------------------");
    juce::String text;
    text << rule << "\r\n"
         << "=== OpenGL/GPU Information ==="
         << "\r\n"
         << "Vendor: " << vendor << "\r\n"
         << "Renderer: " << renderer << "\r\n"
         << "OpenGL Version: " << version << "\r\n"
         << "OpenGL Major: " << major << "\r\n"
         << "OpenGL Minor: " << minor << "\r\n"
         << "OpenGL Shading Language Version: " << shadingLanguageVersion << "\r\n"
         << rule << "\r\n";
    return text;
}

void MainComponent::logGlInfoOnce()
{
    static std::once_flag once;
    // Paint queues this function again and again, but the flag lets the body run once per process.
    std::call_once (once,
                    []
                    {
                        using namespace juce::gl;
                        const auto text = [] (GLenum name)
                        {
                            // glGetString returns null on failure, for instance when no context is
                            // current, and that becomes an empty text.
                            const auto* s = reinterpret_cast<const char*> (glGetString (name));
                            return s != nullptr ? juce::String::fromUTF8 (s) : juce::String();
                        };

                        // Contexts older than OpenGL 3.0 don't know these two queries and leave
                        // the variables untouched, so the log then shows 0 for both.
                        GLint major = 0, minor = 0;
                        glGetIntegerv (GL_MAJOR_VERSION, &major);
                        glGetIntegerv (GL_MINOR_VERSION, &minor);

                        // Runs on the renderer's thread, which may still be
                        // drawing while the application replaces its logger on
                        // the way out: handed to the log's own writer, which
                        // does that replacement under its lock.
                        NuvraLogger::getInstance().append (
                            makeOpenGLInfoText (text (GL_VENDOR), text (GL_RENDERER), text (GL_VERSION), (int) major,
                                                (int) minor, text (GL_SHADING_LANGUAGE_VERSION)));
                    });
}
