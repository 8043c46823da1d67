/*
 * Feeds raw MIDI bytes to a parser and checks the values that appear in the performance tree. A
 * message passes through stages: midiCallback() takes it and posts the result, the message loop
 * applies it to the tree, and animator frames carry smoothed values to their targets. ParserRig
 * keeps these apart: send() covers the first two and step() the last. Velocity and bump are in
 * place after send(), while values such as tilt and radiate need frames.
 */
#include "HomeTestSupport.h"

#include <gtest/gtest.h>

using namespace HomeTestSupport;

namespace
{
/** A parser on a fresh four-part performance, its frames stepped by hand. */
struct ParserRig
{
    // Declared before the parser, which is built from it; both refer to the same tree, so the
    // parser's writes are read here.
    juce::ValueTree performance = makePerformance();
    MidiGestureParser parser { performance };

    ParserRig() { parser.getAnimator().setManualFrameStep (true); }

    void send (const std::vector<std::vector<int>>& messages)
    {
        for (const auto& bytes : messages)
        {
            std::vector<juce::uint8> data (bytes.begin(), bytes.end());
            parser.midiCallback (juce::MidiMessage (data.data(), (int) data.size()));
        }
        runPosted();
    }

    void step (int frames)
    {
        for (int i = 0; i < frames; ++i)
            parser.getAnimator().stepFrame();
    }

    // A negative padIndex reads the mode's own node, where tilt, spin, move, shake and bump live.
    // A property that does not exist converts to 0, so a misspelt name looks like a value at rest.
    float value (int modeIndex, int padIndex, const char* property) const
    {
        const auto node = padIndex < 0 ? mode (performance, modeIndex) : pad (performance, modeIndex, padIndex);
        return (float) node[property];
    }
};

constexpr int drums = 0, bass = 1, chords = 2, lead = 3, noPad = -1;
} // namespace

TEST (MidiGestureParser, BytesInGiveTheseValuesAfterTheFrames)
{
    struct Row
    {
        const char* what;
        // With midiMode 0 the channel picks the part: 1 is lead, 9 bass, 10 drums and 16 chords.
        // With 1 the messages go to activeMode.
        int midiMode, activeMode;
        std::vector<std::vector<int>> messages;
        int frames;
        int mode, pad;
        const char* property;
        float expected;
    };
    // The low half of a first byte is the channel less one, so 0x99 is a note on channel 10. A
    // bend is low byte + 128 * high byte: 0x7F, 0x3F gives 127 + 128 * 63 = 8191, the rest point,
    // and 0x00, 0x40 gives 8192, just above it. Bend and pressure act on pads held on the
    // message's channel, so a note has to come first for them to show.
    const Row table[] = {
        { "bend up", 0, 0, { { 0x90, 60, 127 }, { 0xE0, 0x7F, 0x7F } }, 40, lead, 0, "vibrato", 1.0f },
        { "bend down", 0, 0, { { 0x90, 60, 127 }, { 0xE0, 0, 0 } }, 40, lead, 0, "vibrato", -1.0f },
        { "bend rest", 0, 0, { { 0x90, 60, 127 }, { 0xE0, 0x7F, 0x3F } }, 40, lead, 0, "vibrato", 0.0f },
        { "bend 8192", 0, 0, { { 0x90, 60, 127 }, { 0xE0, 0x00, 0x40 } }, 40, lead, 0, "vibrato", 1.0f / 171.0f },
        { "bend reaches the octave pad", 0, 0, { { 0x90, 60, 127 }, { 0xE0, 0, 0 } }, 40, lead, 5, "vibrato", -1.0f },
        { "bend without a held pad", 0, 0, { { 0xE0, 0, 0 } }, 40, lead, 0, "vibrato", 0.0f },
        { "pressure", 0, 0, { { 0x98, 48, 100 }, { 0xD8, 127 } }, 40, bass, 0, "pressure", 1.0f },
        { "pressure on another channel", 1, 3, { { 0x90, 60, 127 }, { 0xD1, 127 } }, 40, lead, 0, "pressure", 0.0f },
        { "radiate", 0, 0, { { 0x9F, 50, 90 }, { 0xBF, 74, 127 } }, 40, chords, 1, "radiate", 1.0f },
        { "poly aftertouch ignored", 0, 0, { { 0x90, 60, 127 }, { 0xA0, 60, 127 } }, 40, lead, 0, "pressure", 0.0f },
        { "tilt", 0, 0, { { 0xB9, 1, 127 } }, 40, drums, noPad, "tilt", 1.0f },
        { "spin", 0, 0, { { 0xB8, 112, 0 } }, 80, bass, noPad, "spin", 0.0f },
        { "move", 0, 0, { { 0xBF, 113, 127 } }, 40, chords, noPad, "move", 1.0f },
        { "shake while off", 0, 0, { { 0xB9, 2, 127 } }, 40, drums, noPad, "shake", 0.0f },
        { "shake switched on", 0, 0, { { 0x99, 69, 127 }, { 0xB9, 2, 127 } }, 40, drums, noPad, "shake", 1.0f },
        { "shake switch lights no drum pad", 0, 0, { { 0x99, 69, 127 } }, 0, drums, 5, "velocity", 0.0f },
        { "shake switch released",
          0,
          0,
          { { 0x99, 69, 127 }, { 0xB9, 2, 127 }, { 0x89, 69, 0 } },
          40,
          drums,
          noPad,
          "shake",
          0.0f },
        { "note 69 on the lead is a pad", 0, 0, { { 0x90, 69, 127 } }, 0, lead, 4, "velocity", 1.0f },
        { "bump note", 0, 0, { { 0x98, 39, 127 } }, 0, bass, noPad, "bump", 1.0f },
        { "bump release", 0, 0, { { 0x98, 39, 127 }, { 0x88, 39, 0 } }, 0, bass, noPad, "bump", 0.0f },
        { "note lights every octave", 0, 0, { { 0x90, 60, 127 } }, 0, lead, 5, "velocity", 1.0f },
        { "note off by velocity 0", 0, 0, { { 0x90, 60, 127 }, { 0x90, 72, 0 } }, 0, lead, 0, "velocity", 0.0f },
        { "channel 2 addresses nothing", 0, 0, { { 0x91, 60, 127 } }, 0, lead, 0, "velocity", 0.0f },
        { "channel 2 to the active mode", 1, 3, { { 0x91, 60, 127 } }, 0, lead, 0, "channel", 2.0f },
        { "reset on channel 1", 0, 0, { { 0xB0, 1, 127 }, { 0xB0, 123, 0 } }, 40, lead, noPad, "tilt", 0.0f },
        { "reset clears held pads", 0, 0, { { 0x99, 36, 127 }, { 0xB0, 123, 0 } }, 0, drums, 0, "velocity", 0.0f },
        { "no reset on channel 10", 0, 0, { { 0xB9, 1, 127 }, { 0xB9, 123, 0 } }, 40, drums, noPad, "tilt", 1.0f },
        { "no reset on channel 10 to the active mode",
          1,
          3,
          { { 0xB9, 1, 127 }, { 0xB9, 123, 0 } },
          40,
          lead,
          noPad,
          "tilt",
          1.0f },
        { "program change ignored", 0, 0, { { 0xC0, 1 } }, 0, lead, noPad, "tilt", 0.0f },
    };

    for (const auto& row : table)
    {
        ParserRig rig;
        // Set before any message, since both decide where it lands. A new rig per row keeps held
        // notes and running smoothings out of the next row.
        rig.performance.setProperty ("midiMode", row.midiMode, nullptr);
        rig.performance.setProperty ("activeMode", row.activeMode, nullptr);
        rig.send (row.messages);
        rig.step (row.frames);
        EXPECT_NEAR (rig.value (row.mode, row.pad, row.property), row.expected, 1.0e-6f) << row.what;
    }
}

