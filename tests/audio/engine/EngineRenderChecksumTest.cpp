// Pins the engine's output bytes. Seeded generators pick kit and mixer bytes
// and a stream of notes, releases, controllers, resets and mixer changes on
// all four parts, rendered in stereo and mono, with long quiet stretches so
// that every tail and effect dies out and starts again; a hash of each render
// is compared with the one recorded. A change that is meant to keep the
// sound (a faster path) must keep every one of them.
#include "audio/engine/AudioEngine.h"
#include "audio/engine/EnginePatchDefaults.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace
{
uint64_t renderHash (uint32_t seed, int blocks)
{
    std::mt19937 rng (seed);
    auto byte = [&] { return (uint8_t) (rng() & 0xFF); };
    auto engine = std::make_unique<AudioEngine>();
    SynthPatch synth[3] = { EnginePatchDefaults::defaultLeadPatch, EnginePatchDefaults::defaultLeadPatch,
                            EnginePatchDefaults::defaultLeadPatch };
    KitPatch kit = EnginePatchDefaults::defaultKitPatch;
    MixerPatch mixer = EnginePatchDefaults::defaultMixerParams;
    const int kitChance = (int) (rng() % 60), mixChance = (int) (rng() % 60);
    for (size_t i = 0; i < sizeof (KitPatch) - 2 * KitPatch::numSlots; ++i) // not the notes and priorities
        if ((int) (rng() % 100) < kitChance)
            kit.bytes()[i] = byte();
    for (size_t i = 0; i < sizeof (MixerPatch); ++i)
        if ((int) (rng() % 100) < mixChance)
            mixer.bytes[i] = byte();
    if (seed % 3 == 0)
        for (int i = 0; i < KitPatch::numSlots; ++i)
            kit.midiNotes[i] = (uint8_t) (30 + i);
    for (int p = 0; p < 3; ++p)
        engine->setSynthPatch (p, &synth[p], nullptr);
    engine->setDrumPatch (&kit, nullptr);
    engine->setMixPatch (&mixer);
    uint64_t h = 1469598103934665603ull; // FNV-1a over the output bytes
    const int density = 1 + (int) (rng() % 30);
    for (int b = 0; b < blocks; ++b)
    {
        // Busy stretches, then long quiet ones in which tails, reverb and delay die out.
        const bool busy = (b % 6000) < 1500;
        if (busy && (int) (rng() % 100) < density)
        {
            const uint32_t r = rng();
            const int kind = (int) (r % 16);
            uint8_t d[2] = { (uint8_t) ((r >> 8) & 0x7F), (uint8_t) ((r >> 16) & 0x7F) };
            if (kind < 9)
            {
                d[0] = kit.midiNotes[(r >> 8) % KitPatch::numSlots] & 0x7F;
                engine->parse1Message (3, (uint8_t) (0x90 | ((r >> 24) % 3 == 0 ? 9 : 0)), d, 2);
            }
            else if (kind < 11)
            {
                d[0] = kit.midiNotes[(r >> 8) % KitPatch::numSlots] & 0x7F;
                engine->parse1Message (3, 0x89, d, 2);
            }
            else if (kind < 13)
                engine->parse1Message ((int) ((r >> 24) % 3), 0x90, d, 2);
            else if (kind < 14)
                engine->parse1Message ((int) ((r >> 24) % 3), 0x80, d, 2);
            else if (kind < 15)
            {
                const uint8_t ccs[] = { 91, 92, 2, 1, 74, 64 };
                d[0] = ccs[(r >> 8) % 6];
                engine->parse1Message ((int) ((r >> 24) % 4), 0xB0, d, 2);
            }
            else if ((r >> 8) % 40 == 0)
            {
                d[0] = 123;
                engine->parse1Message ((int) ((r >> 24) % 4), 0xB0, d, 2);
            }
            else if ((r >> 8) % 40 == 1)
            {
                mixer.bytes[(r >> 16) % sizeof (MixerPatch)] = byte();
                engine->setMixPatch (&mixer);
            }
            else if ((r >> 8) % 40 == 2)
                engine->silenceAll();
        }
        const bool stereo = (seed & 1) != 0 || (b / 700) % 3 != 0;
        engine->renderBlock (stereo);
        const auto* bytes = reinterpret_cast<const uint8_t*> (engine->output());
        for (int i = 0; i < (stereo ? 256 : 128); ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
    }
    return h;
}
} // namespace

TEST (EngineRenderChecksumTest, SeededRendersKeepTheirBytes)
{
    struct Case
    {
        uint32_t seed;
        uint64_t hash;
    };
    const Case cases[] = {
        { 1, 0x8c749cd449c34ad5ull }, { 2, 0x61d1032093257a2dull }, { 3, 0x77dd0eb0e4fc4d4bull },
        { 4, 0xefb872e5c86083dbull }, { 5, 0x1cee765914afa4aaull }, { 6, 0xf15f0c9ac08550b5ull },
    };
    for (const auto& c : cases)
        EXPECT_EQ (renderHash (c.seed, 8000), c.hash) << "seed " << c.seed;
}
