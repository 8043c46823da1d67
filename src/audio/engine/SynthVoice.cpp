#include "audio/engine/SynthVoice.h"

#include "audio/engine/EngineMath.h"
#include "audio/engine/SynthVoiceKernels.h"

#include <cmath>
#include <cstring>

#if LUMO2_ENGINE_AVX2
    #include <immintrin.h>
#endif

namespace
{
using namespace SynthParam;
using EngineMath::mag;
using EngineMath::saturate16;
using SynthVoiceKernels::addEcho;
using SynthVoiceKernels::feedBack;
using SynthVoiceKernels::feedBackSilent;

const int8_t multiplierToOffsetTable[11] = { 0, 0, 12, 19, 24, 28, 31, 34, 36, 38, 40 };

int32_t phaseIncrementFor (float hz) noexcept
{
    const double inc = (double) hz * 4294967296.0 / 48000.0;
    if (! (inc < 9.0e18 && inc > -9.0e18))
        return 0;
    return (int32_t) (uint32_t) (uint64_t) (int64_t) inc;
}

int16_t toInt16 (float x) noexcept
{
    return (int16_t) (x >= 32767.0f ? 32767 : (x <= -32768.0f ? -32768 : (int32_t) x));
}

int16_t compensationFor (int32_t damping) noexcept
{
    return (int16_t) (int32_t) (34000000.0f / (float) damping - 1024.0f);
}

/** The first half-block of a note: the mix-back level rises in 16 steps. */
[[gnu::noinline]] int32_t feedBackFadingIn (int16_t* __restrict loop, int16_t* __restrict mix, int32_t fb,
                                            int32_t mixBack) noexcept
{
    const int64_t e = ((int64_t) mixBack * 65536) >> 4;
    int32_t magnitudes = 0;
    for (int j = 0; j < 16; ++j)
    {
        const int32_t Q = loop[j], R = mix[j];
        loop[j] = saturate16 (R + ((Q * fb) >> 16));
        mix[j] = (int16_t) (R + ((((int64_t) Q - 2 * R) * (e * (j + 1)) + (1LL << 31)) >> 32));
        magnitudes += mag (Q);
    }
    return magnitudes;
}
} // namespace

void SynthVoice::init (SynthScratch* scratchBuffers, int16_t* ringBuffer, SynthPartEnvelopes* envelopes,
                       const int16_t* noiseRow0, int16_t* output, SampleRequestQueue* queue) noexcept
{
    scratch = scratchBuffers;
    ring = ringBuffer;
    envelopeParams = envelopes;
    vca1.params = &envelopes->vca1;
    vca2.params = &envelopes->vca2;
    filterEnv.params = &envelopes->filter;
    noiseRow = noiseRow0;
    partOutput = output;
    samplePlayer.queue = queue;
    osc1Ramps.rows = osc1Rows;
    osc2Ramps.rows = osc2Rows;
    osc1Ramps.rowsKept = osc2Ramps.rowsKept = true;
    osc1.out = scratch->osc1Out;
    osc1.rampRows = osc1Rows;
    osc2.out = scratch->osc2Out;
    osc2.rampRows = osc2Rows;
    std::memset (ring, 0, ringSize * sizeof (int16_t));
    clear();
}

void SynthVoice::setPatch (const SynthPatch* newPatch, const stSampleSet* set) noexcept
{
    patch = newPatch;
    sampleSet = set;
    if (patch == nullptr)
        return;
    const SynthPatch& p = *patch;
    envelopeParams->vca1.setFromBytes (&p.bytes[ampEnvAttack]);
    envelopeParams->filter.setFromBytes (&p.bytes[filterEnvAttack]);
    envelopeParams->vca2.setFromBytes (&p.bytes[vca2EnvAttack]);

    for (int r = 0; r < 3; ++r)
    {
        const int b1 = osc1Ramp1Start + 3 * r, b2 = osc2Ramp1Start + 3 * r;
        osc1Ramps.setRamp (r, p[b1], p[b1 + 1], p[b1 + 2], r == 0 ? 122 : 128);
        osc2Ramps.setRamp (r, p[b2], p[b2 + 1], p[b2 + 2]);
    }

    osc1Mix = (float) p[SynthParam::osc1Mix] * 0.00196f;
    osc2Mix = (float) p[SynthParam::osc2Mix] * 0.00196f;
    ringMix = (float) p[ringMod] * 0.00196f;
    noiseMix = (float) p[SynthParam::noiseMix] * 0.0005f;

    mixBackLevel = (int16_t) (p[wgMixBack] * 128);
    echoLevel = (int16_t) (p[wgMixForward] * 128);
    const int u = p[wgRegeneration] * 4 + 31745;
    regeneration = (int16_t) (p[wgMode] == 1 ? -u : u);

    filterEnvDepth = (float) p.s (filterCutoffEnv) * 0.01f;
    filterKeyTracking = (float) p[filterCutoffKey] * 0.1f / 48000.0f;
    resonanceEnvDepth = (float) p.s (filterResonanceEnv) * 0.008f;

    if (p[lfoMode] == 1)
    {
        lfoRateOffset = 1.0f;
        lfoRateScale = 249.0f / 255.0f;
    }
    else
    {
        lfoRateOffset = 0.12f;
        lfoRateScale = 0.04f;
    }

    for (int d = 0; d < numDestinations; ++d)
    {
        storeMod (d, baseValue (d));
        modDirty[d] = 0;
    }
    for (int slot = 0; slot < 12; ++slot)
    {
        const int dest = p[modSource1_1Destination + 2 * slot];
        if (dest < numDestinations && p[modSource1_1Weight + 2 * slot] != 0)
            modDirty[dest] = 1;
    }
    computeMods();
}

float SynthVoice::baseValue (int d) const noexcept
{
    const SynthPatch& p = *patch;
    switch (d)
    {
        case 0:
            return (float) p[filterCutoff] * 0.00392f;
        case 1:
            return (float) p[filterResonance] * 0.00392f;
        case 3:
            return (float) (p[osc1Vibrato] * 128);
        case 5:
            return (float) (p[osc2Vibrato] * 128);
        case 8:
            return (float) p[lfoRate] * lfoRateScale + lfoRateOffset;
        default:
            return 0.0f;
    }
}

