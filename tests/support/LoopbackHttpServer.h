#pragma once

#include <juce_core/juce_core.h>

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
    juce::StringArray requests;
};
