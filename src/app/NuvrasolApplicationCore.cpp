#include "app/NuvrasolApplicationCore.h"

#include "foundation/DebugLog.h"
#include "foundation/NuvraLogger.h"
#include "foundation/Pathfinder.h"

#include <csignal>

NuvrasolApplicationCore::MainMenuModel::MainMenuModel (NuvrasolApplicationCore& owner,
                                                       juce::ApplicationCommandManager& commands)
    : app (owner)
{
    setApplicationCommandManagerToWatch (&commands);
}

juce::PopupMenu NuvrasolApplicationCore::MainMenuModel::getMenuForIndex (int, const juce::String& name)
{
    juce::PopupMenu menu;
    app.createMenu (menu, name);
    return menu;
}

//==============================================================================
NuvrasolApplicationCore::NuvrasolApplicationCore (const juce::String& applicationId) : appId (applicationId) {}

NuvrasolApplicationCore::~NuvrasolApplicationCore()
{
    stopTimer();
    cancelPendingUpdate();
    // Lines logged so far still belong in the file.
    if (logger != nullptr)
        NuvraLogger::getInstance().waitUntilFlushed (10000);
    // The framework must not keep writing to a logger that is about to go.
    if (logger != nullptr && juce::Logger::getCurrentLogger() == logger.get())
        NuvraLogger::setCurrentLogger (nullptr);
}

juce::Result NuvrasolApplicationCore::makeAppDirectory (const juce::File& folder)
{
    if (folder.isDirectory())
        return juce::Result::ok();

    // A file (or a dangling link) in the folder's place goes.
    if (folder.existsAsFile() || folder.isSymbolicLink())
        folder.deleteRecursively (false);

    return folder.createDirectory();
}

juce::String NuvrasolApplicationCore::getStartupErrorText (const juce::String& appName, const juce::File& folder,
                                                           const juce::String& failure)
{
    return "Unable to create " + appName + " directory, '" + folder.getFullPathName() + "'\nError: " + failure;
}

void NuvrasolApplicationCore::prepareSharedContentFolders()
{
    const Pathfinder common (Pathfinder::commonDocuments, "Common");
    for (const auto* name : { "Songs", "Presets" })
    {
        const auto folder = common.getFolder().getChildFile (name);
        const auto result = makeAppDirectory (folder);
        if (result.wasOk())
            continue;

        juce::AlertWindow::showMessageBoxAsync (
            juce::MessageBoxIconType::WarningIcon, "Application Startup Error",
            getStartupErrorText (getApplicationName(), folder, result.getErrorMessage()), {}, nullptr,
            juce::ModalCallbackFunction::create ([this] (int) { stopMessageLoop(); }));
    }
}

void NuvrasolApplicationCore::openDebugLog()
{
    const auto file = Pathfinder::getCommonLumoPath().getChildFile ("LumoDebugLog.txt");
    auto newLogger = std::make_unique<juce::FileLogger> (
        file, DebugLogging::getSystemInfo (getApplicationName(), getApplicationVersion()),
        (juce::int64) maximumInitialLogSize);
    NuvraLogger::setCurrentLogger (newLogger.get());
    logger = std::move (newLogger);
}

void NuvrasolApplicationCore::initialiseCore (const juce::String& commandLine)
{
    prepareSharedContentFolders();
    openDebugLog();
    DebugLogging::installCrashReport();
    // A write to a socket or pipe whose reader has gone (the X server, JUCE's
    // own message socket while it is torn down) must fail that write, not
    // kill the whole app.
    ::signal (SIGPIPE, SIG_IGN);

    runtimeRoot.wrapOrCreate (juce::ValueTree());
    runtimeRoot.setAppVersion (getApplicationVersion());
    // "quitState" may be written from any thread; the timer reads it here.
    runtimeRoot.onQuitState = [this] (RuntimeRootProperties::QuitState state) { appQuitState = (int) state; };
    runtimeRoot.valueTree.addListener (&runtimeRoot);

    persistentRoot.wrapOrCreate (juce::ValueTree());
    treeFile.attach (persistentRoot.valueTree, Pathfinder::getCommonLumoPath().getChildFile ("app.properties"));

    commandManager = std::make_unique<juce::ApplicationCommandManager>();
    commandManager->registerAllCommandsForTarget (getCommandTarget());
    menuModel = std::make_unique<MainMenuModel> (*this, *commandManager);

    if (commandLine.isNotEmpty())
        juce::Logger::writeToLog ("Application received command line parameters: " + commandLine);

    appInit (commandLine);
    triggerAsyncUpdate();
}

void NuvrasolApplicationCore::requestQuit()
{
    runtimeRoot.setValue ((int) RuntimeRootProperties::MayQuit, RuntimeRootProperties::PreferredQuitStatePropertyId,
                          false);
    // Listeners that must keep the application alive write 0 from here.
    runtimeRoot.triggerSystemRequestedQuit();
    appQuitState = (int) runtimeRoot.valueTree.getProperty (RuntimeRootProperties::PreferredQuitStatePropertyId);
    startTimer (quitTimerPeriodMs);
}

void NuvrasolApplicationCore::timerCallback()
{
    // Never stopped: after a veto it waits for "quitState" to allow quitting.
    if (appQuitState.load() == (int) RuntimeRootProperties::MayQuit)
        stopMessageLoop();
}
