/*
 * Plays one voice from a stack of held notes, the newest on top. Note events edit the stack and
 * start or release the voice, while controllers, pressure and bend are stored per channel and
 * passed on when they concern the top note. Before a new attack the old sound is rendered once
 * more and given to the declicker, which then works on each finished block. A block is made either
 * by process() or by beginProcess() followed by endProcess(), which share the sounding and
 * rendered flags.
 */
#include "audio/engine/MonoSynth.h"

#include <cstring>

void MonoSynth::init (SynthScratch* scratch, const int16_t* noiseRow0, SampleRequestQueue* queue) noexcept
{
    declicker.buffer = declickBuffer;
    voice.init (scratch, ring, &envelopes, noiseRow0, output, queue);
    clear();
}

void MonoSynth::clear() noexcept
{
    voice.clear();
    count = 0;
    states.reset();
    declicker.empty();
}

// Must run before the attack that replaces the sound. It uses output as scratch space, which the
// next block overwrites.
void MonoSynth::captureTail() noexcept
{
    if (! voice.isActive())
        return;
    voice.process (true);
    declicker.capture (output);
}

// Closes the gap in all three arrays so that an index keeps meaning one note, oldest first.
// Removing entry 1 of 4 moves entries 2 and 3 down and leaves count at 3. Needs i below count.
void MonoSynth::removeEntry (int i) noexcept
{
    for (int j = i; j + 1 < count; ++j)
    {
        notes[j] = notes[j + 1];
        channels[j] = channels[j + 1];
        flags[j] = flags[j + 1];
    }
    --count;
}

void MonoSynth::noteOn (int n, int c, int v) noexcept
{
    captureTail();
    // A full stack gives up its oldest note, so the writes at index count stay inside the arrays.
    if (count == stackSize)
        removeEntry (0);
    channels[count] = (uint8_t) c;
    notes[count] = (uint8_t) n;
    lastVelocity = (uint8_t) v;
    states.setVoiceBendAndCCs (voice, c);
    voice.attack (n, v, false);
    flags[count] = states.sostenutoMaskAtNoteOn (c);
    ++count;
}

void MonoSynth::release (int n, int c, int v) noexcept
{
    for (int i = 0; i < count;)
    {
        if (notes[i] != n || channels[i] != c)
        {
            ++i;
            continue;
        }
        // A note held by a pedal stays on the stack with bit 0 set, which marks its key as up;
        // releaseHold() looks for that mark later.
        if (states.holds (c, flags[i]))
        {
            flags[i] |= 1;
            return;
        }
        const bool wasTop = i == count - 1;
        removeEntry (i);
        // A note below the top goes without touching the voice. Index i now holds the following
        // entry, and the same note may be stacked again higher up.
        if (! wasTop)
            continue;
        if (count > 0)
        {
            // The note beneath takes over with the velocity of the latest note-on, since
            // velocities are not kept per entry.
            captureTail();
            voice.attack (notes[count - 1], lastVelocity, false);
        }
        else
        {
            voice.release (v);
        }
        return;
    }
}

void MonoSynth::releaseHold (int c) noexcept
{
    if (states.sustainDown (0))
        return;
    for (int i = 0; i < count;)
    {
        // Goes when its key is up, its channel is concerned (channel 0 concerns them all) and no
        // other pedal holds it.
        const bool candidate =
            (flags[i] & 1) != 0 && (c == 0 || channels[i] == c) && ! states.holds (channels[i], flags[i]);
        if (! candidate)
        {
            ++i;
            continue;
        }
        const bool wasTop = i == count - 1;
        removeEntry (i);
        if (wasTop)
            voice.release (0);
    }
}

void MonoSynth::setHold (int c, uint8_t bit, bool down) noexcept
{
    if (down)
        states.hold[c] |= bit;
    else
    {
        // Cleared first, because releaseHold() asks the states what is still held.
        states.hold[c] &= (uint8_t) ~bit;
        releaseHold (c);
    }
}

void MonoSynth::controller (int c, int k, int v) noexcept
{
    // Stored even with no note held, so that a later noteOn() can hand it to the voice.
    states.controllers[k][c] = (uint8_t) v;
    if (count == 0)
        return;
    const int t = channels[count - 1];
    // Channel 0's value is added to that of the top note's channel, but not to itself when the top
    // note is on channel 0. Two seven-bit values reach 254 at most, which still fits the byte.
    if (c != 0 && c == t)
        voice.setSource (SynthVoice::ccASource + k, (uint8_t) (v + states.controllers[k][0]));
    else if (c == 0)
        voice.setSource (SynthVoice::ccASource + k, (uint8_t) (t == 0 ? v : v + states.controllers[k][t]));
}

void MonoSynth::channelPressure (int c, int v) noexcept
{
    states.pressure[c] = (uint8_t) v;
    if (count > 0 && channels[count - 1] == c)
        voice.setSource (SynthVoice::touchSource, (uint8_t) v);
}

void MonoSynth::polyPressure (int c, int n, int v) noexcept
{
    states.pressure[c] = (uint8_t) v;
    if (count > 0 && channels[count - 1] == c && notes[count - 1] == n)
        voice.setSource (SynthVoice::touchSource, (uint8_t) v);
}

void MonoSynth::pitchBend (int c, int value) noexcept
{
    states.bend[c] = (int16_t) value;
    if (count == 0)
        return;
    const int t = channels[count - 1];
    // Channel 0's bend affects the top note whatever its channel, so the factor is worked out for
    // the note's channel, not for c.
    if (c == 0 || c == t)
        voice.setPitchFactor (states.pitchFactor (t));
}

void MonoSynth::process() noexcept
{
    if (voice.isActive())
        voice.process (true);
    else
        std::memset (output, 0, sizeof (output));
    declicker.declick (output);
}

bool MonoSynth::beginProcess() noexcept
{
    SynthVoice* v = soundingVoice();
    return sourceRendered (v != nullptr && v->renderSource());
}

SynthVoice* MonoSynth::soundingVoice() noexcept
{
    // Remembered for endProcess(), so this has to be called in each block, before
    // sourceRendered().
    sounding = voice.isActive();
    return sounding ? &voice : nullptr;
}

bool MonoSynth::sourceRendered (bool voiceRendered) noexcept
{
    rendered = voiceRendered;
    // Filter mode 0 alone needs the engine's low-pass; mode 1 is filtered in endProcess().
    return rendered && voice.patchFilterMode() == 0;
}

void MonoSynth::endProcess (const int16_t* lowPassBlock) noexcept
{
    if (! sounding)
        std::memset (output, 0, sizeof (output));
    else if (rendered)
    {
        const int mode = voice.patchFilterMode();
        // lowPassBlock is read in this mode, so it may be null only when sourceRendered() returned
        // false.
        if (mode == 0)
            std::memcpy (output, lowPassBlock, sizeof (output));
        else if (mode == 1)
            voice.filter.processHP (voice.mix, output);
        voice.finishBlock();
    }
    declicker.declick (output);
}
