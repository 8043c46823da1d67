/*
 * Plays a six-voice synth part through its note and controller calls and checks which voice takes
 * a note, when it lets go, and what bend, controllers and pressure do to it. Each test builds a
 * Poly, which wraps an EngineTestRig and finds voices by note and channel, since the index a note
 * lands on is the part's choice. Calls change voice state at once, so many checks need no rendered
 * block; those on the declicker and the sound do. The last test drives two parts identically,
 * renders them in different ways and demands output equal to the bit.
 */
#include "audio/engine/PolySynth.h"

#include "support/EngineTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
struct Poly
{
    // p refers into the heap object that rig owns, so rig must stay declared before p: members are
    // initialised in declaration order.
    std::unique_ptr<EngineTestRig> rig = std::make_unique<EngineTestRig>();
    PolySynth<6>& p = rig->poly;

    // Gives the lowest matching index, or -1. Inactive voices are passed over, so a note whose
    // voice has ended counts as gone. Check the result before indexing voices with it.
    int voiceOf (int note, int channel) const
    {
        for (int i = 0; i < 6; ++i)
            if (p.note[i] == note && p.channel[i] == channel && p.voices[i].isActive())
                return i;
        return -1;
    }

    bool releasing (int voice) const { return p.voices[voice].vca1.stage == EnvelopeWithGate::release; }

    void block()
    {
        rig->noise.generate();
        p.process();
    }
};
} // namespace

TEST (PolySynthTest, SeventhNoteStealsTheOldestVoiceAndFadesItsLastBlock)
{
    Poly s;
    for (int i = 0; i < 6; ++i)
    {
        s.p.attack (60 + i, 1, 100);
        s.block();
    }
    EXPECT_EQ (s.p.activeVoices(), 6);
    const int first = s.voiceOf (60, 1);
    ASSERT_GE (first, 0);
    s.p.attack (70, 1, 100);
    EXPECT_EQ (s.voiceOf (70, 1), first);
    EXPECT_EQ (s.voiceOf (60, 1), -1);
    // The steal arms the fade at once, and one processed block uses it up, hence true before
    // block() and false after it.
    EXPECT_TRUE (s.p.declicker.active);
    s.block();
    EXPECT_FALSE (s.p.declicker.active);
    s.p.attack (71, 1, 100);
    EXPECT_EQ (s.voiceOf (61, 1), -1); // then the second oldest
}

TEST (PolySynthTest, SameNoteRetriggersOnItsChannelAndDoublesDetunedOnAnother)
{
    Poly s;
    s.p.attack (64, 1, 100);
    const int v = s.voiceOf (64, 1);
    s.block();
    // The same note on the same channel goes back to voice v although five others are free; only
    // another channel takes a second voice.
    s.p.attack (64, 1, 90);
    EXPECT_EQ (s.voiceOf (64, 1), v);
    EXPECT_EQ (s.p.activeVoices(), 1);
    const float plain = s.p.voices[v].frequency;
    s.p.attack (64, 2, 90);
    EXPECT_EQ (s.p.activeVoices(), 2);
    const int doubled = s.voiceOf (64, 2);
    ASSERT_GE (doubled, 0);
    EXPECT_NE (doubled, v);
    EXPECT_NE (s.p.voices[doubled].frequency, plain);
    // The doubled note must differ in pitch yet stay within 0.97 percent of the plain one, about
    // 17 cents either way.
    EXPECT_NEAR (s.p.voices[doubled].frequency / plain, 1.0f, 0.0097f);
}