float SynthVoice::appliedValue (int d, int16_t a) const noexcept
{
    const SynthPatch& p = *patch;
    auto level = [a] (int mixByte, float factor)
    {
        int32_t s = (mixByte + 20) * a;
        if (s <= 0)
            s >>= 2;
        return (float) s * factor;
    };
    switch (d)
    {
        case 0:
        case 1:
            return baseValue (d) + (float) a * 6.126e-5f;
        case 2:
            return level (p[SynthParam::osc1Mix], 5.4e-7f);
        case 3:
        case 5:
            return baseValue (d) + (float) a;
        case 4:
            return level (p[SynthParam::osc2Mix], 5.4e-7f);
        case 6:
            return level (p[ringMod], 5.4e-7f);
        case 7:
            return level (p[SynthParam::noiseMix], 1.8e-7f);
        case 8:
            return baseValue (d) + (float) a / 64.0f * lfoRateScale;
        default:
            return (float) EngineMath::clampValue<int32_t> (2 * a, -32768, 32767);
    }
}

namespace
{
/** Most blocks change no modulation: the 15 flags are read as two words. */
inline bool anyModDirty (const uint8_t* flags) noexcept
{
    static_assert (SynthVoice::numDestinations == 15);
    uint64_t lowFlags, highFlags;
    std::memcpy (&lowFlags, flags, 8);
    std::memcpy (&highFlags, flags + 7, 8);
    return (lowFlags | highFlags) != 0;
}
} // namespace

void SynthVoice::computeMods() noexcept
{
    if (patch == nullptr)
        return;
    const SynthPatch& p = *patch;
    if (! anyModDirty (modDirty))
        return;
    int16_t amount[numDestinations] = {};
    for (int slot = 0; slot < 12; ++slot)
    {
        const int dest = p[modSource1_1Destination + 2 * slot];
        if (dest >= numDestinations)
            continue;
        const int weight = p.s (modSource1_1Weight + 2 * slot);
        amount[dest] =
            (int16_t) (uint16_t) ((uint32_t) (uint16_t) amount[dest] + (uint32_t) (weight * sources[slot / 3]));
    }
    for (int d = 0; d < numDestinations; ++d)
    {
        if (modDirty[d] == 0)
            continue;
        storeMod (d, appliedValue (d, amount[d]));
        modDirty[d] = 0;
    }
}

void SynthVoice::storeMod (int d, float value) noexcept
{
    mods[d] = value;
    steady.valid = 0;
    if (d >= firstRampDestination)
        rampOffsets[d - firstRampDestination] = toInt16 (value);
}

void SynthVoice::markSource (int source) noexcept
{
    if (patch == nullptr)
        return;
    for (int k = 0; k < 3; ++k)
    {
        const int dest = (*patch)[modSource1_1Destination + 6 * source + 2 * k];
        if (dest < numDestinations)
            modDirty[dest] = 1;
    }
}

void SynthVoice::setSource (int source, uint8_t value) noexcept
{
    sources[source] = value;
    markSource (source);
}

void SynthVoice::setPitchFactor (float factor) noexcept
{
    pitchFactor = factor;
    osc1.targetIncrement = phaseIncrementFor (f1 * factor);
    osc2.targetIncrement = phaseIncrementFor (f2 * factor);
}

void SynthVoice::attack (int note, int velocity, bool doubled) noexcept
{
    if (patch == nullptr)
        return;
    const SynthPatch& p = *patch;
    osc1Ramps.start();
    osc2Ramps.start();
    vca1.start (velocity);
    vca2.start (velocity);
    filterEnv.start (velocity, false);
    filter.resetState();
    previousOsc1Amp = previousOsc2Amp = previousNoiseAmp = previousRingAmp = 0;

    const int octaveShift = note / 12 + p.s (octave);
    frequency =
        EngineMath::semis_tab[note % 12 + 3] * tuningBase * std::ldexp (1.0f, octaveShift > 0 ? octaveShift : 0);
    if (doubled)
    {
        const int x = noiseRow[4];
        const float sign = (x & 16) != 0 ? 1.0f : -1.0f;
        frequency *= 1.0f + sign * (float) ((x & 3) + 1) * 0.0024f;
    }
    f1 = frequency * (float) p[osc1Multiplier] * (1.0f + (float) p.s (osc1Detune) * 0.00047f);
    f2 = frequency * (float) p[osc2Multiplier] * (1.0f + (float) p.s (osc2Detune) * 0.00047f);
    osc1.phaseIncrement = osc1.targetIncrement = phaseIncrementFor (f1 * pitchFactor);
    osc2.phaseIncrement = osc2.targetIncrement = phaseIncrementFor (f2 * pitchFactor);

    const int mode = p[synthMode];
    if (mode == 4 || mode == 5)
    {
        const int multiplier = p[osc1Multiplier] > 10 ? 10 : p[osc1Multiplier];
        samplePlayer.startSample (sampleSet, (uint8_t) note, (uint8_t) velocity, f1,
                                  (int8_t) (p.s (octave) * 12 + multiplierToOffsetTable[multiplier] - 12));
    }

    int x = ((190 - 3 * note) >> 3) + p[wgDampOnHold];
    x = x < 0 ? 0 : x;
    dampingTarget = (int16_t) (32767 - (((x + 6) * x * 6) >> 4));
    delayCompensation = compensationFor (dampingTarget);
    echoDepthFactor = (float) (200 - note) * 0.00007f;

    setSource (touchSource, (uint8_t) (velocity >> 2));

    storedDelay = storedTap = 0;
    waveguideFlags = 7;
    limiterGain = 16384;
    std::memset (ring, 0, 32 * sizeof (int16_t));
    writeIndex = 32;
    active = 1;
}

void SynthVoice::release (int velocity) noexcept
{
    if (patch == nullptr)
        return;
    vca1.releaseNote (velocity);
    vca2.releaseNote (velocity);
    filterEnv.releaseNote (velocity, false);
    const int x = (*patch)[wgDampOnRelease];
    const int d = 32767 - (((6 * x + 600) * (x + 106)) >> 4);
    dampingTarget = (int16_t) (d > 1600 ? d : 1600);
    delayCompensation = compensationFor (dampingTarget);
    samplePlayer.looping = samplePlayer.loopEndClamped;
}