TEST (MidiGestureParser, DecodesPitchBendAroundItsRestPointAndDropsOtherMessages)
{
    // These values fit (raw - 8191) / 171, limited to -1 and 1: 8362 - 8191 = 171 gives 1, and
    // 8020 - 8191 = -171 gives -1.
    const std::pair<int, float> bends[] = { { 0, -1.0f },        { 8020, -1.0f }, { 8191, 0.0f },
                                            { 8192, 1 / 171.f }, { 8362, 1.0f },  { 16383, 1.0f } };
    for (const auto& [raw, expected] : bends)
        EXPECT_FLOAT_EQ (MidiGestureParser::pitchBendValue (raw), expected) << raw;

    // 0xE5 is a bend on channel 5 + 1 = 6. The control is the status without the channel, 0xE0 =
    // 224, and a bend has no number, hence -1.
    const auto bend = MidiGestureParser::decode (midi ({ 0xE5, 0x00, 0x40 }));
    ASSERT_TRUE (bend.has_value());
    EXPECT_EQ (bend->channel, 6);
    EXPECT_EQ (bend->control, 224);
    EXPECT_EQ (bend->num, -1);

    for (const auto& ignored : { midi ({ 0xA0, 60, 10 }), midi ({ 0xC3, 4 }), midi ({ 0xF8 }), midi ({ 0xFA }) })
        EXPECT_FALSE (MidiGestureParser::decode (ignored).has_value());
}

