#include "HomeTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace HomeTestSupport;

// The parser is called on the MIDI input thread while the message thread
// paints the visualizers from the same tree: only the decoding may happen on
// the MIDI thread (run under ThreadSanitizer to see it).
TEST (GestureThreads, MessagesFromAWorkerWhilePaintingReachTheTreeInOrderOnTheMessageThread)
{
    ContainerRig rig;
    MidiGestureParser parser (rig.performance);
    parser.getAnimator().setManualFrameStep (true);

    const std::vector<juce::MidiMessage> playing {
        midi ({ 0x99, 36, 120 }), midi ({ 0x98, 48, 90 }),  midi ({ 0x9F, 52, 100 }), midi ({ 0x90, 64, 127 }),
        midi ({ 0xD0, 90 }),      midi ({ 0xE0, 0, 80 }),   midi ({ 0xBF, 74, 127 }), midi ({ 0xB9, 1, 100 }),
        midi ({ 0xB8, 112, 20 }), midi ({ 0x99, 39, 127 }), midi ({ 0x89, 39, 0 }),   midi ({ 0x89, 36, 0 }),
        midi ({ 0x88, 48, 0 }),   midi ({ 0x8F, 52, 0 }),   midi ({ 0x80, 64, 0 }),
    };
    std::atomic<bool> sent { false };
    std::thread midiThread (
        [&]
        {
            for (int round = 0; round < 200; ++round)
                for (const auto& m : playing)
                    parser.midiCallback (m);
            sent = true;
        });

    int paints = 0;
    while (! sent.load() || paints < 10)
    {
        MessageLoopWait::pumpFor (1);
        parser.getAnimator().stepFrame();
        rig.step (1);
        rig.paint();
        ++paints;
    }
    midiThread.join();
    runPosted();
    settle (parser.getAnimator());
    rig.step (30);
    rig.paint();

    // Every press was followed by its release, in order.
    for (int m = 0; m < 4; ++m)
    {
        for (const auto& p : mode (rig.performance, m).getChildWithName ("pads"))
            EXPECT_EQ ((float) p["velocity"], 0.0f) << m;
        EXPECT_EQ ((float) mode (rig.performance, m)["bump"], 0.0f) << m;
    }
    EXPECT_NEAR ((float) mode (rig.performance, 0)["tilt"], 100.0f / 127.0f, 1.0e-6f);
    EXPECT_GT (paints, 0);
}