void SynthVoice::clear() noexcept
{
    previousOsc1Amp = previousOsc2Amp = previousNoiseAmp = previousRingAmp = 0;
    vca1.reset();
    vca2.reset();
    filterEnv.reset();
    filter = ResonantFilter {};
    osc1.reset();
    osc2.reset();
    samplePlayer.reset();
    storedDelay = storedTap = waveguideLowpass = dcBlocker = 0;
    previousDamping = damping = 0;
    waveguideFlags = 7;
    writeIndex = 32;
    limiterGain = 16384;
    pitchFactor = 1.0f;
    lfoPhase = 0.0f;
    for (auto& s : sources)
        s = 0;
    active = 0;
    if (patch != nullptr)
        setPatch (patch, sampleSet);
}

namespace
{
/** One sample of the loop's damping at a steady coefficient c = 2h: the
        lowpass, then the DC blocker, whose output dd the loop takes as
        saturate16 (dd >> 14). The lowpass stays between its last value and
        the tap (0 <= c < 2^16), and taps lie within [-2^29, 2^29): the step
        c (x - lp) >> 16 is below 2^30, so it needs no truncation. */
[[gnu::always_inline]] inline int32_t dampSample (int64_t c, int32_t x, int64_t& lp, int32_t& dc) noexcept
{
    lp += (c * (x - lp)) >> 16;
    const int32_t dd = (int32_t) lp - dc;
    dc += dd >> 8;
    return dd;
}
} // namespace

namespace
{
/** The ring's last 64 samples and then its first 64, in a row: taps that
        run on past the ring's end from index i >= ringSize - 64 read line
        from i - (ringSize - 64) on. Fixed sizes, so that the copies are a few
        vector moves. */
constexpr int straightStart = SynthVoice::ringSize - 64;

void straightenRingEnd (const int16_t* ring, int16_t (&line)[128]) noexcept
{
    std::memcpy (line, ring + straightStart, 64 * sizeof (int16_t));
    std::memcpy (line + 64, ring, 64 * sizeof (int16_t));
}
} // namespace

void SynthVoice::planLoop (int32_t newDelay, int16_t newDamping, LoopBlock& b) noexcept
{
    const int16_t* __restrict const loop = ring;
    const int W = writeIndex;
    constexpr int mask = ringSize - 1;
    b.damped = false;
    b.ahead = false;
    if ((int64_t) W * 16384 >= storedDelay)
        waveguideFlags &= (uint8_t) ~2;
    b.feeding = (waveguideFlags & 2) == 0;
    if (! b.feeding)
        return;
    b.pos0 = (int32_t) (((int64_t) W * 16384 - storedDelay) & ((1 << 23) - 1));
    b.inc = EngineMath::clampValue<int32_t> ((newDelay - storedDelay) >> 5, -32768, 32767) + 16384;
    b.hStep = (newDamping - previousDamping) >> 5;

    // The loop's taps for the block, interpolated between neighbours. A tap
    // on a sample this block writes must wait for that write; only when none
    // does can every tap be read ahead of the writes.
    const int32_t pos0 = b.pos0, inc = b.inc;
    const int32_t last = pos0 + 31 * inc;
    const int lo = (inc >= 0 ? pos0 : last) >> 14;
    const int span = ((inc >= 0 ? last : pos0) >> 14) + 1 - lo + 1;
    const int from = (lo - W) & mask;
    b.ahead = from >= 32 && from + span <= ringSize;
    if (! b.ahead)
        return;
    const int first = (pos0 >> 14) & mask;
    if (inc == 16384)
    {
        // A steady loop length: 33 neighbours in a row, one fraction for all.
        const int32_t f = pos0 & 16383;
        int16_t line[128];
        if (first + 32 >= ringSize)
            straightenRingEnd (loop, line);
        const int16_t* __restrict a = first + 32 < ringSize ? loop + first : line + (first - straightStart);
        SynthVoiceKernels::steadyTaps (a, f, b.taps);
    }
    else
    {
        int32_t pos = pos0;
        for (int j = 0; j < 32; ++j, pos += inc)
        {
            const int i0 = (pos >> 14) & mask;
            const int i1 = (i0 + 1) & mask;
            b.taps[j] = (int32_t) loop[i0] * 16384 + (int32_t) (loop[i1] - loop[i0]) * (pos & 16383);
        }
    }
}

namespace
{
/** The work of one block after the oscillators' waveforms: their
        integrators and, when `damp`, the loop's damping of its taps, whose
        chain then runs beside the integrators' chains instead of after them.
        Without `keep` the oscillators' outputs are not stored (a silent mix
        does not read them); their states move on all the same. */
template <bool damp, bool keep>
void integrateBlock (const MultiWaveOscillator::Shaped& s1, const MultiWaveOscillator::Shaped& s2, int32_t& acc1,
                     int32_t& acc2, int16_t* __restrict out1, int16_t* __restrict out2, const int32_t* taps, int64_t c,
                     int64_t& lp, int32_t& dc, int32_t* __restrict damped) noexcept
{
    int32_t a1 = acc1, a2 = acc2, d = dc, g1[32], g2[32];
    MultiWaveOscillator::gains (s1, g1);
    MultiWaveOscillator::gains (s2, g2);
    int64_t l = lp;
    for (int k = 0; k < 32; ++k)
    {
        const int16_t o1 = MultiWaveOscillator::integrateSample (s1.halfWave[k], g1[k], a1);
        const int16_t o2 = MultiWaveOscillator::integrateSample (s2.halfWave[k], g2[k], a2);
        if constexpr (keep)
        {
            out1[k] = o1;
            out2[k] = o2;
        }
        if constexpr (damp)
            damped[k] = dampSample (c, taps[k], l, d);
    }
    acc1 = a1;
    acc2 = a2;
    lp = l;
    dc = d;
}
} // namespace

