#include "support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>

// Every test process runs in a home of its own, so no test (or code under
// test that looks up its folders) ever reads or writes the real home.
// JUCE's message manager lives for the whole run, on the thread that runs the
// tests, so tests can pump the message loop and use callOnMessageThread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // As in the app: a write to a socket whose reader has gone (the X server,
    // JUCE's message socket while it is torn down at exit) fails that write
    // instead of killing the test process.
    ::signal (SIGPIPE, SIG_IGN);
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
