/*
 * Plays a sample from chunks of up to 2048 frames that are asked for through a queue and arrive in
 * nextChunk. process() interpolates 32 outputs from the current chunk, moves to the next when it
 * runs out, shapes the result and then requests the chunk after that. position is in 1/32768 frame
 * relative to the current chunk, and requestPending keeps one request from being made twice. Until
 * a chunk arrives the output is silence.
 */
#include "audio/engine/SamplePlayer.h"

#include "audio/engine/EngineMath.h"

#include <cmath>
#include <cstring>

void SamplePlayer::reset() noexcept
{
    nextChunk = currentChunk = nullptr;
    nextLength = currentLength = 0;
    nextStartFrame = currentStartFrame = 0;
    position = 0;
    info = nullptr;
    loopEnd = 0;
    rate = 8192.0f;
    shaperState = 0;
    requestPending = 0;
    waitCountdown = 0;
    waitingForRoom = 0;
    looping = loopEndClamped = 0;
    lastFrame = 0;
}

uint16_t SamplePlayer::chunkLengthAt (int32_t f) const noexcept
{
    // When 2049 to 2431 frames remain to the loop end, a full chunk would leave a last piece of
    // under 384. Taking 1024 splits them better: 2400 becomes 1024 + 1376. Out of range, the
    // unsigned difference fails the test.
    if (loopEnd != 0 && (uint32_t) (loopEnd - f - 2049) < 383u)
        return 1024;
    const int32_t rest = info != nullptr ? info->length - f : 0;
    if (rest <= 0)
        return 0;
    return (uint16_t) (rest < 2048 ? rest : 2048);
}

void SamplePlayer::request (int32_t startFrame) noexcept
{
    nextStartFrame = startFrame;
    // The start and length are set before the push, so they are in place once the queue holds this
    // player.
    nextLength = chunkLengthAt (startFrame);
    // The chunk in hand no longer answers this request.
    nextChunk = nullptr;
    requestPending = 1;
    waitCountdown = 30;
    // If the queue is full, process() tries the push again at the start of each block.
    waitingForRoom = (queue != nullptr && queue->push (this)) ? 0 : 1;
}

void SamplePlayer::startSample (const stSampleSet* set, uint8_t note, uint8_t velocity, float frequency,
                                int8_t noteOffset) noexcept
{
    reset();
    if (set == nullptr || set->samples == nullptr)
        return;
    int slot = set->slotFor (note, velocity);
    if (slot < 0 || slot >= stSampleSet::numSlots)
        return;
    // The offset only picks another slot; the playback rate still comes from the unshifted
    // frequency. If the shifted note has no slot, the first choice stays.
    if (set->samples[slot].pitch > 0.0f && noteOffset != 0)
    {
        const int shifted = EngineMath::clampValue (note + noteOffset, 0, 127);
        const int again = set->slotFor (shifted, velocity);
        if (again >= 0)
            slot = again;
        if (slot >= stSampleSet::numSlots)
            return;
    }
    const stSampleInfo& s = set->samples[slot];
    // A pitch read as NaN (or one that makes the rate NaN) has no speed to
    // play at: such a sample stays silent.
    const float r = s.pitch < 0.0f ? -8192.0f / s.pitch : 8192.0f * frequency / s.pitch;
    if (s.length <= 0 || std::isnan (r))
        return;
    info = &s;
    loopEnd = s.loopEnd;
    if (loopEnd > s.length)
    {
        loopEnd = s.length;
        loopEndClamped = 1;
    }
    // A loop the player cannot follow (end before start, or outside the data)
    // plays the sample once instead of reading outside it.
    if (loopEnd < 0 || (loopEnd != 0 && (s.loopStart < 0 || s.loopStart >= loopEnd)))
    {
        loopEnd = 0;
        loopEndClamped = 0;
    }
    looping = loopEnd != 0 ? 1 : 0;
    globalSampleId = set->sampleIdOffset + slot;
    // info and loopEnd must be set by now, because request() works out the chunk length from them.
    request (0);
    rate = r;
}

void SamplePlayer::restart() noexcept
{
    if (info == nullptr || info->length <= 0)
        return;
    // A one-shot that fits in one chunk never moves nextStartFrame off 0, so while it is still
    // playing it restarts from the chunk in hand without a new request.
    if (nextStartFrame != 0 || currentChunk == nullptr)
    {
        currentChunk = nullptr;
        currentLength = 0;
        requestPending = 0;
        request (0);
    }
    position = 0;
    currentStartFrame = 0;
}

