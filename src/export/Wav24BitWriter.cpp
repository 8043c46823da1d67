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

/** toSample24 of a 32-bit sample v at full scale 2^31, as the float
    (float) v / 2^31. */
int32_t toSample24 (int32_t v) noexcept
{
    return toSample24 ((float) v * (1.0f / 2147483648.0f));
}

#if defined(__SSE2__)
/** toSample24 of two samples: jlimit's two comparisons (a NaN passes both
    and stays), the same product, and the rounding's sum with 1.5 x 2^52,
    whose low 32 bits are the rounded value. maxpd (a, b) is a > b ? a : b and
    minpd (a, b) is a < b ? a : b, b whenever one is a NaN: with the limit
    first they are jlimit's comparisons exactly. */
__m128i toSamples24 (__m128d x) noexcept
{
    x = _mm_min_pd (_mm_set1_pd (1.0), _mm_max_pd (_mm_set1_pd (-1.0), x));
    const __m128d rounded = _mm_add_pd (_mm_mul_pd (x, _mm_set1_pd (2147483647.0)), _mm_set1_pd (6755399441055744.0));
    return _mm_srai_epi32 (_mm_shuffle_epi32 (_mm_castpd_si128 (rounded), _MM_SHUFFLE (3, 1, 2, 0)), 8);
}

/** toSample24 of four samples. */
__m128i toSamples24 (const float* in) noexcept
{
    const __m128 x = _mm_loadu_ps (in);
    const __m128i low = toSamples24 (_mm_cvtps_pd (x)), high = toSamples24 (_mm_cvtps_pd (_mm_movehl_ps (x, x)));
    return _mm_unpacklo_epi64 (low, high);
}

/** toSample24 of four 32-bit samples at full scale 2^31, from the integers
    alone. The float of v is the integer f = (float) v (exact below 2^24,
    rounded above), and f / 2^31 limits to itself. Its product with 2^31 - 1
    is f - f / 2^31 exactly, f - 1/2 - m / 2^24 for f = 2^30 + 128 m. Above
    2^30 the product is rounded to a multiple of 2^-22: to f - 1/2 itself
    for m up to 2 (m = 2 a tie that goes to the even value), whose rounding
    to an integer is then a tie that goes to the even f, and below f - 1/2
    for larger m, which rounds to f - 1. Below -2^30 it is f or f + 1 the
    same way, and f within 2^30. f is a multiple of 128 above 2^30 in size,
    so the cut to the top 24 bits takes f + 1 to what f gives, and f - 1 to
    one less exactly when f is a multiple of 256: (f - (f > 2^30 + 256)) >> 8
    in every case. f = 2^31, beyond a 32-bit integer, comes back from the
    conversion as -2^31 and is turned into the largest value by the
    complement. */
__m128i toSamples24 (__m128i v) noexcept
{
    const __m128 f = _mm_cvtepi32_ps (v);
    __m128i w = _mm_cvttps_epi32 (f);
    w = _mm_srai_epi32 (_mm_add_epi32 (w, _mm_cmpgt_epi32 (w, _mm_set1_epi32 ((1 << 30) + 256))), 8);
    return _mm_xor_si128 (w, _mm_castps_si128 (_mm_cmpge_ps (f, _mm_set1_ps (2147483648.0f))));
}

    #if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && ! defined(__AVX2__)
        #define LUMO2_WAV_AVX2 1
        #include <immintrin.h>

/** The processor runs AVX2 code; asked once. */
bool hasAvx2() noexcept
{
    static const bool has = __builtin_cpu_supports ("avx2");
    return has;
}

/** The integer toSamples24 of eight samples. */
__attribute__ ((target ("avx2"))) __m256i toSamples24Avx2 (__m256i v) noexcept
{
    const __m256 f = _mm256_cvtepi32_ps (v);
    __m256i w = _mm256_cvttps_epi32 (f);
    w = _mm256_srai_epi32 (_mm256_add_epi32 (w, _mm256_cmpgt_epi32 (w, _mm256_set1_epi32 ((1 << 30) + 256))), 8);
    return _mm256_xor_si256 (w, _mm256_castps_si256 (_mm256_cmp_ps (f, _mm256_set1_ps (2147483648.0f), _CMP_GE_OQ)));
}

/** The frames of interleaved 32-bit samples packed eight at a time, as many
    as fill whole groups of eight; returns their count. Each 128-bit lane's
    two frames have their twelve bytes shuffled to the bottom and go out in
    one 16-byte store, so four bytes to spare follow the last. */
