/*
 * Checks how the mono synth chooses the one note it plays while several keys are held. A note-on
 * goes on top of a stack of four, a release takes its note out, and the voice follows the top;
 * holds and channels decide whether a release or a controller has an effect. The tests read the
 * synth's fields right after the calls, without rendering audio.
 */
#include "audio/engine/MonoSynth.h"

#include "support/EngineTestRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
struct Mono
{
    std::unique_ptr<EngineTestRig> rig = std::make_unique<EngineTestRig>();
    // Initialised from rig, which therefore has to be declared before it.
    MonoSynth& m = rig->mono;

    std::vector<int> stack() const { return std::vector<int> (m.notes, m.notes + m.count); }
    bool releasing() const { return m.voice.vca1.stage == EnvelopeWithGate::release; }
    // Plays the note on a fresh synth to learn its frequency, so the tuning formula is not
    // repeated here.
    float soundingFrequency (int note) const
    {
        auto probe = std::make_unique<EngineTestRig>();
        probe->mono.noteOn (note, 1, 100);
        return probe->mono.voice.frequency;
    }
};
} // namespace

TEST (MonoSynthTest, FiveNoteStackDropsTheOldestAndFallsBackToTheNextTop)
{
    Mono s;
    for (int n : { 57, 59, 60, 62, 64 })
        s.m.noteOn (n, 1, 100);
    EXPECT_EQ (s.stack(), (std::vector<int> { 59, 60, 62, 64 }));
    s.m.release (64, 1, 0);
    EXPECT_EQ (s.stack(), (std::vector<int> { 59, 60, 62 }));
    EXPECT_FLOAT_EQ (s.m.voice.frequency, s.soundingFrequency (62));
    // Keys are still held, so the envelope does not enter its release; the change of pitch
    // switches the declicker on instead.
    EXPECT_FALSE (s.releasing());
    EXPECT_TRUE (s.m.declicker.active);
    s.m.release (59, 1, 0); // not the top: removed silently
    EXPECT_EQ (s.stack(), (std::vector<int> { 60, 62 }));
    EXPECT_FLOAT_EQ (s.m.voice.frequency, s.soundingFrequency (62));
    s.m.release (62, 1, 0);
    s.m.release (60, 1, 0);
    EXPECT_TRUE (s.stack().empty());
    EXPECT_TRUE (s.releasing());
    s.m.release (57, 1, 0); // long gone from the stack: nothing
    EXPECT_TRUE (s.stack().empty());
}

TEST (MonoSynthTest, HoldsKeepTheTopNoteUntilLifted)
{
    Mono s;
    s.m.setHold (2, 1, true);
    s.m.noteOn (40, 2, 100);
    s.m.release (40, 2, 0);
    EXPECT_EQ (s.stack(), (std::vector<int> { 40 }));
    EXPECT_FALSE (s.releasing());
    s.m.setHold (2, 1, false);
    EXPECT_TRUE (s.stack().empty());
    EXPECT_TRUE (s.releasing());

    Mono t;
    t.m.setHold (0, 2, true); // sostenuto on channel 0 before the note
    // The hold on channel 0 also reaches this note on channel 6.
    t.m.noteOn (45, 6, 100);
    t.m.release (45, 6, 0);
    EXPECT_FALSE (t.releasing());
    t.m.setHold (6, 2, false); // lifting another channel's pedal keeps it
    EXPECT_FALSE (t.releasing());
    t.m.setHold (0, 2, false);
    EXPECT_TRUE (t.releasing());
}

TEST (MonoSynthTest, BendAndControllersFollowTheTopNotesChannel)
{
    Mono s;
    s.m.noteOn (50, 4, 100);
    s.m.pitchBend (5, 0);
    EXPECT_FLOAT_EQ (s.m.voice.pitchFactor, 1.0f);
    // 48 x 2048 / 8192 = 12 semitones, an octave, doubles the factor.
    s.m.pitchBend (4, 8192 + 2048); // +12 semitones at 48
    EXPECT_NEAR (s.m.voice.pitchFactor, 2.0f, 1e-4f);
    // Channel 0 acts on a top note of another channel and adds to that channel's own value: 7 + 3
    // = 10. Channel 9 is neither, so its 50 is ignored.
    s.m.controller (0, 0, 7);
    EXPECT_EQ (s.m.voice.sources[SynthVoice::ccASource], 7);
    s.m.controller (4, 0, 3);
    EXPECT_EQ (s.m.voice.sources[SynthVoice::ccASource], 10);
    s.m.controller (9, 0, 50);
    EXPECT_EQ (s.m.voice.sources[SynthVoice::ccASource], 10);
    // Note 51 is not the one playing, so its pressure of 90 is not taken.
    s.m.polyPressure (4, 51, 90);
    EXPECT_EQ (s.m.voice.sources[SynthVoice::touchSource], 25);
    s.m.channelPressure (4, 90);
    EXPECT_EQ (s.m.voice.sources[SynthVoice::touchSource], 90);
}