void SamplePlayer::process (float speedFactor, const int16_t (*rows)[32], int16_t* out) noexcept
{
    if (waitingForRoom != 0 && queue != nullptr && queue->push (this))
        waitingForRoom = 0;

    const float sp = speedFactor * rate;
    // Clamping comes before the cast, since converting an out-of-range float to an integer is
    // undefined. The top speed is just under 8 frames per sample.
    speed = (uint16_t) (sp <= 0.0f ? 0.0f : (sp >= 65535.0f ? 65535.0f : sp));

    if (currentChunk == nullptr)
    {
        if (nextChunk == nullptr)
        {
            std::memset (out, 0, 32 * sizeof (int16_t));
            if (waitCountdown > 0)
                --waitCountdown;
            return;
        }
        currentChunk = nextChunk;
        currentLength = nextLength;
        currentStartFrame = nextStartFrame;
        // A fresh start has no earlier speed to glide from.
        previousSpeed = speed;
        requestPending = 0;
    }

    const int32_t sampleLength = info != nullptr ? info->length : 0;
    const int32_t loopStart = info != nullptr ? info->loopStart : 0;
    auto spanOf = [&] (bool& holdsLoopEnd, bool& holdsSampleEnd)
    {
        // D counts the frames from the chunk's start to the loop end, or to the sample end without
        // a loop; the usable span is the smaller of D and the chunk's length.
        const int32_t D = (looping ? loopEnd : sampleLength) - currentStartFrame;
        const bool holds = D <= currentLength;
        holdsLoopEnd = holds && looping;
        holdsSampleEnd = holds && ! looping;
        return D < currentLength ? D : (int32_t) currentLength;
    };

    bool holdsLoopEnd = false, holdsSampleEnd = false;
    const int32_t o = spanOf (holdsLoopEnd, holdsSampleEnd);
    // Interpolation needs frame i + 1, so the last usable frame has no right neighbour here and is
    // left for the changeover.
    int64_t limit = (int64_t) (o - 1) * 32768;
    const int16_t* S = currentChunk;
    int32_t e = position;
    int32_t u = previousSpeed * 4;
    // 32 steps of an eighth of the difference bring u from 4 x the old speed to 4 x the new one:
    // from 8192 to 9216, l is 128 and u goes from 32768 to 36864.
    const int32_t l = ((int32_t) speed - (int32_t) previousSpeed) >> 3;
    int32_t t = lastFrame;
    bool changed = false;
    bool starved = false;

    for (int k = 0; k < 32; ++k)
    {
        if (e >= limit)
        {
            // A block changes chunk at most once; if it runs out again, the rest is silent.
            if (changed || o < 1)
            {
                std::memset (out + k, 0, (size_t) (32 - k) * sizeof (int16_t));
                break;
            }
            if (holdsSampleEnd)
            {
                std::memset (out + k, 0, (size_t) (32 - k) * sizeof (int16_t));
                lastFrame = 0;
                currentChunk = nextChunk = nullptr;
                waitCountdown = 0;
                return;
            }
            // The old chunk's last frame is kept to bridge the seam. With o = 2048 and e half a
            // frame past frame 2047, e becomes -16384 and the output lies midway between t and the
            // new S[0].
            t = S[o - 1];
            const int32_t oldLength = currentLength;
            currentChunk = nextChunk;
            currentStartFrame = nextStartFrame;
            if (holdsLoopEnd)
            {
                e -= o * 32768;
                // When one chunk holds the whole loop, nextChunk is still that same chunk, and
                // adding d jumps back to the loop start inside it.
                const int32_t d = loopStart - currentStartFrame;
                if (d < 2048)
                    e += d * 32768;
            }
            else
            {
                e -= oldLength * 32768;
            }
            currentLength = nextLength;
            requestPending = 0;
            changed = true;
            if (currentChunk == nullptr)
            {
                std::memset (out + k, 0, (size_t) (32 - k) * sizeof (int16_t));
                // position already points into the late chunk, so playback resumes there once it
                // arrives.
                starved = true;
                break;
            }
            S = currentChunk;
            limit = (int64_t) (currentLength - 1) * 32768;
            if (e >= limit)
            {
                std::memset (out + k, 0, (size_t) (32 - k) * sizeof (int16_t));
                break;
            }
        }
        if (e < 0)
        {
            out[k] = (int16_t) (t + (((S[0] - t) * (e & 32767)) >> 15));
        }
        else
        {
            const int32_t i = e >> 15;
            out[k] = (int16_t) (S[i] + (((S[i + 1] - S[i]) * (e & 32767)) >> 15));
            t = S[i];
        }
        u += l;
        e += u;
    }

    position = e;
    previousSpeed = speed;
    lastFrame = (int16_t) t;
    shape (rows, out);

    // A late chunk still has its request outstanding, so asking again here would replace it with
    // another.
    if (starved || currentChunk == nullptr || requestPending != 0)
        return;
    bool holdsLoopEnd2 = false, holdsSampleEnd2 = false;
    spanOf (holdsLoopEnd2, holdsSampleEnd2);
    // Nothing follows the sample's end; the flag merely stops later blocks from asking.
    if (holdsSampleEnd2)
        requestPending = 1;
    else if (holdsLoopEnd2)
    {
        // A chunk that starts at or before the loop start already holds the loop and needs no
        // request.
        if (currentStartFrame > loopStart)
            request (loopStart);
    }
    else
        request (currentStartFrame + currentLength);
}

void SamplePlayer::shape (const int16_t (*rows)[32], int16_t* out) noexcept
{
    using EngineMath::m32;
    const int16_t* r0 = rows[0];
    const int16_t* r1 = rows[1];
    const int16_t* r2 = rows[2];
    int64_t A = (int64_t) shaperState * 32768;
    for (int k = 0; k < 32; ++k)
    {
        const int32_t b = out[k];
        // The clamp to 28 signed bits lets 16 x c fit in 32 bits.
        const int32_t c =
            (int32_t) EngineMath::clampValue<int64_t> ((int64_t) b * (r0[k] + 4096), -(1 << 27), (1 << 27) - 1);
        const int32_t X = 16 * c;
        // c >> 27 is 0 or -1, so the exclusive or gives the magnitude of X without the overflow
        // that negating -2^31 would cause.
        const int64_t sat = ((int64_t) X - m32 (X ^ (c >> 27), X)) >> 15;
        // Row 1 blends from the dry sample at 0 to nearly the fully saturated one at 32767.
        int64_t E = (sat - b) * r1[k] + (int64_t) b * 32768;
        E = E + (int64_t) r2[k] * (EngineMath::mag (b) - (E >> 17)) - A;
        out[k] = E >= (1LL << 30) ? 32767 : (int16_t) ((E >> 15) < -32768 ? -32768 : (E >> 15));
        // A slowly follows the output's mean, by 1/2048 a sample, and is subtracted above, which
        // removes any constant offset the shaping adds.
        A += E >> 11;
    }
    shaperState = (int16_t) ((A + 16384) >> 15);
}
