#pragma once

#include "platform/SoftwareUpdateEngine.h"

#include <functional>
#include <memory>

class SoftwareUpdaterDelegate;

/** The process-wide front of the self-update checker: remembers the feed
    address, whether the first background check was started and the engine's
    automatic-check setting, and hands the delegate's reports to a log
    callback. Nothing but setLogCallback does anything before init. */
class SoftwareUpdater
{
public:
    enum LogLevel
    {
        foundUpdate = 0,
        failure = 1
    };

    using LogCallback = std::function<void (const juce::String& message, LogLevel level)>;

    /** Drives the given engine; the shared wrapper drives the shared engine. */
    explicit SoftwareUpdater (SoftwareUpdateEngine& updater);
    ~SoftwareUpdater();

    static SoftwareUpdater& getInstance();

    /** Installs the delegate on the engine and reads its automatic-check
        setting; may be called again. */
    void init();
    void setFeedUrl (const juce::String& address);
    void setLogCallback (LogCallback callback) { logCallback = std::move (callback); }
    void startUpdateCycle();
    void checkForUpdatesNow();

    /** Hands a report to the log callback, when one is set. */
    void report (const juce::String& message, LogLevel level) const;

    /** The delegate that reports through this wrapper, made on first use. */
    SoftwareUpdaterDelegate& getDelegate();

    bool initialised = false;
    bool started = false;
    bool automaticallyChecks = false;
    juce::String feedUrl;
    LogCallback logCallback;

private:
    SoftwareUpdateEngine& engine;
    juce::CriticalSection delegateLock;
    std::unique_ptr<SoftwareUpdaterDelegate> delegate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoftwareUpdater)
};
