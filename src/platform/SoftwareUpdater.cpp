/*
 * Forwards update requests to the engine, but only after init; earlier ones are dropped, not
 * queued, so a feed address set too soon must be set again. init installs the delegate, made on
 * first use, whose findings come back through report to the log callback.
 */
#include "platform/SoftwareUpdater.h"

#include "platform/SoftwareUpdaterDelegate.h"

SoftwareUpdater::SoftwareUpdater (SoftwareUpdateEngine& updater) : engine (updater) {}

SoftwareUpdater::~SoftwareUpdater()
{
    // The engine may by now hold a delegate installed by someone else, so only this object's own
    // is taken off before it is destroyed.
    if (delegate != nullptr && engine.getDelegate() == delegate.get())
        engine.setDelegate (nullptr);
}

SoftwareUpdater& SoftwareUpdater::getInstance()
{
    static SoftwareUpdater instance (SoftwareUpdateEngine::getSharedInstance());
    return instance;
}

SoftwareUpdaterDelegate& SoftwareUpdater::getDelegate()
{
    const juce::ScopedLock sl (delegateLock);
    if (delegate == nullptr)
        delegate = std::make_unique<SoftwareUpdaterDelegate> (*this);
    return *delegate;
}

void SoftwareUpdater::init()
{
    engine.setDelegate (&getDelegate());
    automaticallyChecks = engine.getAutomaticallyChecksForUpdates();
    initialised = true;
}

void SoftwareUpdater::setFeedUrl (const juce::String& address)
{
    if (! initialised)
        return;

    engine.setFeedUrl (juce::String::fromUTF8 (address.toRawUTF8()));
    // Compares with the previous address, so feedUrl is stored only afterwards. Before
    // startUpdateCycle a new address reaches the engine without causing a check.
    if (address != feedUrl && started && automaticallyChecks)
    {
        engine.resetUpdateCycle();
        engine.checkForUpdatesInBackground();
    }
    feedUrl = address;
}

void SoftwareUpdater::startUpdateCycle()
{
    if (! initialised)
        return;

    engine.resetUpdateCycle();
    engine.checkForUpdatesInBackground();
    started = true;
}

void SoftwareUpdater::checkForUpdatesNow()
{
    if (initialised)
        engine.checkForUpdates();
}

void SoftwareUpdater::report (const juce::String& message, LogLevel level) const
{
    if (logCallback)
        logCallback (message, level);
}
