// Hashes of rendered output that the engine's optimisations must keep: the
// four-part song at two request sizes, and streams of random MIDI on mutated
// synth patches, with long silences between notes so that voices sit at level
// zero, ring out and are attacked again.

#include "support/EnginePresetTrees.h"

#include "audio/engine/AudioEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
/** FNV-1a over the bytes of each rendered block. */
struct Hash
{
    // The 64-bit FNV offset basis. The multiplication wraps modulo 2^64, and the result depends on
    // byte order across calls, so blocks must be added in the order they were rendered.
    uint64_t value = 14695981039346656037ull;
    void add (const void* data, size_t size)
    {
        const auto* b = static_cast<const uint8_t*> (data);
        for (size_t i = 0; i < size; ++i)
            value = (value ^ b[i]) * 1099511628211ull;
    }
};

void post (EngineAudioSource& s, int part, uint8_t status, uint8_t d0, uint8_t d1)
{
    const uint8_t m[3] = { status, d0, d1 };
    s.postMidiMessage (part, m, 3);
}

/** The song of the offline-render benchmark, requested `request` frames at a time. */
uint64_t songHash (int seconds, int request)
{
    using namespace EnginePresetTrees;
    auto s = std::make_unique<EngineAudioSource>();
    for (int part = 0; part < 3; ++part)
        s->readPatchValueTree (part, synthPreset (EnginePatchDefaults::defaultLeadPatch), {});
    s->readPatchValueTree (3, kitPreset (EnginePatchDefaults::defaultKitPatch), {});
    s->readPatchValueTree (4, mixPreset (EnginePatchDefaults::defaultMixerParams), {});
    s->prepareToPlay (request, 48000.0);
    juce::AudioBuffer<float> buffer (2, request);
    Hash h;
    // 3000 frames are a sixteenth of a second at 48000 Hz, hence 16 steps per second. A bar of 32
    // steps lasts two seconds.
    constexpr int stepFrames = 3000;
    for (int step = 0; step < seconds * 16; ++step)
    {
        const int inBar = step % 32;
        // In each run of eight steps, step 0 plays note 36, step 4 plays 38 and the other six play
        // 42.
        post (*s, 3, 0x99, (uint8_t) (inBar % 8 == 0 ? 36 : (inBar % 8 == 4 ? 38 : 42)), 110);
        if (step % 4 == 0)
        {
            // Adding 11 modulo 12 steps back by one, so the note started four steps ago is
            // released first. At step 8 this sends off 37 and on 38.
            post (*s, 2, 0x80, (uint8_t) (36 + (step / 4 + 11) % 12), 0);
            post (*s, 2, 0x90, (uint8_t) (36 + (step / 4) % 12), 100);
        }
        if (inBar == 0)
            for (int v = 0; v < 4; ++v)
            {
                // The root rises by a semitone per bar and returns to 48 after five. In the second
                // bar it is 49, so the offs are 48, 52, 56 and 60, the chord of the first bar.
                const int root = 48 + (step / 32) % 5;
                post (*s, 1, 0x80, (uint8_t) (root - 1 + v * 4), 0);
                post (*s, 1, 0x90, (uint8_t) (root + v * 4), 90);
            }
        if (step % 2 == 0)
        {
            post (*s, 0, 0x80, (uint8_t) (72 + (step / 2 + 7) % 8), 0);
            post (*s, 0, 0x90, (uint8_t) (72 + (step / 2) % 8), 100);
        }
        for (int done = 0; done < stepFrames; done += request)
        {
            // The last request of a step is cut short so that the next events follow exactly 3000
            // frames. With 512 that is five full requests and one of 440; with 37 it is 81 and one
            // of 3.
            const int n = std::min (request, stepFrames - done);
            s->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, n));
            for (int c = 0; c < 2; ++c)
                h.add (buffer.getReadPointer (c), (size_t) n * sizeof (float));
        }
    }
    return h.value;
}

// A xorshift generator, used so that a seed gives the same stream on every platform. The state
// must not be zero, since zero maps to itself. Each draw moves the state on, so adding, removing
// or reordering a draw changes everything after it and with it the expected hashes.
struct Random
{
    uint64_t state;
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (uint32_t) (state >> 16);
    }
    // Gives 0 to n - 1; n must be positive.
    int below (int n) { return (int) (next() % (uint32_t) n); }
};

/** Random notes, controllers, bends, pressure and pedals on the three synth
        parts, whose patches are the lead patch with some bytes replaced (for
        seed 3 every byte, the level and the modes kept where they sound), and
        a patch change on the way. */