void SynthVoice::oscillatorsWithDamping (bool keepOutput, LoopBlock& b) noexcept
{
    const MultiWaveOscillator::Shaped& s1 = pending.shaped[0];
    const MultiWaveOscillator::Shaped& s2 = pending.shaped[1];
    pending.integratorsWaiting = false;
    int32_t acc1 = osc1.integrator, acc2 = osc2.integrator;
    const int64_t c = 2 * (int32_t) previousDamping;
    int64_t lp = waveguideLowpass;
    int32_t dc = dcBlocker;
    int32_t damped[32];
    const bool damp = b.ahead && b.hStep == 0;
    if (damp)
        keepOutput ? integrateBlock<true, true> (s1, s2, acc1, acc2, osc1.out, osc2.out, b.taps, c, lp, dc, damped)
                   : integrateBlock<true, false> (s1, s2, acc1, acc2, osc1.out, osc2.out, b.taps, c, lp, dc, damped);
    else
        keepOutput ? integrateBlock<false, true> (s1, s2, acc1, acc2, osc1.out, osc2.out, b.taps, c, lp, dc, damped)
                   : integrateBlock<false, false> (s1, s2, acc1, acc2, osc1.out, osc2.out, b.taps, c, lp, dc, damped);
    osc1.integrator = acc1;
    osc2.integrator = acc2;
    if (damp)
    {
        EngineMath::shiftSaturate32<14> (damped, ring + writeIndex);
        waveguideLowpass = (int32_t) lp;
        dcBlocker = dc;
        b.damped = true;
    }
}

#if LUMO2_ENGINE_AVX2
namespace
{
/** Up to eight voices' blocks in lanes: lane l of the oscillator vectors
        is oscillator l % 2 of voice l / 2, lane v of the damping vector the
        loop of voice v. Lanes without work read zeros and write to a sink,
        and their states are not taken back. */
struct SideBySide
{
    static constexpr int maxVoices = 8;
    // Voice v's two oscillators' waveforms and outputs, one pointer for both.
    const MultiWaveOscillator::Shaped* shaped[maxVoices];
    int32_t acc[2 * maxVoices];
    uint32_t increment[2 * maxVoices], step[2 * maxVoices];
    int16_t (*out[maxVoices])[32];
    const int32_t* taps[maxVoices];
    int32_t lowpass[maxVoices], dc[maxVoices], c[maxVoices];
    int16_t* damped[maxVoices]; // where the loop takes the damped taps, saturate16 (dd >> 14)
    bool keepAny = false;
};

/** Rows r[i] (lane i's eight samples) into columns (sample j's eight lanes), in place. */
__attribute__ ((target ("avx2"))) inline void transpose8 (__m256i (&r)[8]) noexcept
{
    __m256i t[8], u[8];
    for (int i = 0; i < 8; i += 2)
    {
        t[i] = _mm256_unpacklo_epi32 (r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32 (r[i], r[i + 1]);
    }
    for (int i = 0; i < 8; i += 4)
    {
        u[i] = _mm256_unpacklo_epi64 (t[i], t[i + 2]);
        u[i + 1] = _mm256_unpackhi_epi64 (t[i], t[i + 2]);
        u[i + 2] = _mm256_unpacklo_epi64 (t[i + 1], t[i + 3]);
        u[i + 3] = _mm256_unpackhi_epi64 (t[i + 1], t[i + 3]);
    }
    for (int i = 0; i < 4; ++i)
    {
        r[i] = _mm256_permute2x128_si256 (u[i], u[i + 4], 0x20);
        r[i + 4] = _mm256_permute2x128_si256 (u[i], u[i + 4], 0x31);
    }
}

/** Columns c[j] (sample j's eight lanes, each within int16 once saturated)
        as words into rows: out (i) + q takes lane i's eight samples. The
        saturating packs pair samples; three rounds of unpacks gather each
        lane's words, lanes i and i + 4 in the halves of one vector. */
template <typename Out>
[[gnu::always_inline]] __attribute__ ((target ("avx2"))) inline void storeColumns16 (const __m256i (&c)[8], Out out,
                                                                                     int q) noexcept
{
    __m256i p[4], t[4], u[4];
    for (int j = 0; j < 4; ++j)
        p[j] = _mm256_packs_epi32 (c[2 * j], c[2 * j + 1]);
    for (int j = 0; j < 4; j += 2)
    {
        t[j] = _mm256_unpacklo_epi16 (p[j], p[j + 1]);
        t[j + 1] = _mm256_unpackhi_epi16 (p[j], p[j + 1]);
    }
    for (int j = 0; j < 4; j += 2)
    {
        u[j] = _mm256_unpacklo_epi16 (t[j], t[j + 1]);
        u[j + 1] = _mm256_unpackhi_epi16 (t[j], t[j + 1]);
    }
    const __m256i rows[4] = { _mm256_unpacklo_epi64 (u[0], u[2]), _mm256_unpackhi_epi64 (u[0], u[2]),
                              _mm256_unpacklo_epi64 (u[1], u[3]), _mm256_unpackhi_epi64 (u[1], u[3]) };
    for (int i = 0; i < 4; ++i)
    {
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out (i) + q), _mm256_castsi256_si128 (rows[i]));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out (i + 4) + q), _mm256_extracti128_si256 (rows[i], 1));
    }
}

/** integrateSample() and dampSample() in every lane, eight samples at a
        time. (y/2 - acc) >> 15, which does not fit in 32 bits before the
        shift, is (y/2 >> 15) - (acc >> 15) less a borrow where the low 15 bits
        of acc exceed those of y/2. The saturated output is a word in the
        low half of its lane and the gain (below 2^15) the whole lane, so one
        pmaddwd forms out x gain.
        The damping's step c (x - lp) >> 16 is c (d >> 16) plus the top half
        of c times d's low word (0 <= c < 2^16, |d| < 2^30). */
