/*
 * Renders the same random kit on two copies, one with the scalar loops and one with the AVX2
 * loops, and compares them after every block. Each round draws a new kit patch, applies it to both
 * copies and then plays 400 blocks of random hits and shakes. KitCopy selects the loops for its
 * own rendering, and sameVoices compares the state that carries over into the next block.
 */
#include "audio/engine/EngineParameterTables.h"
#include "audio/engine/KitPatch.h"
#include "support/EngineTestRig.h"
#include "support/KernelComparison.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

// The synthesised drums', cymbals' and shaker's AVX2 loops (phases, wave
// shapes, grit and rattle, table reads, output scaling, grains) against the
// scalar loops beside them: two kits on the same random voice patches, every
// byte within its row and its ends drawn often, and the same random playing,
// one rendering on each copy, must leave the same blocks and voice states.

using KernelComparison::drawBlock;
using KernelComparison::sameBits;

namespace
{
struct KitCopy
{
    std::unique_ptr<EngineTestRig> rig = std::make_unique<EngineTestRig>();
    bool avx2 = false;

    void block()
    {
        // The choice holds for as long as this object lives, so it has to be made before the rig's
        // block begins and last until the kit has rendered.
        KernelComparison::ScopedChoice choice (avx2);
        rig->beginBlock();
        rig->kit.render();
    }
};

// Compares the phases, amplitudes, counters and filter states as well as the sound, so that a
// drift is caught before it reaches the mix. A failure names the kind of voice and, for drums and
// cymbals, its index.
testing::AssertionResult sameVoices (const DrumKit& a, const DrumKit& b)
{
    for (int i = 0; i < KitPatch::numDrums; ++i)
    {
        const DrumVoice &x = a.drums[i], &y = b.drums[i];
        if (x.carrierPhase != y.carrierPhase || x.modulatorPhase != y.modulatorPhase || x.amplitude != y.amplitude ||
            x.pitchIncrement != y.pitchIncrement || x.snapCounter != y.snapCounter || x.flamCount != y.flamCount)
            return testing::AssertionFailure() << "drum " << i << " state";
    }
    for (int i = 0; i < KitPatch::numCymbals; ++i)
    {
        const CymbalVoice &x = a.cymbals[i], &y = b.cymbals[i];
        if (x.tablePhase != y.tablePhase || x.amplitude != y.amplitude || x.filterState != y.filterState ||
            x.highpass1 != y.highpass1 || x.highpass2 != y.highpass2 || x.filterCoefficient != y.filterCoefficient)
            return testing::AssertionFailure() << "cymbal " << i << " state";
    }
    if (a.shaker.previousLevel != b.shaker.previousLevel || a.shaker.energy != b.shaker.energy)
        return testing::AssertionFailure() << "shaker state";
    return sameBits (a.shakerOutput, b.shakerOutput, 32) << " (shaker output)";
}
} // namespace

TEST (DrumVoiceKernelTest, DrumCymbalAndShakerLoopsMatchTheirScalarForms)
{
    if (! EngineMath::avx2Supported)
        GTEST_SKIP() << KernelComparison::withoutAvx2;
    KernelComparison::forEachSeededRound (
        8,
        [] (std::mt19937& r)
        {
            // Only the drum, cymbal and shaker bytes are replaced; the notes stay those of the
            // default kit, so every slot can still be hit by its usual note.
            KitPatch kit = EnginePatchDefaults::defaultKitPatch;
            for (auto& d : kit.drums)
                drawBlock (r, drum_voice_parameters, d.bytes);
            for (auto& c : kit.cymbals)
                drawBlock (r, cymbal_voice_parameters, c.bytes);
            drawBlock (r, shaker_voice_parameters, kit.shaker.bytes);
            KitCopy copies[2];
            for (int c = 0; c < 2; ++c)
            {
                // Copy 0 runs the scalar loops and copy 1 the AVX2 ones.
                copies[c].avx2 = c == 1;
                copies[c].rig->kitPatch = kit;
                copies[c].rig->applyPatches();
            }
            for (int block = 0; block < 400; ++block)
            {
                SCOPED_TRACE ("block " + std::to_string (block));
                // All random values of a block are drawn before the loop over the copies. Drawing
                // inside it would advance the generator between them and give each copy different
                // playing.
                const bool hit = r() % 12 == 0, shake = r() % 16 == 0;
                const int slot = (int) (r() % (KitPatch::shakerSlot + 1));
                // About a third of the hits use an extreme, 1 or 127, and the others fall anywhere
                // from 1 to 127; velocity 0 is never drawn.
                const int velocity = r() % 3 == 0 ? (r() % 2 == 0 ? 1 : 127) : 1 + (int) (r() % 127);
                const int shakeValue = (int) (r() % 128);
                for (auto& c : copies)
                {
                    if (hit)
                        c.rig->kit.noteOn (0, kit.midiNotes[slot], velocity);
                    if (shake)
                        c.rig->kit.shake (shakeValue, 0);
                    c.block();
                }
                // Checked in each block, so the trace names the first block that differs rather
                // than a later one that inherited the difference.
                ASSERT_TRUE (sameBits (&copies[0].rig->mainMix[0][0], &copies[1].rig->mainMix[0][0], 64)) << " (mix)";
                ASSERT_TRUE (sameVoices (copies[0].rig->kit, copies[1].rig->kit));
            }
        });
}
