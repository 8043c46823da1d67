#include "foundation/DebugLog.h"
#include "foundation/NuvraLogger.h"
#include "foundation/Pathfinder.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Entry point until the application object takes over start-up: opens the
    debug log, installs the crash report, and quits. */
class Lumo2Application : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return LUMO2_PRODUCT_NAME; }
    const juce::String getApplicationVersion() override { return LUMO2_VERSION_STRING; }

    void initialise (const juce::String&) override
    {
        const auto logFile = Pathfinder::getCommonLumoPath().getChildFile ("LumoDebugLog.txt");
        logger = std::make_unique<juce::FileLogger> (
            logFile, DebugLogging::getSystemInfo (getApplicationName(), getApplicationVersion()), 131072);
        juce::Logger::setCurrentLogger (logger.get());
        juce::SystemStats::setApplicationCrashHandler (DebugLogging::crashReport);

        DebugLog ("Main", "Starting " + getApplicationName() + " " + getApplicationVersion());
        DebugLog ("Main", "Nothing more to do yet: quitting");
        juce::MessageManager::callAsync ([] { quit(); });
    }

    void shutdown() override
    {
        DebugLog ("Main", "Shut down");
        NuvraLogger::getInstance().waitUntilFlushed (1000);
        juce::Logger::setCurrentLogger (nullptr);
        logger.reset();
    }

    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<juce::FileLogger> logger;
};

START_JUCE_APPLICATION (Lumo2Application)