template <int vectors, bool damp>
__attribute__ ((target ("avx2"))) void runSideBySide (SideBySide& job) noexcept
{
    __m256i acc[2], inc[2], step[2];
    for (int v = 0; v < vectors; ++v)
    {
        acc[v] = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (job.acc + 8 * v));
        inc[v] = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (job.increment + 8 * v));
        step[v] = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (job.step + 8 * v));
    }
    __m256i lp = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (job.lowpass));
    __m256i dc = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (job.dc));
    const __m256i c = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (job.c));
    const __m256i low15 = _mm256_set1_epi32 (0x7FFF);
    for (int q = 0; q < 32; q += 8)
    {
        __m256i h[2][8], x[8];
        for (int v = 0; v < vectors; ++v)
        {
            for (int i = 0; i < 8; ++i)
                h[v][i] = _mm256_loadu_si256 (
                    reinterpret_cast<const __m256i*> (job.shaped[4 * v + i / 2][i % 2].halfWave + q));
            transpose8 (h[v]);
        }
        if constexpr (damp)
        {
            for (int i = 0; i < 8; ++i)
                x[i] = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (job.taps[i] + q));
            transpose8 (x);
        }
    #pragma GCC unroll 8
        for (int j = 0; j < 8; ++j)
        {
            for (int v = 0; v < vectors; ++v)
            {
                inc[v] = _mm256_add_epi32 (inc[v], step[v]);
                const __m256i y = h[v][j];
                const __m256i borrow =
                    _mm256_cmpgt_epi32 (_mm256_and_si256 (acc[v], low15), _mm256_and_si256 (y, low15));
                const __m256i s = _mm256_add_epi32 (
                    _mm256_sub_epi32 (_mm256_srai_epi32 (y, 15), _mm256_srai_epi32 (acc[v], 15)), borrow);
                const __m256i p = _mm256_packs_epi32 (s, s);
                const __m256i o = _mm256_unpacklo_epi16 (p, p); // the gain's high word is zero
                acc[v] = _mm256_add_epi32 (acc[v], _mm256_madd_epi16 (o, _mm256_srli_epi32 (inc[v], 16)));
                h[v][j] = s; // packs to the output
            }
            if constexpr (damp)
            {
                const __m256i d = _mm256_sub_epi32 (x[j], lp);
                lp = _mm256_add_epi32 (lp, _mm256_add_epi32 (_mm256_mullo_epi32 (c, _mm256_srai_epi32 (d, 16)),
                                                             _mm256_mulhi_epu16 (c, d)));
                const __m256i dd = _mm256_sub_epi32 (lp, dc);
                dc = _mm256_add_epi32 (dc, _mm256_srai_epi32 (dd, 8));
                x[j] = _mm256_srai_epi32 (dd, 14);
            }
        }
        if (job.keepAny)
            for (int v = 0; v < vectors; ++v)
                storeColumns16 (
                    h[v], [&job, v] (int i) { return job.out[4 * v + i / 2][i % 2]; }, q);
        if constexpr (damp)
            storeColumns16 (
                x, [&job] (int i) { return job.damped[i]; }, q);
    }
    for (int v = 0; v < vectors; ++v)
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (job.acc + 8 * v), acc[v]);
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (job.lowpass), lp);
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (job.dc), dc);
}
} // namespace
#endif

void SynthVoice::integrateSideBySide (SynthVoice* const* waiting, int n) noexcept
{
#if LUMO2_ENGINE_AVX2
    static const int32_t zeros[32] = {};
    static constexpr MultiWaveOscillator::Shaped silent[2] = {};
    int16_t sink[2][32]; // what lanes without work write
    SideBySide job;
    const int vectors = n > 4 ? 2 : 1;
    bool keepAny = false, dampAny = false;
    for (int i = 0; i < n; ++i)
    {
        SynthVoice& v = *waiting[i];
        PendingBlock& q = v.pending;
        keepAny |= ! q.silentMix;
        // A silent mix does not read its outputs: they may be written all the same.
        job.shaped[i] = q.shaped;
        job.out[i] = q.outputs;
        for (int o = 0; o < 2; ++o)
        {
            job.increment[2 * i + o] = q.shaped[o].increment;
            job.step[2 * i + o] = q.shaped[o].step;
        }
        job.acc[2 * i] = v.osc1.integrator;
        job.acc[2 * i + 1] = v.osc2.integrator;
        const bool damped = q.loop.ahead && q.loop.hStep == 0;
        dampAny |= damped;
        job.taps[i] = damped ? q.loop.taps : zeros;
        job.damped[i] = damped ? v.ring + v.writeIndex : sink[0];
        job.lowpass[i] = v.waveguideLowpass;
        job.dc[i] = v.dcBlocker;
        job.c[i] = damped ? 2 * (int32_t) v.previousDamping : 0;
    }
    for (int l = 2 * n; l < 8 * vectors; ++l)
    {
        job.acc[l] = 0;
        job.increment[l] = job.step[l] = 0;
    }
    for (int i = n; i < 4 * vectors; ++i)
    {
        job.shaped[i] = silent;
        job.out[i] = sink;
    }
    for (int i = n; i < SideBySide::maxVoices; ++i)
    {
        job.taps[i] = zeros;
        job.damped[i] = sink[0];
        job.lowpass[i] = job.dc[i] = job.c[i] = 0;
    }
    job.keepAny = keepAny;
    if (vectors == 2)
        dampAny ? runSideBySide<2, true> (job) : runSideBySide<2, false> (job);
    else
        dampAny ? runSideBySide<1, true> (job) : runSideBySide<1, false> (job);
    for (int i = 0; i < n; ++i)
    {
        SynthVoice& v = *waiting[i];
        PendingBlock& q = v.pending;
        v.osc1.integrator = job.acc[2 * i];
        v.osc2.integrator = job.acc[2 * i + 1];
        q.integratorsWaiting = false;
        q.outputsAside = ! q.silentMix;
        if (job.damped[i] != sink[0])
        {
            v.waveguideLowpass = job.lowpass[i];
            v.dcBlocker = job.dc[i];
            q.loop.damped = true;
        }
    }
#else
    (void) waiting;
    (void) n;
#endif
}

namespace
{
/** A whole block's feedback where every tap was read before the block's writes. */
int32_t feedBackBlock (int16_t* loop, int16_t* mix, int32_t fb, int32_t mixBack, bool silentMix, bool avx2) noexcept
{
    if (! silentMix)
        return feedBack<32> (loop, mix, fb, mixBack);
#if LUMO2_ENGINE_AVX2
    if (avx2)
        return SynthVoiceKernels::feedBackSilentAvx2 (loop, mix, fb, mixBack);
#endif
    (void) avx2;
    return feedBackSilent<32> (loop, mix, fb, mixBack);
}
} // namespace

