#pragma once

#include <cstdint>

/** The mono send delay at 24 kHz. Its line stores 768 blocks of 16 samples in
    block floating point (8-bit mantissas with one shift per block); the
    repeats pass a low-pass and a low-cut filter and feed back. */
struct BlockDelay
{
    static constexpr int numBlocks = 768;

    int8_t mantissas[numBlocks][16] = {};
    uint8_t shifts[numBlocks] = {};
    int16_t readDistance = 384;
    int16_t writeBlock = 0;
    uint8_t wrapped = 0;
    int16_t quietBlocks = 12288;
    int16_t feedbackGain = 0;
    int32_t lowpass = 0;
    int32_t highpass = 0;
    int feedbackByte = 0, lowCutByte = 0, lowPassByte = 0;

    /** Read distance and filter settings from the mixer's delay bytes and the song tempo. */
    void setPatch (int timeByte, int lowCut, int lowPass, int feedback, int tempoSync, float tempo) noexcept;
    /** The read distance L for these settings (the delay repeats after 768 - L blocks). */
    static int16_t distanceFor (int timeByte, int tempoSync, float tempo) noexcept;
    /** Filters, write position and feedback back to rest; the stored blocks stay. */
    void reset() noexcept;
    /** One 16-sample block: in is the send, out the delayed return. */
    void process (const int16_t (&in)[16], int16_t (&out)[16]) noexcept;
};
