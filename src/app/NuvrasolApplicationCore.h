#pragma once

#include "foundation/PersistentRootProperties.h"
#include "foundation/RuntimeRootProperties.h"
#include "foundation/ValueTreeFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

/** The common part of the application object, apart from the framework's
    application class so that it can run without one: the shared content
    folders, the debug log and crash report, the two root trees with the saved
    settings, the command manager and menu model, and the quit handshake (a
    quit request is announced on the runtime root, listeners may hold the
    application back, and a 125 ms timer stops the message loop once quitting
    is allowed). */
class NuvrasolApplicationCore : private juce::Timer, private juce::AsyncUpdater
{
public:
    static constexpr int quitTimerPeriodMs = 125;
    static constexpr int maximumInitialLogSize = 128 * 1024;

    /** Watches the application's command manager and fills its menus from
        the application's menu hooks; selecting an item does nothing. */
    class MainMenuModel : public juce::MenuBarModel
    {
    public:
        MainMenuModel (NuvrasolApplicationCore& owner, juce::ApplicationCommandManager& commands);

        juce::StringArray getMenuBarNames() override { return app.getMenuNames(); }
        juce::PopupMenu getMenuForIndex (int index, const juce::String& name) override;
        void menuItemSelected (int, int) override {}

    private:
        NuvrasolApplicationCore& app;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMenuModel)
    };

    explicit NuvrasolApplicationCore (const juce::String& applicationId);
    ~NuvrasolApplicationCore() override;

    /** The start-up before the product's own: folders, log, crash report,
        roots, settings, commands and menus, then appInit. */
    void initialiseCore (const juce::String& commandLine);

    /** A quit request: announced on the runtime root, decided by the
        preferred quit state its listeners leave behind. */
    void requestQuit();

    /** 1 when the message loop may stop. */
    int getAppQuitState() const { return appQuitState.load(); }

    virtual const juce::String getApplicationName() = 0;
    virtual const juce::String getApplicationVersion() = 0;

    /** The product's start-up; runs as the last step but one of initialiseCore. */
    virtual void appInit (const juce::String& commandLine) = 0;

    virtual juce::StringArray getMenuNames() { return {}; }
    virtual void createMenu (juce::PopupMenu&, const juce::String&) {}
    virtual void handleMainMenuCommand (int) {}
    virtual void addMenuItemsToAppleMenu() {}

    /** Makes folder a directory unless it already is one: anything else at
        the path is deleted first. The failure text of the system when it
        cannot be created. */
    static juce::Result makeAppDirectory (const juce::File& folder);

    /** The text of the start-up error box for a folder that cannot be made. */
    static juce::String getStartupErrorText (const juce::String& appName, const juce::File& folder,
                                             const juce::String& failure);

protected:
    /** Ends the application through the normal shut-down. */
    virtual void stopMessageLoop() = 0;

    /** The target whose commands the command manager registers. */
    virtual juce::ApplicationCommandTarget* getCommandTarget() { return nullptr; }

    PersistentRootProperties persistentRoot;
    RuntimeRootProperties runtimeRoot;
    const juce::String appId;
    ValueTreeFile treeFile;
    std::unique_ptr<juce::FileLogger> logger;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::atomic<int> appQuitState { 0 };
    std::unique_ptr<MainMenuModel> menuModel;

private:
    void prepareSharedContentFolders();
    void openDebugLog();
    void timerCallback() override;
    void handleAsyncUpdate() override { addMenuItemsToAppleMenu(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NuvrasolApplicationCore)
};
