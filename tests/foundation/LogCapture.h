#pragma once

#include "foundation/NuvraLogger.h"

#include <juce_core/juce_core.h>

#include <mutex>

namespace foundationtest
{
/** Installs itself as the framework's logger for its lifetime and keeps every
    message written to it, so tests can look for the lines DebugLog wrote. */
class LogCapture : public juce::Logger
{
public:
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override
    {
        NuvraLogger::getInstance().waitUntilFlushed (5000);
        juce::Logger::setCurrentLogger (nullptr);
    }

    void logMessage (const juce::String& message) override
    {
        std::lock_guard<std::mutex> guard (lock);
        messages.add (message);
    }

    /** Every message so far, after the logger has written what was queued. */
    juce::StringArray getMessages()
    {
        NuvraLogger::getInstance().waitUntilFlushed (5000);
        std::lock_guard<std::mutex> guard (lock);
        return messages;
    }

    /** The first message containing text, or an empty text. */
    juce::String find (const juce::String& text)
    {
        for (const auto& m : getMessages())
            if (m.contains (text))
                return m;
        return {};
    }

private:
    std::mutex lock;
    juce::StringArray messages;
};
} // namespace foundationtest