TEST (PolySynthTest, AgesAreRenumberedAndTheOldestVoiceIsStillStolenFirst)
{
    Poly s;
    for (int i = 0; i < 6; ++i)
        s.p.attack (40 + i, 1, 100);
    // Keep retriggering the five younger notes until the counter wraps.
    for (int n = 0; n < 32766 / 5 + 2; ++n)
        for (int i = 1; i < 6; ++i)
            s.p.attack (40 + i, 1, 100);
    // Six first notes plus 6555 rounds of 5 retriggers make 32781 attacks, more than 32767. A
    // reset that lost the order of the voices would pass these two limits but fail the steal
    // below.
    EXPECT_LT (s.p.ageCounter, 32767);
    EXPECT_LT (s.p.ageCounter, 100); // renumbered once, counting on from 7
    // Looked up before the next attack, because the steal takes note 40 off this voice.
    const int oldest = s.voiceOf (40, 1);
    s.p.attack (90, 1, 100);
    EXPECT_EQ (s.voiceOf (90, 1), oldest);
}

TEST (PolySynthTest, HoldPedalsKeepNotesUntilLifted)
{
    struct Step
    {
        enum Kind
        {
            on,
            off,
            pedal
        } kind;
        int note;
        int channel;
        // Pedal steps use bit and down and ignore note; on and off steps do the reverse. In the
        // cases below bit 1 is sustain and bit 2 sostenuto.
        uint8_t bit;
        bool down;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        bool releasingAfterNoteOff;
    };
    const Case cases[] = {
        { "sustain on the note's channel",
          { { Step::pedal, 0, 3, 1, true }, { Step::on, 60, 3, 0, false }, { Step::off, 60, 3, 0, false } },
          false },
        { "sustain on channel 0",
          { { Step::pedal, 0, 0, 1, true }, { Step::on, 60, 3, 0, false }, { Step::off, 60, 3, 0, false } },
          false },
        { "sostenuto down before the note",
          { { Step::pedal, 0, 3, 2, true }, { Step::on, 60, 3, 0, false }, { Step::off, 60, 3, 0, false } },
          false },
        { "sostenuto down after the note",
          { { Step::on, 60, 3, 0, false }, { Step::pedal, 0, 3, 2, true }, { Step::off, 60, 3, 0, false } },
          true },
        { "sustain on another channel",
          { { Step::pedal, 0, 4, 1, true }, { Step::on, 60, 3, 0, false }, { Step::off, 60, 3, 0, false } },
          true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Poly s;
        for (const auto& st : c.steps)
        {
            if (st.kind == Step::on)
                s.p.attack (st.note, st.channel, 100);
            else if (st.kind == Step::off)
                s.p.release (st.note, st.channel, 0);
            else
                s.p.setHold (st.channel, st.bit, st.down);
        }
        // No block has run, so the voice is still active whether or not the note-off took effect;
        // only the envelope stage tells a held note from a released one.
        const int v = s.voiceOf (60, 3);
        ASSERT_GE (v, 0);
        EXPECT_EQ (s.releasing (v), c.releasingAfterNoteOff);
        // Lifting every pedal releases whatever was held.
        for (int ch : { 0, 3, 4 })
            for (uint8_t bit : { (uint8_t) 1, (uint8_t) 2 })
                s.p.setHold (ch, bit, false);
        EXPECT_TRUE (s.releasing (v));
    }
}

TEST (PolySynthTest, ChannelZeroBendAddsToAChannelsOwnBend)
{
    Poly s;
    // 8192 is the centre, so 4096 above it is half of the upper range: 24 of 48 semitones, two
    // octaves, a factor of 4.
    s.p.pitchBend (3, 8192 + 4096); // +24 semitones on a 48-semitone channel
    s.p.attack (60, 3, 100);
    const int v = s.voiceOf (60, 3);
    EXPECT_NEAR (s.p.voices[v].pitchFactor, 4.0f, 1e-4f);
    s.p.pitchBend (0, 16383); // almost +2 semitones on channel 0
    // Adding semitones means multiplying factors. 16383 lies 8191 above the centre, so this bend
    // is 2 * 8191 / 8192 semitones, just short of 2.
    EXPECT_NEAR (s.p.voices[v].pitchFactor, 4.0f * ChannelMIDIStates::bendFactor (2, 16383), 1e-3f);
    EXPECT_NEAR (ChannelMIDIStates::bendFactor (2, 16383), std::pow (2.0f, (2.0f - 2.0f / 8192.0f) / 12.0f), 1e-4f);
}

TEST (PolySynthTest, ControllersAndPressureReachTheVoicesOfTheirChannel)
{
    Poly s;
    s.p.attack (60, 2, 100);
    s.p.attack (62, 5, 100);
    const int a = s.voiceOf (60, 2), b = s.voiceOf (62, 5);
    s.p.voicecc (0, 1, 10);
    EXPECT_EQ (s.p.voices[a].sources[SynthVoice::ccBSource], 10);
    // Channel 0's value is added to the channel's own: voice a goes to 10 + 20 = 30, while b on
    // channel 5 keeps 10.
    s.p.voicecc (2, 1, 20);
    EXPECT_EQ (s.p.voices[a].sources[SynthVoice::ccBSource], 30);
    EXPECT_EQ (s.p.voices[b].sources[SynthVoice::ccBSource], 10);
    s.p.aftertouch (5, 255, 77);
    EXPECT_EQ (s.p.voices[b].sources[SynthVoice::touchSource], 77);
    EXPECT_EQ (s.p.voices[a].sources[SynthVoice::touchSource], 25); // velocity >> 2 from its note-on
    // A note number has to match, unlike 255 above, which reaches the channel's voice whatever its
    // note. Nothing plays 61 on channel 2, so voice a keeps 25.
    s.p.aftertouch (2, 61, 99);
    EXPECT_EQ (s.p.voices[a].sources[SynthVoice::touchSource], 25);
}

TEST (PolySynthTest, VoicesRenderedSideBySideSumToTheirBlocksVoiceByVoice)
{
    // The part renders its voices' filters side by side; the reference is
    // each voice processed in turn, the first overwriting the part's block.
    struct Case
    {
        const char* name;
        int filterMode;
        int sustain;
        int osc2Mix;
    };
    const Case cases[] = { { "low-pass, plucked", 0, 0, 62 },
                           { "low-pass, held and loud", 0, 255, 255 },
                           { "high-pass", 1, 120, 200 },
                           { "no filter", 2, 120, 200 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Poly together, alone;
        for (Poly* s : { &together, &alone })
        {
            s->rig->synthPatch[SynthParam::filterMode] = (uint8_t) c.filterMode;
            s->rig->synthPatch[SynthParam::ampEnvSustain] = (uint8_t) c.sustain;
            s->rig->synthPatch[SynthParam::osc2Mix] = (uint8_t) c.osc2Mix;
            s->rig->applyPatches();
        }
        for (int b = 0; b < 400; ++b)
        {
            for (Poly* s : { &together, &alone })
            {
                if (b % 23 == 0)
                    s->p.attack (48 + (b * 7) % 36, 1 + b % 3, 40 + b % 80); // the seventh steals
                if (b % 31 == 0)
                    s->p.release (48 + (b * 5) % 36, 1 + b % 3, 64);
                if (b == 150)
                    s->p.pitchBend (0, 12000);
                // Each rig has its own generator, so both must advance once per block to go on
                // feeding the two parts the same noise.
                s->rig->noise.generate();
            }
            together.p.process();
            bool first = true;
            for (auto& v : alone.p.voices)
            {
                if (! v.isActive())
                    continue;
                v.process (first);
                first = false;
            }
            // With no active voice nothing has overwritten the block, and the previous one would
            // still be in it.
            if (first)
                std::memset (alone.p.output, 0, sizeof (alone.p.output));
            // The fade belongs to the part, so it is applied once, after the sum is complete.
            alone.p.declicker.declick (alone.p.output);
            ASSERT_EQ (std::memcmp (together.p.output, alone.p.output, sizeof (alone.p.output)), 0) << "block " << b;
            ASSERT_EQ (together.p.activeVoices(), alone.p.activeVoices()) << "block " << b;
        }
    }
}
