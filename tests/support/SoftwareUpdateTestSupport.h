/*
 * Runs an update engine on canned input: the constructor gives it a feed reader and an alert
 * presenter that answer from the fields and record the calls. A test sets the fields, starts a
 * check on engine and calls settle() before reading the results.
 */
#pragma once

#include "platform/SoftwareUpdateEngine.h"

#include <atomic>

/** An update engine whose feed is read from memory, counting the reads. */
struct InMemoryFeedEngine
{
    /* Equal to the version in the default feedText; a test that wants a different offer changes
       the feed. */
    SoftwareUpdateEngine engine { "1.0.61" };
    std::atomic<int> reads { 0 };
    juce::String feedText = "<rss><channel><item><enclosure version=\"1.0.61\"/></item></channel></rss>";
    bool feedReadable = true;
    int alertsShown = 0;
    bool lastAlertFound = false;

    InMemoryFeedEngine()
    {
        engine.setFeedReader (
            [this] (const juce::URL&, juce::String& text, juce::String& error)
            {
                ++reads;
                if (! feedReadable)
                {
                    error = "offline";
                    return false;
                }
                text = feedText;
                return true;
            });
        engine.setAlertPresenter (
            [this] (bool found, const SoftwareUpdateEngine::UpdateItem&)
            {
                ++alertsShown;
                lastAlertFound = found;
            });
    }

    /** Pumps the message loop until a running check has reported. */
    bool settle()
    {
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        /* Returns true at once when no check is running and gives up after ten seconds otherwise. */
        while (engine.isChecking())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        return true;
    }
};
