/*
 * Runs the delay line one block at a time: process() reads a stored block, filters it into the
 * return, then encodes the send plus the fed-back return at writeBlock. setPatch() only replaces
 * the settings process() reads, so it can be called between blocks without clearing the line. The
 * quiet counter governs the feedback gain, and the wrapped flag tells whether a stored block may
 * be heard yet.
 */
#include "audio/engine/BlockDelay.h"

#include "audio/engine/EngineMath.h"

#include <cmath>

int16_t BlockDelay::distanceFor (int timeByte, int tempoSync, float tempo) noexcept
{
    int64_t L;
    if (tempoSync != 0)
    {
        const double blocks = tempo > 0.0f ? (double) tempoSync * 24000.0 / ((double) tempo * 0.2) : 1.0e9;
        // blocks holds a count of samples here; adding 8 and shifting by 4 rounds it to 16-sample
        // blocks. Tempo 120 with tempoSync 1 gives 1000 samples, so d = 63 and L = 705.
        int64_t d = ((int64_t) std::fmin (blocks, 1.0e9) + 8) >> 4;
        if (d <= 0)
            d = 1;
        L = numBlocks - d;
    }
    else
    {
        L = 728 - ((timeByte * 1460 + 1460) >> 8);
    }
    // timeByte 127 gives 728 - 730 = -2; the floor of 1 keeps the ring index from going negative
    // and is the longest delay, 767 blocks.
    return (int16_t) (L < 2 ? 1 : L);
}

void BlockDelay::setPatch (int timeByte, int lowCut, int lowPass, int feedback, int tempoSync, float tempo) noexcept
{
    readDistance = distanceFor (timeByte, tempoSync, tempo);
    lowCutByte = lowCut;
    lowPassByte = lowPass;
    feedbackByte = feedback;
}

void BlockDelay::reset() noexcept
{
    lowpass = highpass = 0;
    writeBlock = 0;
    feedbackGain = 0;
    wrapped = 0;
    quietBlocks = 12288;
}

void BlockDelay::process (const int16_t (&in)[16], int16_t (&out)[16]) noexcept
{
    // Once the line has been quiet for longer than the read distance, the gain sinks by about
    // 1/4096 per block until it is under 8192, half of unity. A block peaking above 32 restores it
    // on the next call.
    if (quietBlocks > readDistance)
    {
        if (feedbackGain >= 8192)
            feedbackGain = (int16_t) (feedbackGain - (feedbackGain >> 12));
    }
    else
    {
        feedbackGain = (int16_t) (feedbackByte * 120);
    }

    const int R = (writeBlock + readDistance) % numBlocks;
    // Before the first wrap only blocks below writeBlock were written since reset(), so the others
    // are muted instead of replaying leftovers.
    if (wrapped != 0 || R < writeBlock)
    {
        const int p = lowPassByte, p2 = lowCutByte;
        const int64_t cL = ((p * p) >> 1) - ((p * p) >> 4) + 255;
        const int64_t cH = ((p2 * p2) >> 1) + 2;
        // The filters in locals, the block's scale hoisted, the outputs kept
        // as (diff + 8192) >> 14 and saturated together: from diff = 2^29 - 8192
        // up that is 2^15 or more, which saturates to 32767 as well.
        const int8_t* mantissa = mantissas[R];
        const int64_t scale = (int64_t) 16384 << shifts[R];
        int32_t lp = lowpass, hp = highpass;
        int32_t shifted[16];
        for (int k = 0; k < 16; ++k)
        {
            const int64_t x = mantissa[k] * scale;
            // The state settles at half of x, so a stored 16384 returns as about 8192. Even
            // feedbackByte 255 (gain 30600, or 1.87) then loops at roughly 0.93 before the low
            // cut.
            lp += (int32_t) (((x - 2 * (int64_t) lp) * cL) >> 16);
            const int64_t diff = (int64_t) lp - hp;
            hp += (int32_t) ((diff * cH) >> 16);
            shifted[k] = (int32_t) ((diff + 8192) >> 14);
        }
        lowpass = lp;
        highpass = hp;
        saturateReturn (shifted, out);
        lowpass -= 1;
        highpass -= 1;
    }
    else
    {
        for (auto& o : out)
            o = 0;
    }

    const int32_t m = encodeBlock (in, out, feedbackGain, mantissas[writeBlock], shifts[writeBlock]);

    // The cap of 769 lies above the largest distance, 767, so the quiet branch can be reached with
    // every setting.
    quietBlocks = m > 32 ? 0 : (int16_t) (quietBlocks < 769 ? quietBlocks + 1 : 769);
    if (++writeBlock > numBlocks - 1)
    {
        writeBlock = 0;
        wrapped = 1;
    }
}

void BlockDelay::saturateReturnReference (const int32_t (&shifted)[16], int16_t (&out)[16]) noexcept
{
    for (int k = 0; k < 16; ++k)
        out[k] = EngineMath::saturate16 (shifted[k]);
}

int32_t BlockDelay::encodeBlockReference (const int16_t (&in)[16], const int16_t (&out)[16], int16_t feedbackGain,
                                          int8_t (&mantissas)[16], uint8_t& shiftOut) noexcept
{
    int16_t d[16];
    int32_t m = 0;
    for (int k = 0; k < 16; ++k)
    {
        d[k] = EngineMath::saturate16 (in[k] + (((int64_t) out[k] * feedbackGain * 4) >> 16));
        const int32_t a = EngineMath::mag (d[k]);
        m = a > m ? a : m;
    }
    int b = 0;
    for (int32_t x = m; x > 1; x >>= 1)
        ++b;
    // The shift leaves seven significant bits for the peak. A peak of 1000 has b = 9 and shift 3,
    // and is stored as (1000 + 4) >> 3 = 125; 1023 would round to 128, which the clamp holds at
    // 127.
    const int shift = b > 6 ? b - 6 : 0;
    shiftOut = (uint8_t) shift;
    for (int k = 0; k < 16; ++k)
        mantissas[k] = (int8_t) EngineMath::clampValue<int32_t> ((d[k] + (128 >> (8 - shift))) >> shift, -128, 127);
    return m;
}