__attribute__ ((target ("avx2"))) int packFramesAvx2 (uint8_t* p, const int32_t* in, int count) noexcept
{
    const __m256i bottomBytes = _mm256_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5,
                                                  6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int i = 0;
    for (; i + 8 <= count; i += 8, p += 8 * bytesPerFrame)
        for (int half = 0; half < 2; ++half)
        {
            const auto* v = reinterpret_cast<const __m256i*> (in + 2 * i + 8 * half);
            const __m256i packed = _mm256_shuffle_epi8 (toSamples24Avx2 (_mm256_loadu_si256 (v)), bottomBytes);
            uint8_t* q = p + 4 * bytesPerFrame * half;
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (q), _mm256_castsi256_si128 (packed));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (q + 2 * bytesPerFrame), _mm256_extracti128_si256 (packed, 1));
        }
    return i;
}
    #else
        #define LUMO2_WAV_AVX2 0
    #endif

/** Two frames, each a 64-bit lane of (left, right) words, as their six bytes
    at the bottom of the lane: the left's low three bytes, then the right's
    four moved down over the left's top byte. */
__m128i packFrames (__m128i pairs) noexcept
{
    const __m128i left = _mm_and_si128 (pairs, _mm_set1_epi64x (0xFFFFFF));
    const __m128i right =
        _mm_and_si128 (_mm_srli_epi64 (pairs, 8), _mm_set1_epi64x ((long long) 0xFFFFFFFFFF000000ull));
    return _mm_or_si128 (left, right);
}

/** Stores two packed frames as twelve bytes; eight bytes go at each frame, so
    two to spare follow. */
void storeFrames (uint8_t* p, __m128i packed) noexcept
{
    _mm_storel_epi64 (reinterpret_cast<__m128i*> (p), packed);
    _mm_storel_epi64 (reinterpret_cast<__m128i*> (p + bytesPerFrame), _mm_unpackhi_epi64 (packed, packed));
}
#endif

/** A frame's six bytes, each sample as a little-endian word whose top byte
    the next one overwrites: one byte to spare. */
void storeFrame (uint8_t* p, int32_t left, int32_t right) noexcept
{
    const auto l = juce::ByteOrder::swapIfBigEndian ((uint32_t) left);
    const auto r = juce::ByteOrder::swapIfBigEndian ((uint32_t) right);
    std::memcpy (p, &l, 4);
    std::memcpy (p + 3, &r, 4);
}

/** Little-endian fields written one after another. */
struct HeaderBytes
{
    void tag (const char* name)
    {
        std::memcpy (p, name, 4);
        p += 4;
    }

    void u16 (uint32_t v)
    {
        *p++ = (uint8_t) v;
        *p++ = (uint8_t) (v >> 8);
    }

    void u32 (uint32_t v)
    {
        u16 (v & 0xFFFF);
        u16 (v >> 16);
    }

    uint8_t* p;
};

// The first write's frames fill it exactly, and later writes stay on whole pages.
static_assert ((Wav24BitWriter::firstWriteBytes - Wav24BitWriter::headerBytes) % bytesPerFrame == 0);
static_assert (Wav24BitWriter::firstWriteBytes % 4096 == 0 &&
               Wav24BitWriter::framesPerBlock * bytesPerFrame % 4096 == 0);
} // namespace

Wav24BitWriter::Wav24BitWriter (juce::OutputStream& o, double rate, juce::int64 expectedFrames)
    : out (o), sampleRate (rate), block ((size_t) std::max (firstWriteBytes, framesPerBlock * bytesPerFrame) + 4)
{
    ok = makeHeader (expectedFrames, block.data());
    buffered = headerBytes;
}

bool Wav24BitWriter::makeHeader (juce::int64 numFrames, uint8_t* dest)
{
    const auto dataBytes = (juce::uint64) numFrames * bytesPerFrame;
    // The RIFF size below counts the header's bytes after its own field.
    if (numFrames < 0 || dataBytes > 0xFFFFFFFFull - (headerBytes - 8))
        return false;
    headerFrames = numFrames;

    HeaderBytes h { dest };
    h.tag ("RIFF");
    h.u32 ((uint32_t) (headerBytes - 8 + dataBytes));
    h.tag ("WAVE");
    h.tag ("JUNK");
    h.u32 (52);
    std::memset (h.p, 0, 52);
    h.p += 52;
    h.tag ("fmt ");
    h.u32 (16);
    h.u16 (1); // PCM
    h.u16 (numChannels);
    h.u32 ((uint32_t) sampleRate);
    h.u32 ((uint32_t) (bytesPerFrame * sampleRate));
    h.u16 (bytesPerFrame);
    h.u16 (24);
    h.tag ("data");
    h.u32 ((uint32_t) dataBytes);
    jassert (h.p == dest + headerBytes);
    return true;
}