int32_t SynthVoice::feedLoop (const LoopBlock& b, int32_t fb, bool fadeIn, bool silentMix, bool avx2) noexcept
{
    int16_t* __restrict const loop = ring;
    const int W = writeIndex;
    constexpr int mask = ringSize - 1;
    const int32_t pos0 = b.pos0, inc = b.inc, hStep = b.hStep;
    const int32_t mixBack = mixBackLevel;
    const bool tapsBeforeWrites = b.ahead;

    int32_t h = previousDamping;
    int32_t lowpass = waveguideLowpass, dc = dcBlocker;
    auto loopSample = [&] (int j, int32_t x) noexcept
    {
        h += hStep;
        lowpass += (int32_t) (((int64_t) (2 * h) * ((int64_t) x - lowpass)) >> 16);
        const int32_t dd = lowpass - dc;
        loop[W + j] = (int16_t) EngineMath::clampValue<int32_t> (dd >> 14, -32768, 32767);
        dc += dd >> 8;
    };
    auto tap = [loop] (int32_t pos) noexcept
    {
        const int i0 = (pos >> 14) & mask;
        const int i1 = (i0 + 1) & mask;
        return (int32_t) loop[i0] * 16384 + (int32_t) (loop[i1] - loop[i0]) * (pos & 16383);
    };
    if (tapsBeforeWrites && ! b.damped)
    {
        if (hStep == 0)
        {
            // A steady damping: the lowpass coefficient holds for the block.
            const int64_t c = 2 * h;
            int64_t lp = lowpass;
            int32_t damped[32];
            for (int j = 0; j < 32; ++j)
                damped[j] = dampSample (c, b.taps[j], lp, dc);
            EngineMath::shiftSaturate32<14> (damped, loop + W);
            lowpass = (int32_t) lp;
        }
        else
        {
            for (int j = 0; j < 32; ++j)
                loopSample (j, b.taps[j]);
        }
    }

    // The loop's output fed back with the mix and mixed back into it
    // (faded in over the first half-block of a note).
    int32_t pos = pos0;
    int32_t magnitudes = 0;
    if (tapsBeforeWrites && ! fadeIn)
    {
        // Every tap is in the loop already: the whole block in one pass.
        magnitudes = feedBackBlock (loop + W, mix, fb, mixBack, silentMix, avx2);
    }
    else
    {
        for (int half = 0; half < 2; ++half)
        {
            if (! tapsBeforeWrites)
                for (int j = half * 16; j < half * 16 + 16; ++j, pos += inc)
                    loopSample (j, tap (pos));
            int16_t* r = loop + W + half * 16;
            int16_t* m = mix + half * 16;
            if (fadeIn && half == 0)
                magnitudes += feedBackFadingIn (r, m, fb, mixBack);
            else if (silentMix)
                magnitudes += feedBackSilent<16> (r, m, fb, mixBack);
            else
                magnitudes += feedBack<16> (r, m, fb, mixBack);
        }
    }
    if (! b.damped)
    {
        waveguideLowpass = lowpass;
        dcBlocker = dc;
    }
    return magnitudes;
}

int64_t SynthVoice::renderWaveguide (LoopBlock& b, int32_t newDelay, int16_t newDamping, int32_t newTap,
                                     bool silentMix) noexcept
{
    int16_t* __restrict const loop = ring;
    const int W = writeIndex;
    constexpr int mask = ringSize - 1;
    const bool avx2 = osc1.shapesWithAvx2; // the machine's choice, kept by the oscillator
    int64_t energy = 0;

    if (! b.feeding)
    {
        std::memcpy (loop + W, mix, 32 * sizeof (int16_t));
        energy = 32768;
    }
    else
    {
        const int32_t fb = (regeneration * limiterGain) >> 13; // |fb| <= 65530: Q x fb fits in 32 bits
        const bool fadeIn = (waveguideFlags & 4) != 0;
        waveguideFlags &= (uint8_t) ~4;
        // Mostly the block was damped beside the oscillators, its taps read
        // before its writes: then only the feedback is left.
        if (b.damped && ! fadeIn)
            energy = feedBackBlock (loop + W, mix, fb, mixBackLevel, silentMix, avx2);
        else
            energy = feedLoop (b, fb, fadeIn, silentMix, avx2);
    }

    if ((int64_t) W * 65536 >= storedTap)
        waveguideFlags &= (uint8_t) ~1;
    if ((waveguideFlags & 1) == 0 && echoLevel != 0) // at level 0 the echo adds nothing
    {
        const int32_t step = EngineMath::clampValue<int32_t> ((newTap - storedTap) >> 5, -32768, 32767) + 65536;
        int32_t pp = (int32_t) (((int64_t) W * 65536 - storedTap) & ((1 << 25) - 1)) + step;
        // The echo tap gathered first, then scaled and added. A tap
        // v = a (65536 - f) + b f lies between a and b times 2^16, so it and
        // both products fit in 32 bits; |echo| <= 2^31 x 32640 / 2^32 fits in 16.
#if LUMO2_ENGINE_AVX2
        if (avx2)
        {
            const int first = (pp >> 16) & mask;
            const int span = ((pp + 31 * step) >> 16) - (pp >> 16);
            if (first + span < mask)
            {
                // No pair wraps around the ring: each is one 32-bit load.
                SynthVoiceKernels::addEchoAvx2 (loop, (pp >> 16) - first, pp, step, echoLevel, mix);
            }
            else
            {
                // The pairs run on past the ring's end (so the first lies in
                // its last 64 samples): they come from a straightened copy.
                int16_t line[128];
                straightenRingEnd (loop, line);
                SynthVoiceKernels::addEchoAvx2 (line, (pp >> 16) - (first - straightStart), pp, step, echoLevel, mix);
            }
        }
        else
#endif
        {
            int32_t taps[32];
            for (int k = 0; k < 32; ++k)
            {
                const int i0 = (pp >> 16) & mask;
                const int i1 = (i0 + 1) & mask;
                const int32_t f = pp & 65535;
                taps[k] = (int32_t) loop[i0] * (65536 - f) + (int32_t) loop[i1] * f;
                pp += step;
            }
            addEcho (taps, echoLevel, mix);
        }
    }

    writeIndex = (int16_t) ((W + 32) & mask);
    if (writeIndex == 0)
        waveguideFlags = 0;
    storedDelay = newDelay;
    storedTap = newTap;
    previousDamping = newDamping;

    const int64_t ec = EngineMath::clampValue<int64_t> (energy, 917504, 1074659327) - 917504;
    const int32_t g = limiterGain - (int32_t) ((limiterGain + (ec >> 2) - 16384) >> 5);
    limiterGain = (int16_t) (g > 0 ? g : 0);
    return energy;
}

