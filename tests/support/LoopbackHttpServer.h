#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <memory>

/** A small HTTP server on 127.0.0.1 for tests: answers GET requests for the
    paths it was given with their bytes, 404 for any other. Each connection
    gets one answer and is closed; waits are bounded, and the server stops
    when destroyed. */
class LoopbackHttpServer : private juce::Thread
{
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    /** Serves body at path ("/feed.xml"). */
    void serve (const juce::String& path, const juce::MemoryBlock& body);
    void serve (const juce::String& path, const juce::String& body);

    /** Answers path with a 302 to location. */
    void redirect (const juce::String& path, const juce::String& location);

    /** While held, requests are read but not answered. */
    void hold (bool shouldHold) { held = shouldHold; }

    /** "http://127.0.0.1:<port>". */
    juce::String getBaseUrl() const;

    /** The paths requested so far, in order. */
    juce::StringArray getRequests() const;

private:
    void run() override;
    void answer (juce::StreamingSocket& client);

    juce::StreamingSocket listener;
    mutable juce::CriticalSection lock;
    std::map<juce::String, juce::MemoryBlock> bodies;
    std::map<juce::String, juce::String> redirects;
    std::atomic<bool> held { false };
    juce::StringArray requests;
};