template <typename Pack>
bool Wav24BitWriter::addWith (int count, Pack&& pack)
{
    for (int done = 0; ok && done < count;)
    {
        const int now = std::min (count - done, (blockEnd - buffered) / bytesPerFrame);
        pack (block.data() + buffered, done, now);
        buffered += now * bytesPerFrame;
        frames += now;
        done += now;
        if (buffered == blockEnd)
            ok = flushBlock();
    }
    return ok;
}

bool Wav24BitWriter::add (const float* left, const float* right, int count)
{
    return addWith (count,
                    [left, right] (uint8_t* p, int first, int now)
                    {
                        const float* l = left + first;
                        const float* r = right + first;
                        int i = 0;
#if defined(__SSE2__)
                        for (; i + 4 <= now; i += 4, p += 4 * bytesPerFrame)
                        {
                            const __m128i lw = toSamples24 (l + i), rw = toSamples24 (r + i);
                            storeFrames (p, packFrames (_mm_unpacklo_epi32 (lw, rw)));
                            storeFrames (p + 2 * bytesPerFrame, packFrames (_mm_unpackhi_epi32 (lw, rw)));
                        }
#endif
                        packReference (l + i, r + i, now - i, p);
                    });
}

bool Wav24BitWriter::addFrames (const int32_t* interleaved, int count)
{
    return addWith (count,
                    [interleaved] (uint8_t* p, int first, int now)
                    {
                        const int32_t* in = interleaved + 2 * first;
                        int i = 0;
#if LUMO2_WAV_AVX2
                        if (hasAvx2())
                        {
                            i = packFramesAvx2 (p, in, now);
                            p += i * bytesPerFrame;
                        }
#endif
#if defined(__SSE2__)
                        for (; i + 4 <= now; i += 4, p += 4 * bytesPerFrame)
                        {
                            const auto* v = reinterpret_cast<const __m128i*> (in + 2 * i);
                            storeFrames (p, packFrames (toSamples24 (_mm_loadu_si128 (v))));
                            storeFrames (p + 2 * bytesPerFrame, packFrames (toSamples24 (_mm_loadu_si128 (v + 1))));
                        }
#endif
                        packFramesReference (in + 2 * i, now - i, p);
                    });
}

void Wav24BitWriter::packReference (const float* left, const float* right, int count, uint8_t* bytes) noexcept
{
    for (int i = 0; i < count; ++i, bytes += bytesPerFrame)
        storeFrame (bytes, toSample24 (left[i]), toSample24 (right[i]));
}

void Wav24BitWriter::packFramesReference (const int32_t* interleaved, int count, uint8_t* bytes) noexcept
{
    for (int i = 0; i < count; ++i, bytes += bytesPerFrame)
        storeFrame (bytes, toSample24 (interleaved[2 * i]), toSample24 (interleaved[2 * i + 1]));
}

bool Wav24BitWriter::flushBlock()
{
    const bool written = buffered == 0 || out.write (block.data(), (size_t) buffered);
    buffered = 0;
    blockEnd = framesPerBlock * bytesPerFrame;
    flushed = true;
    return written;
}

bool Wav24BitWriter::finish()
{
    if (ok && frames != headerFrames && ! flushed)
    {
        // The header has not gone out yet: it is corrected where it waits.
        ok = makeHeader (frames, block.data());
    }
    ok = ok && flushBlock();
    if (ok && frames != headerFrames)
    {
        uint8_t header[headerBytes];
        const auto end = out.getPosition();
        ok = makeHeader (frames, header) && out.setPosition (0) && out.write (header, headerBytes) &&
             out.setPosition (end);
    }
    return ok;
}

bool Wav24BitWriter::write (juce::OutputStream& out, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    if (audio.getNumChannels() != numChannels)
        return false;
    const int numFrames = audio.getNumSamples();
    if ((juce::uint64) numFrames * bytesPerFrame > 0xFFFFFFFFull - (headerBytes - 8))
        return false;
    Wav24BitWriter writer (out, sampleRate, numFrames);
    return writer.add (audio.getReadPointer (0), audio.getReadPointer (1), numFrames) && writer.finish();
}