void SynthVoice::mixSources (int32_t amp1, int32_t amp2, int32_t ampRing, int32_t ampNoise) noexcept
{
    // The oscillators' outputs, set aside when they ran beside other voices.
    const bool aside = pending.outputsAside;
    const int16_t* a = aside ? pending.outputs[0] : scratch->osc1Out;
    const int16_t* b = aside ? pending.outputs[1] : scratch->osc2Out;
    // The levels glide from the previous block's.
    const SynthVoiceKernels::SourceLevels previous { previousOsc1Amp, previousOsc2Amp, previousRingAmp,
                                                     previousNoiseAmp };
    const SynthVoiceKernels::SourceLevels step { (amp1 - previousOsc1Amp) >> 5, (amp2 - previousOsc2Amp) >> 5,
                                                 (ampRing - previousRingAmp) >> 5, (ampNoise - previousNoiseAmp) >> 5 };
    SynthVoiceKernels::mixSources (a, b, noiseRow, previous, step, mix);
}

void SynthVoice::process (bool overwrite) noexcept
{
    if (! renderSource())
        return;
    const int fmode = (*patch)[filterMode];
    if (fmode == 0)
        overwrite ? filter.process (mix, partOutput) : filter.processAdd (mix, partOutput);
    else if (fmode == 1)
        overwrite ? filter.processHP (mix, partOutput) : filter.processHPAdd (mix, partOutput);
    finishBlock();
}

bool SynthVoice::renderSource() noexcept
{
    if (! beginSource())
        return false;
    if (pending.integratorsWaiting)
        oscillatorsWithDamping (! pending.silentMix, pending.loop);
    endSource();
    return true;
}

void SynthVoice::setLevels (int sel, int mode) noexcept
{
    SteadySetup& st = steady;
    const float e1 = vca1.process(), e2 = vca2.process();
    const float g1 = vca1.gate, g2 = vca2.gate;
    const float eOsc2 = (sel & 1) ? e2 : e1, gOsc2 = (sel & 1) ? g2 : g1;
    const float eNoise = (sel & 2) ? e2 : e1, gNoise = (sel & 2) ? g2 : g1;
    const float eRing = (sel & 4) ? e2 : e1, gRing = (sel & 4) ? g2 : g1;
    auto clampLevel = [] (float x) { return x < 0.0f ? 0.0f : (x > 0.5f ? 0.5f : x); };
    const bool samplePlayback = mode == 4 || mode == 5;
    float level1 = clampLevel (osc1Mix * e1 + mods[2] * g1);
    if (samplePlayback)
        level1 *= 2.0f;
    const float level2 = clampLevel (osc2Mix * eOsc2 + mods[4] * gOsc2);
    const float levelRing = clampLevel (ringMix * eRing + mods[6] * gRing);
    const float levelNoise = clampLevel (noiseMix * eNoise + mods[7] * gNoise);
    st.amp1 = (int32_t) (level1 * 65400.0f) * 16384;
    st.amp2 = (int32_t) (level2 * 65400.0f) * 16384;
    st.ampNoise = (int32_t) (levelNoise * 65400.0f) * 32768;
    st.ampRing = (int32_t) (levelRing * 65400.0f) * 65536;
    st.resonance = ResonantFilter::resonanceCoefficient (e2 * resonanceEnvDepth + mods[1]);
    st.ampsOr = st.amp1 | st.amp2 | st.ampRing | st.ampNoise;
    st.envSelect = (uint8_t) sel;
    st.mode = (uint8_t) mode;
    st.valid |= SteadySetup::levelsValid;
    vca1.restarted = vca2.restarted = false;
}

void SynthVoice::setCutoff() noexcept
{
    const float fe = filterEnv.process (false);
    float c = filterKeyTracking * frequency * pitchFactor + fe * filterEnvDepth + mods[0];
    c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    steady.cutoff = ResonantFilter::cutoffCoefficient (c);
    steady.valid |= SteadySetup::cutoffValid;
    filterEnv.restarted = false;
}

void SynthVoice::setLoopDelay (uint32_t pitchBits, uint32_t frequencyBits) noexcept
{
    const SynthPatch& p = *patch;
    SteadySetup& st = steady;
    // The loop's length follows the pitch, which seldom changes from block to
    // block: it is worked out again only when its inputs' bits change.
    if (loopLength.wgPitch != p[wgPitch] || loopLength.pitchBits != pitchBits ||
        loopLength.frequencyBits != frequencyBits)
    {
        double lengthQ14 =
            48000.0 / ((double) (p[wgPitch] + 1) * 0.5 * (double) pitchFactor * (double) frequency) * 16384.0;
        if (! (lengthQ14 < 1.0e15))
            lengthQ14 = 1.0e15;
        int64_t length = (int64_t) lengthQ14;
        if (length < 1)
            length = 1;
        while (length > (1 << 23))
            length >>= 1;
        while (length < (1 << 18))
            length <<= 1;
        loopLength = { p[wgPitch], pitchBits, frequencyBits, (int32_t) length };
    }
    const int32_t L = loopLength.length;
    st.newDelay = (int32_t) L - delayCompensation * 16;
    st.newDamping = (int16_t) ((dampingTarget * (32767 - ((3 * mag ((int32_t) (L & 16383) - 8192)) >> 2))) >> 15);
    st.dampingTarget = dampingTarget;
    st.delayCompensation = delayCompensation;
}

