/*
 * Passes the framework's callbacks on to the core: initialise runs initialiseCore, which reaches
 * the derived class's appInit, while suspend and resume are announced on the runtime root.
 * Quitting goes from systemRequestedQuit through requestQuit and the core's timer to
 * stopMessageLoop, which ends the loop.
 */
#pragma once

#include "app/NuvrasolApplicationCore.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The framework's application object with the common start-up and quit
    handshake of NuvrasolApplicationCore; the product's application derives
    from it and implements appInit. It declares no commands and no menus. */
class NuvrasolApplication : public juce::JUCEApplication, protected NuvrasolApplicationCore
{
public:
    explicit NuvrasolApplication (const juce::String& applicationId) : NuvrasolApplicationCore (applicationId) {}
    ~NuvrasolApplication() override = default;

    const juce::String getApplicationName() override { return LUMO2_PRODUCT_NAME; }
    const juce::String getApplicationVersion() override { return LUMO2_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override { initialiseCore (commandLine); }
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    /* Does not call quit() directly, because listeners on the runtime root may first hold the
       application back. */
    void systemRequestedQuit() override { requestQuit(); }
    void suspended() override { runtimeRoot.triggerAppSuspended(); }
    void resumed() override { runtimeRoot.triggerAppResumed(); }

    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform (const InvocationInfo&) override { return false; }

protected:
    /* Ends the message loop; the framework calls shutdown() after that. */
    void stopMessageLoop() override { quit(); }
    /* Makes the core register this object's (empty) command list. */
    juce::ApplicationCommandTarget* getCommandTarget() override { return this; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NuvrasolApplication)
};
