/*
 * Steps an envelope one process() call at a time and checks how long each stage lasts, which level
 * it gives and how far the gate is open. Parameters are built from seven raw bytes, and the
 * envelope keeps a pointer to them, so they have to be set before start() and stay alive while it
 * runs. The later tests fix the level at the two points where velocity changes it, at the start
 * and at the release.
 */
#include "audio/engine/EnvelopeWithGate.h"
#include "audio/engine/EnvelopeParams.h"

#include <gtest/gtest.h>

namespace
{
/** Bytes: attack, velocity-peak, decay, sustain, velocity-sustain, release, velocity-release. */
EnvelopeParams paramsFrom (std::initializer_list<int> bytes)
{
    // Bytes left out of the list stay 0. The list may hold at most seven values, as the loop
    // doesn't check the array's end.
    uint8_t b[7] {};
    int i = 0;
    for (int v : bytes)
        b[i++] = (uint8_t) v;
    EnvelopeParams p;
    p.setFromBytes (b);
    return p;
}

/** Blocks until the stage differs from the current one. */
int blocksInStage (EnvelopeWithGate& e)
{
    // The count includes the call that changes the stage. The limit ends the loop for a stage that
    // waits for a release, such as sustain.
    const int stage = e.stage;
    int n = 0;
    while (e.stage == stage && n < 100000)
    {
        e.process();
        ++n;
    }
    return n;
}
} // namespace

TEST (EnvelopeWithGateTest, StagesLastTheirStepCountsAndShapeTheLevel)
{
    // attack 4 -> 10 blocks, decay 5 -> 23, release 6 -> 28.
    const EnvelopeParams p = paramsFrom ({ 4, 0, 5, 128, 0, 6, 0 });
    EXPECT_EQ (p.attackSteps, 10);
    EXPECT_EQ (p.decaySteps, 23);
    EXPECT_EQ (p.releaseSteps, 28);
    EnvelopeWithGate e;
    e.params = &p;
    e.start (127);
    EXPECT_EQ (e.stage, EnvelopeWithGate::attack);
    EXPECT_EQ (e.gateSteps, 5);

    float out = 0.0f;
    for (int i = 0; i < 5; ++i)
        out = e.process();
    EXPECT_NEAR (out, 0.5f, 1e-4f); // linear rise to peak^2 = 1
    EXPECT_FLOAT_EQ (e.gate, 1.0f); // the gate opens over half the attack
    // With the five calls above this makes nine of the ten attack steps, so the stage may change
    // only on the next call.
    for (int i = 0; i < 4; ++i)
        e.process();
    EXPECT_EQ (e.stage, EnvelopeWithGate::attack);
    e.process();
    EXPECT_EQ (e.stage, EnvelopeWithGate::decay);

    EXPECT_EQ (blocksInStage (e), 23);
    EXPECT_EQ (e.stage, EnvelopeWithGate::sustainStage);
    const float sustain = 128 * 0.003921f;
    EXPECT_NEAR (e.process(), sustain * sustain, 1e-4f);

    e.releaseNote (64);
    EXPECT_EQ (e.stage, EnvelopeWithGate::release);
    // A quarter of the 28 release steps, where the attack used half of its own.
    EXPECT_EQ (e.gateSteps, 7);
    EXPECT_EQ (blocksInStage (e), 28);
    EXPECT_EQ (e.stage, EnvelopeWithGate::idle);
    EXPECT_NEAR (e.level, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ (e.gate, 0.0f);
}

TEST (EnvelopeWithGateTest, AttackZeroStartsInDecayAtPeakWithTheGateOpen)
{
    const EnvelopeParams p = paramsFrom ({ 0, 255, 3, 0, 0, 1, 0 });
    EnvelopeWithGate e;
    e.params = &p;
    e.start (64);
    EXPECT_EQ (e.stage, EnvelopeWithGate::decay);
    // Velocity 64 gives 64 * 0.00784 = 0.502, and with the peak byte at 255 nearly all of the
    // shortfall counts: 1 - 0.9999 * 0.498 = about 0.502.
    const float peak = 1.0f + 255 * 0.003921f * (64 * 0.00784f - 1.0f);
    EXPECT_FLOAT_EQ (e.level, peak);
    EXPECT_FLOAT_EQ (e.gate, 1.0f);
    EXPECT_EQ (e.gateSteps, 0);
}

TEST (EnvelopeWithGateTest, ReleaseVelocityMovesTheReleaseLevel)
{
    struct Case
    {
        int releaseVelocityByte;
        int velocity;
        float expected;
    };
    const float start = 0.5f;
    // The release-velocity byte is signed: -100 is passed as 156. At velocity 100 it lowers 0.5 to
    // about 0.198, and 50 raises it to about 0.737. With 127 and 127 the sum would be about 1.47,
    // so the level stops at 1.
    const Case cases[] = {
        { 0, 100, start },                                                            // unchanged
        { (uint8_t) -100, 100, start + start * (-100 * 0.0077f) * (100 * 0.00784f) }, // lowered in proportion
        { 50, 100, std::min (1.0f, start + 50 * 0.0077f * (100 * 0.00784f) * (100 * 0.00784f)) }, // towards 1
        { 127, 127, 1.0f },
    };
    for (const auto& c : cases)
    {
        const EnvelopeParams p = paramsFrom ({ 0, 0, 1, 255, 0, 4, c.releaseVelocityByte });
        EnvelopeWithGate e;
        e.params = &p;
        e.start (127);
        // Sets level and stage by hand, so the release starts from exactly 0.5 whatever attack and
        // decay would have given.
        e.level = start;
        e.stage = EnvelopeWithGate::sustainStage;
        e.steps = 0;
        e.releaseNote (c.velocity);
        EXPECT_NEAR (e.level, c.expected, 1e-5f) << c.releaseVelocityByte;
    }
}