uint64_t randomStreamHash (uint64_t seed, int blocks)
{
    // Adding 1 keeps seed 0 from starting in the zero state.
    Random r { seed * 0x9E3779B97F4A7C15ull + 1 };
    auto engine = std::make_unique<AudioEngine>();
    SynthPatch patches[3];
    KitPatch kit = EnginePatchDefaults::defaultKitPatch;
    MixerPatch mixer = EnginePatchDefaults::defaultMixerParams;
    auto mutate = [&] (SynthPatch& p)
    {
        p = EnginePatchDefaults::defaultLeadPatch;
        const int changes = seed == 3 ? 128 : r.below (24);
        // Since C++17 the right side of an assignment is evaluated first, so the value is drawn
        // before the position. Positions may repeat, so fewer bytes than the drawn count can end
        // up changed.
        for (int i = 0; i < changes; ++i)
            p.bytes[seed == 3 ? i : r.below (128)] = (uint8_t) r.below (256);
        // Done after the loop, because a random byte may have landed on any of these three. A mode
        // byte of 200, for example, becomes synth mode 2.
        p[SynthParam::outputLevel] = EnginePatchDefaults::defaultLeadPatch[SynthParam::outputLevel];
        p[SynthParam::filterMode] %= 2; // other modes leave the part's output alone
        p[SynthParam::synthMode] %= 6;
    };
    struct Played
    {
        uint8_t note = 0, channel = 0;
    };
    Played played[3][8] = {}; // recent notes, which note-offs pick from
    for (int p = 0; p < 3; ++p)
    {
        mutate (patches[p]);
        engine->setSynthPatch (p, &patches[p], nullptr);
    }
    engine->setDrumPatch (&kit, nullptr);
    engine->setMixPatch (&mixer);
    Hash h;
    for (int b = 0; b < blocks; ++b)
    {
        // Bursts of events, then every note released and a second of nothing.
        const bool busy = (b / 500) % 3 != 2;
        // Each cycle of 1500 blocks has 1000 busy ones and 500 without events. The && skips the
        // draw in the quiet stretch, so the random stream does not advance there.
        if (busy && r.below (12) == 0)
        {
            const int part = r.below (3);
            int channel = r.below (3);
            // Out of 20 kinds, nine are note-ons, six are note-offs, and one each is a controller,
            // bend, channel pressure, key pressure or zero-velocity note-on.
            const int kind = r.below (20);
            uint8_t data[2] = { (uint8_t) (24 + r.below (84)), (uint8_t) r.below (128) };
            uint8_t status = 0;
            if (kind < 9)
                status = 0x90;
            else if (kind < 15)
                status = 0x80;
            if (kind < 15 || kind == 19)
            {
                Played& slot = played[part][r.below (8)];
                if (kind < 9)
                    slot = { data[0], (uint8_t) channel };
                else
                {
                    // A release reuses the note and channel of a remembered note-on, since a
                    // random pair would seldom match a sounding voice. An unused slot gives note 0
                    // on channel 0.
                    data[0] = slot.note;
                    channel = slot.channel;
                }
            }
            else if (kind == 15)
            {
                status = 0xB0;
                const uint8_t controllers[] = { 1, 2, 4, 11, 64, 66, 71, 74 };
                data[0] = controllers[r.below (8)];
            }
            else if (kind == 16)
                status = 0xE0;
            else if (kind == 17)
                status = 0xD0;
            else if (kind == 18)
                status = 0xA0;
            else
            {
                status = 0x90;
                data[1] = 0; // a note-off as a zero-velocity note-on
            }
            engine->parse1Message (part, (uint8_t) (status | channel), data, 2);
        }
        // Block 1000 of each cycle is the first quiet one. Both pedals go up on all three channels
        // before the note-offs, because a held pedal would keep released notes sounding through
        // the silence.
        if (b % 1500 == 1000)
            for (int part = 0; part < 3; ++part)
            {
                for (int c = 0; c < 3; ++c)
                    for (uint8_t pedal : { 64, 66 })
                    {
                        const uint8_t up[2] = { pedal, 0 };
                        engine->parse1Message (part, (uint8_t) (0xB0 | c), up, 2);
                    }
                for (const Played& n : played[part])
                {
                    const uint8_t off[2] = { n.note, 0 };
                    engine->parse1Message (part, (uint8_t) (0x80 | n.channel), off, 2);
                }
            }
        // With 24000 blocks this is block 12000, the start of a busy stretch, so the new patch is
        // soon played.
        if (b == blocks / 2)
        {
            const int part = r.below (3);
            mutate (patches[part]);
            engine->setSynthPatch (part, &patches[part], nullptr);
        }
        // Every fourth run of 3000 blocks is mono, first blocks 9000 to 11999. Only the first 32
        // output values are hashed then, not the whole mix buffer.
        const bool stereo = (b / 3000) % 4 != 3;
        engine->renderBlock (stereo);
        h.add (engine->output(), stereo ? sizeof (engine->mainMix) : 32 * sizeof (int32_t));
    }
    return h.value;
}
} // namespace

TEST (EngineGoldenRenderTest, SongAtTwoRequestSizesKeepsItsBytes)
{
    struct Case
    {
        int request;
        uint64_t expected;
    };
    // The two hashes differ even for equal audio, because each request adds its left frames and
    // then its right ones, so the request size changes the byte order.
    for (const Case& c : { Case { 512, 0x9cd1291eb39ae3dfull }, Case { 37, 0x36c368eeea569b9bull } })
        EXPECT_EQ (songHash (20, c.request), c.expected) << "request " << c.request;
}

TEST (EngineGoldenRenderTest, RandomStreamsOnMutatedPatchesKeepTheirBytes)
{
    const uint64_t expected[] = { 0x2562f9e8b8d4682full, 0xf48bcbad45863befull, 0x03a60dd332cc1b5bull,
                                  0x4cb1ecbec4c634d6ull, 0xa569b4c4b13dba6aull, 0x1a3cbd351b8951e6ull };
    // The seed also indexes the expected hashes, so the loop bound must match the array's length.
    for (uint64_t seed = 0; seed < 6; ++seed)
        EXPECT_EQ (randomStreamHash (seed, 24000), expected[seed]) << "seed " << seed;
}
