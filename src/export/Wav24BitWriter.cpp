#include "export/Wav24BitWriter.h"

#include <cstring>
#include <vector>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
constexpr int numChannels = 2;
constexpr int bytesPerFrame = numChannels * 3;

/** The 24-bit value of a sample. Limiting to -1..1 before scaling gives the
    framework's result also at the limits: its -2^31 for -1 and below and the
    -(2^31 - 1) here have the same top 24 bits. */
int32_t toSample24 (float sample) noexcept
{
    const double limited = juce::jlimit (-1.0, 1.0, (double) sample);
    return juce::roundToInt (limited * 2147483647.0) >> 8;
}

#if defined(__SSE2__)
/** toSample24 of two samples: jlimit's two comparisons (a NaN passes both
    and stays), the same product, and the rounding's sum with 1.5 x 2^52,
    whose low 32 bits are the rounded value. */
__m128i toSamples24 (__m128d x) noexcept
{
    const __m128d lower = _mm_set1_pd (-1.0), upper = _mm_set1_pd (1.0);
    const __m128d below = _mm_cmplt_pd (x, lower);
    x = _mm_or_pd (_mm_and_pd (below, lower), _mm_andnot_pd (below, x));
    const __m128d above = _mm_cmplt_pd (upper, x);
    x = _mm_or_pd (_mm_and_pd (above, upper), _mm_andnot_pd (above, x));
    const __m128d rounded = _mm_add_pd (_mm_mul_pd (x, _mm_set1_pd (2147483647.0)), _mm_set1_pd (6755399441055744.0));
    return _mm_srai_epi32 (_mm_shuffle_epi32 (_mm_castpd_si128 (rounded), _MM_SHUFFLE (3, 1, 2, 0)), 8);
}

/** toSample24 of four samples. */
void toSamples24 (const float* in, int32_t* out) noexcept
{
    const __m128 x = _mm_loadu_ps (in);
    const __m128i low = toSamples24 (_mm_cvtps_pd (x)), high = toSamples24 (_mm_cvtps_pd (_mm_movehl_ps (x, x)));
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (out), _mm_unpacklo_epi64 (low, high));
}
#endif

struct HeaderBytes
{
    void tag (const char* name)
    {
        for (int i = 0; i < 4; ++i)
            bytes.add ((uint8_t) name[i]);
    }

    void u16 (uint32_t v)
    {
        bytes.add ((uint8_t) v);
        bytes.add ((uint8_t) (v >> 8));
    }

    void u32 (uint32_t v)
    {
        u16 (v & 0xFFFF);
        u16 (v >> 16);
    }

    juce::Array<uint8_t> bytes;
};
} // namespace

Wav24BitWriter::Wav24BitWriter (juce::OutputStream& o, double rate, juce::int64 expectedFrames)
    : out (o), sampleRate (rate), block ((size_t) framesPerBlock * bytesPerFrame + 1)
{
    ok = writeHeader (expectedFrames);
}

bool Wav24BitWriter::writeHeader (juce::int64 numFrames)
{
    const auto dataBytes = (juce::uint64) numFrames * bytesPerFrame;
    // The RIFF size below counts the header's 96 bytes after its own field.
    if (numFrames < 0 || dataBytes > 0xFFFFFFFFull - 96)
        return false;
    headerFrames = numFrames;

    HeaderBytes h;
    h.tag ("RIFF");
    h.u32 ((uint32_t) (96 + dataBytes));
    h.tag ("WAVE");
    h.tag ("JUNK");
    h.u32 (52);
    for (int i = 0; i < 52; ++i)
        h.bytes.add (0);
    h.tag ("fmt ");
    h.u32 (16);
    h.u16 (1);   // PCM
    h.u16 (numChannels);
    h.u32 ((uint32_t) sampleRate);
    h.u32 ((uint32_t) (bytesPerFrame * sampleRate));
    h.u16 (bytesPerFrame);
    h.u16 (24);
    h.tag ("data");
    h.u32 ((uint32_t) dataBytes);
    return out.write (h.bytes.getRawDataPointer(), (size_t) h.bytes.size());
}

bool Wav24BitWriter::add (const float* left, const float* right, int count)
{
    while (ok && count > 0)
    {
        const int now = std::min (count, framesPerBlock - buffered);
        uint8_t* p = block.data() + (size_t) buffered * bytesPerFrame;
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= now; i += 4)
        {
            int32_t l[4], r[4];
            toSamples24 (left + i, l);
            toSamples24 (right + i, r);
            for (int j = 0; j < 4; ++j, p += bytesPerFrame)
            {
                std::memcpy (p, &l[j], 4);
                std::memcpy (p + 3, &r[j], 4);
            }
        }
#endif
        for (; i < now; ++i, p += bytesPerFrame)
        {
            const auto l = juce::ByteOrder::swapIfBigEndian ((uint32_t) toSample24 (left[i]));
            const auto r = juce::ByteOrder::swapIfBigEndian ((uint32_t) toSample24 (right[i]));
            std::memcpy (p, &l, 4);
            std::memcpy (p + 3, &r, 4);
        }
        buffered += now;
        frames += now;
        left += now;
        right += now;
        count -= now;
        if (buffered == framesPerBlock)
            ok = flushBlock();
    }
    return ok;
}

bool Wav24BitWriter::flushBlock()
{
    const bool written = buffered == 0 || out.write (block.data(), (size_t) buffered * bytesPerFrame);
    buffered = 0;
    return written;
}

bool Wav24BitWriter::finish()
{
    ok = ok && flushBlock();
    if (ok && frames != headerFrames)
    {
        const auto end = out.getPosition();
        ok = out.setPosition (0) && writeHeader (frames) && out.setPosition (end);
    }
    return ok;
}

bool Wav24BitWriter::write (juce::OutputStream& out, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    if (audio.getNumChannels() != numChannels)
        return false;
    const int numFrames = audio.getNumSamples();
    if ((juce::uint64) numFrames * bytesPerFrame > 0xFFFFFFFFull - 96)
        return false;
    Wav24BitWriter writer (out, sampleRate, numFrames);
    return writer.add (audio.getReadPointer (0), audio.getReadPointer (1), numFrames) && writer.finish();
}