bool SynthVoice::beginSource() noexcept
{
    pending.integratorsWaiting = false;
    if (patch == nullptr)
        return false;
    const SynthPatch& p = *patch;
    if (anyModDirty (modDirty))
        computeMods();

    lfoPhase += mods[8] * 0.0013333333f;
    if (lfoPhase > 1.0f)
        lfoPhase -= 2.0f;
    const float lu = 2.0f * std::fabs (lfoPhase) - 1.0f;
    const float lfo = 2.0f * lu - std::fabs (lu) * lu;

    const int sel = p[envSelect];
    const int mode = p[synthMode];
    const bool samplePlayback = mode == 4 || mode == 5;
    uint32_t pitchBits, frequencyBits;
    std::memcpy (&pitchBits, &pitchFactor, sizeof (pitchBits));
    std::memcpy (&frequencyBits, &frequency, sizeof (frequencyBits));
    // The levels, the filter's coefficients and the loop's delay hold from
    // the last block while the envelopes they follow rest and their other
    // inputs are the same: the same floats again would give the same bits.
    SteadySetup& st = steady;
    if (! ((vca1.steps | vca1.gateSteps | vca2.steps | vca2.gateSteps) == 0 && (vca1.restarted | vca2.restarted) == 0 &&
           (st.valid & SteadySetup::levelsValid) != 0 && st.envSelect == sel && st.mode == mode))
        setLevels (sel, mode);
    const bool samePitch = loopLength.wgPitch == p[wgPitch] && loopLength.pitchBits == pitchBits &&
                           loopLength.frequencyBits == frequencyBits;
    if (! (filterEnv.steps == 0 && ! filterEnv.restarted && (st.valid & SteadySetup::cutoffValid) != 0 && samePitch))
        setCutoff();
    if (! (samePitch && st.dampingTarget == dampingTarget && st.delayCompensation == delayCompensation))
        setLoopDelay (pitchBits, frequencyBits);
    // The block's values go to pending at once: nothing is held across the calls below.
    PendingBlock& q = pending;
    q.amp1 = st.amp1;
    q.amp2 = st.amp2;
    q.ampRing = st.ampRing;
    q.ampNoise = st.ampNoise;
    q.silentMix = (st.ampsOr | previousOsc1Amp | previousOsc2Amp | previousRingAmp | previousNoiseAmp) == 0;
    q.newDelay = st.newDelay;
    q.newDamping = st.newDamping;
    q.outputsAside = false;
    filter.newCutoff = st.cutoff;
    filter.newResonance = st.resonance;

    float tapF = (echoDepthFactor * lfo * (float) p[wgLFOMod] + 8.0f) * 3145728.25f;
    tapF = tapF < 2097152.0f ? 2097152.0f : (tapF > 33554432.0f ? 33554432.0f : tapF);
    q.newTap = (int32_t) tapF;

    osc1Ramps.process (rampOffsets[0], rampOffsets[1], rampOffsets[2]);
    osc2Ramps.process (rampOffsets[3], rampOffsets[4], rampOffsets[5]);
    // Without a vibrato depth the product is a zero (or a NaN), which converts to 0.
    const int16_t vib1 = mods[3] != 0.0f ? toInt16 (mods[3] * lfo) : 0;
    const int16_t vib2 = mods[5] != 0.0f ? toInt16 (lfo * mods[5]) : 0;
    const bool osc2Sync = (mode & 1) == 0;
    planLoop (q.newDelay, q.newDamping, q.loop);
    q.integratorsWaiting = ! samplePlayback;
    if (samplePlayback)
    {
        samplePlayer.process ((mods[3] * lfo * 0.00001f + 1.0f) * pitchFactor, osc1Rows, scratch->osc1Out);
        osc2Sync ? osc2.process_saw_tri_sync (vib2) : osc2.process_saw_tri_pulse (vib2);
    }
    else
    {
        osc1.shapeBlock (mode == 2 || mode == 3, vib1, q.shaped[0]);
        osc2.shapeBlock (osc2Sync, vib2, q.shaped[1]);
    }
    return true;
}

void SynthVoice::endSource() noexcept
{
    PendingBlock& q = pending;
    if (q.silentMix)
        std::memset (mix, 0, sizeof (mix)); // every source level at zero: the mix is silent
    else
        mixSources (q.amp1, q.amp2, q.ampRing, q.ampNoise);
    previousOsc1Amp = q.amp1;
    previousOsc2Amp = q.amp2;
    previousRingAmp = q.ampRing;
    previousNoiseAmp = q.ampNoise;

    blockEnergy = renderWaveguide (q.loop, q.newDelay, q.newDamping, q.newTap, q.silentMix);
}

void SynthVoice::renderSources (SynthVoice* const* voices, bool* rendered, int count) noexcept
{
    // A voice whose oscillators' outputs go to the shared scratch ends its
    // block before the next voice begins; the others end after their
    // integrators have run side by side, their outputs set aside.
    constexpr int limit = 16;
    SynthVoice* waiting[limit];
    int n = 0;
    const bool sideBySide = LUMO2_ENGINE_AVX2 && EngineMath::cpuHasAvx2();
    for (int i = 0; i < count; ++i)
    {
        SynthVoice& v = *voices[i];
        rendered[i] = v.beginSource();
        if (! rendered[i])
            continue;
        if (v.pending.integratorsWaiting && sideBySide && n < limit)
        {
            waiting[n++] = &v;
            continue;
        }
        if (v.pending.integratorsWaiting)
            v.oscillatorsWithDamping (! v.pending.silentMix, v.pending.loop);
        v.endSource();
    }
    // Passes of up to eight voices. A pass costs about the same for each
    // vector of four voices, filled or not, so a voice left alone runs on
    // its own; it ends its block at once, as its outputs are in the scratch.
    if (n % 8 == 1)
    {
        SynthVoice& v = *waiting[--n];
        v.oscillatorsWithDamping (! v.pending.silentMix, v.pending.loop);
        v.endSource();
    }
    for (int first = 0; first < n; first += 8)
        integrateSideBySide (waiting + first, n - first < 8 ? n - first : 8);
    for (int i = 0; i < n; ++i)
        waiting[i]->endSource();
}

void SynthVoice::finishBlock() noexcept
{
    if (vca1.stage > 0 || (vca2.stage > 0 && (*patch)[envSelect] != 0))
        return;
    if (blockEnergy < 64 && (int64_t) mag (filter.w) + mag (filter.y) <= 0x5FFF)
    {
        active = 0;
        samplePlayer.reset();
    }
}
