/*
 * Parks a thread on an event and runs the callable per wake-up until a stop is requested.
 */
#include "device/link/SignaledThread.h"

SignaledThread::SignaledThread (const juce::String& name) : juce::Thread (name)
{
    addListener (this);
}

SignaledThread::~SignaledThread()
{
    signalThreadShouldExit();
    event.signal();
    stopThread (5000);
    removeListener (this);
}

void SignaledThread::run()
{
    while (!threadShouldExit())
    {
        event.wait (-1);
        // The wake-up may be a stop request, not work.
        if (threadShouldExit())
            return;
        if (callable)
            callable();
    }
}