TEST (MidiGestureParser, RadiateRunsItsFramesAndANewTargetReusesTheRunningSmoothing)
{
    ParserRig rig;
    rig.send ({ { 0x90, 60, 127 }, { 0xB0, 74, 127 } });

    std::vector<float> frames;
    for (int i = 0; i < 9; ++i)
    {
        rig.step (1);
        frames.push_back (rig.value (lead, 0, "radiate"));
    }
    // The first frame repeats the start value and the next ones halve the distance left, until at
    // 0.9921875, with 1/128 to go, a frame lands on the target. These are sums of powers of two,
    // which a float holds exactly, so an exact comparison works.
    const std::vector<float> expected { 0.0f, 0.5f, 0.75f, 0.875f, 0.9375f, 0.96875f, 0.984375f, 0.9921875f, 1.0f };
    EXPECT_EQ (frames, expected);
    EXPECT_TRUE (rig.parser.getAnimator().isAnimating()); // gone on the next frame
    rig.step (1);
    EXPECT_FALSE (rig.parser.getAnimator().isAnimating());

    // On the way back down the controller rises again: the running smoothing
    // turns round at once (a fresh one would first repeat the value it starts at).
    rig.send ({ { 0xB0, 74, 0 } });
    // Starting from rest at 1, the first frame repeats 1 and the second halves it to 0.5.
    rig.step (2);
    EXPECT_FLOAT_EQ (rig.value (lead, 0, "radiate"), 0.5f);
    rig.send ({ { 0xB0, 74, 127 } });
    rig.step (1);
    EXPECT_FLOAT_EQ (rig.value (lead, 0, "radiate"), 0.75f);
}

TEST (MidiGestureParser, ATargetCloseToTheCurrentValueStillStopsARunningSmoothing)
{
    // The smoothing heads for 1; a controller back to 64 (0.504) while it
    // stands at 0.5 must leave the value there, not at 1.
    ParserRig rig;
    rig.send ({ { 0x90, 60, 127 }, { 0xB0, 74, 127 } });
    rig.step (2);
    ASSERT_FLOAT_EQ (rig.value (lead, 0, "radiate"), 0.5f);
    // The new target is about 0.004 from the current value, the same gap that starts nothing in
    // the resting case below. What differs is the running smoothing, which has to take the new
    // target or it would carry on to 1.
    rig.send ({ { 0xB0, 74, 64 } });
    settle (rig.parser.getAnimator());
    EXPECT_FLOAT_EQ (rig.value (lead, 0, "radiate"), 64.0f / 127.0f);

    // At rest, a change within the tolerance starts nothing.
    ParserRig still;
    still.performance.getChildWithName ("modes").getChild (lead).setProperty ("tilt", 0.5, nullptr);
    still.send ({ { 0xB0, 1, 64 } });
    EXPECT_FALSE (still.parser.getAnimator().isAnimating());
}

TEST (MidiGestureParser, WritesNothingBeforeItsPostedMessagesRun)
{
    ParserRig rig;
    // Called directly, because send() would run the posted messages before the check.
    rig.parser.midiCallback (midi ({ 0x90, 60, 127 }));
    EXPECT_EQ (rig.value (lead, 0, "velocity"), 0.0f);
    runPosted();
    EXPECT_EQ (rig.value (lead, 0, "velocity"), 1.0f);
    EXPECT_EQ ((int) pad (rig.performance, lead, 0)["channel"], 1);

    // A parser destroyed with messages still queued drops them.
    auto performance = makePerformance();
    {
        // The parser dies with its message still queued. The tree outlives it, so a late write
        // would show in the check below.
        MidiGestureParser doomed (performance);
        doomed.midiCallback (midi ({ 0x90, 60, 127 }));
    }
    runPosted();
    EXPECT_EQ ((float) pad (performance, lead, 0)["velocity"], 0.0f);
}

TEST (MidiGestureParser, AnyBytesKeepEveryValueInItsRange)
{
    ParserRig rig;
    rig.performance.setProperty ("activeMode", 2, nullptr);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random random (42);
    for (int i = 0; i < 20000; ++i)
    {
        // Halfway, routing changes from channel to active mode while pads may still be held and
        // values still moving.
        if (i == 10000)
            rig.performance.setProperty ("midiMode", 1, nullptr);
        juce::uint8 bytes[3] = { (juce::uint8) (0x80 | random.nextInt (0x80)), (juce::uint8) random.nextInt (0x80),
                                 (juce::uint8) random.nextInt (0x80) };
        int size = 0;
        const auto message = juce::MidiMessage (bytes, 3, size, 0, 0.0, false);
        rig.parser.midiCallback (message);
        // Up to 50 messages pile up before they run, with a single frame after them, so new
        // targets can meet values still on their way.
        if (i % 50 == 0)
        {
            runPosted();
            rig.step (1);
        }
    }
    // The 49 messages sent after i = 19950 are still queued; they must run before the smoothings
    // are finished and the ranges read.
    runPosted();
    settle (rig.parser.getAnimator());

    for (int m = 0; m < 4; ++m)
    {
        const auto node = mode (rig.performance, m);
        for (const auto* id : { "tilt", "move", "shake", "bump", "spin" })
            EXPECT_TRUE ((float) node[id] >= 0.0f && (float) node[id] <= 1.0f) << id;
        for (const auto& p : node.getChildWithName ("pads"))
        {
            EXPECT_TRUE ((float) p["velocity"] >= 0.0f && (float) p["velocity"] <= 1.0f);
            // Bends go both ways, so vibrato is the one value here that may be negative.
            EXPECT_TRUE ((float) p["vibrato"] >= -1.0f && (float) p["vibrato"] <= 1.0f);
            for (const auto* id : { "pressure", "radiate" })
                EXPECT_TRUE ((float) p[id] >= 0.0f && (float) p[id] <= 1.0f) << id;
        }
    }
}
