#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE's message manager lives for the whole run, on the thread that runs the
// tests, so tests can pump the message loop and use callOnMessageThread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
