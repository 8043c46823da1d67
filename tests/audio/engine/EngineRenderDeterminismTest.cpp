/*
 * Renders one scripted sequence through two separately built rigs and compares the mixes byte for
 * byte. Since each render starts from a new rig, a difference means that the output depends on
 * something besides the script, such as state left by the first run or memory that was not
 * initialised. A final energy sum rules out two silent renders passing as equal.
 */
#include "support/EngineTestRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
/** Renders a fixed sequence (chord, bass line, every kit voice, bends and
        pressure) through a fresh set of parts and returns the mix bytes. */
std::vector<int32_t> renderSequence (int blocks)
{
    auto rig = std::make_unique<EngineTestRig>();
    std::vector<int32_t> bytes;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == 0)
            for (int n : { 60, 64, 67, 71, 74, 77 })
                rig->poly.attack (n, 1 + n % 3, 90);
        if (b % 40 == 0)
            rig->mono.noteOn (36 + (b / 40) % 12, 2, 100);
        // Uses the same b / 40 as the attack 30 blocks earlier: the note begun at block 40 is 37,
        // and block 70 gives 70 / 40 = 1, so 37 again.
        if (b % 40 == 30)
            rig->mono.release (36 + (b / 40) % 12, 2, 64);
        if (b % 25 == 0)
            for (int slot = 0; slot <= KitPatch::shakerSlot; ++slot)
                rig->kit.noteOn (9, rig->kitPatch.midiNotes[slot], 60 + slot * 7);
        if (b == 100)
            rig->poly.pitchBend (0, 12000);
        if (b == 150)
            rig->poly.aftertouch (2, 255, 100);
        if (b == 300)
            for (int n : { 60, 64, 67, 71, 74, 77 })
                rig->poly.release (n, 1 + n % 3, 0);
        rig->renderBlock();
        for (const auto& frame : rig->mainMix)
        {
            bytes.push_back (frame[0]);
            bytes.push_back (frame[1]);
        }
    }
    return bytes;
}
} // namespace

TEST (EngineRenderDeterminismTest, TwoFreshRendersOfOneSequenceGiveTheSameBytes)
{
    const auto a = renderSequence (600);
    const auto b = renderSequence (600);
    ASSERT_EQ (a.size(), b.size());
    EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (int32_t)), 0);
    // Widened to 64 bits before std::abs, because the lowest int32_t has no positive counterpart
    // and the sum would outgrow 32 bits.
    int64_t energy = 0;
    for (auto x : a)
        energy += std::abs ((int64_t) x);
    EXPECT_GT (energy, 0);
}
