/*
 * Renders blocks of 32 samples in two stages. shape() moves the phase and increment on by a whole
 * block and fills a Shaped with the raw wave, mixed from saw, triangle and either a pulse or a
 * synced copy under the control of three ramp rows. integrate() then runs that wave through the
 * integrator into out. The split exists because no shaped sample depends on another, which suits
 * vectors, while the integrator needs its previous value. The plain and AVX2 shapers do the same
 * arithmetic modulo 2^32, so a change to one belongs in both.
 */
#include "audio/engine/MultiWaveOscillator.h"

#include "audio/engine/EngineMath.h"

#if LUMO2_ENGINE_AVX2
    #include <immintrin.h>
#endif

namespace
{
// (k + 1)(k + 2) / 2: how many times the block's first increment step
// has been added into the phase after sample k.
constexpr uint32_t stepSums[32] = { 1,   3,   6,   10,  15,  21,  28,  36,  45,  55,  66,  78,  91,  105, 120, 136,
                                    153, 171, 190, 210, 231, 253, 276, 300, 325, 351, 378, 406, 435, 465, 496, 528 };
} // namespace

namespace
{
/** The waveform of a block before the integrator. No sample depends on
        another: the increment and the phase advance in closed form, modulo 2^32.
        Without `mixed` the third row is zero, so that the sync's copy adds
        nothing and the shaped saw is the wave. */
template <bool sync, bool mixed>
[[gnu::always_inline]] inline void shapeBlock (const int16_t* __restrict r0, const int16_t* __restrict r1,
                                               const int16_t* __restrict r2, uint32_t inc0, uint32_t phase0,
                                               uint32_t ustep, int32_t* __restrict halfWave) noexcept
{
    using EngineMath::mag;
    for (int k = 0; k < 32; ++k)
    {
        const uint32_t n = (uint32_t) (k + 1);
        // The increment grows by one step before it is added, so sample 2 has gathered three
        // increments and 1 + 2 + 3 = 6 steps: phase0 + 3 x inc0 + 6 x ustep.
        const int32_t P = (int32_t) (phase0 + n * inc0 + stepSums[k] * ustep);
        // Row 1 bends the saw into a triangle. At 0 the saw P >> 1 is left alone. At 32767 the
        // result is about 2^30 at P = 0, near zero at P = 2^30, and about -2^30 at both ends of
        // the phase, so the jump where the phase wraps disappears.
        const uint32_t s = (uint32_t) (P >> 1) - (uint32_t) r1[k] * (uint32_t) ((mag (P) >> 15) + (P >> 16) - 32768);
        uint32_t y = s;
        if constexpr (sync && mixed)
        {
            // The phase's top half times a ratio with 16 fraction bits, kept modulo 2^16: a faster
            // saw that restarts whenever the phase wraps. Row 0 at 0 gives the ratio 110592 /
            // 65536 = 1.6875, so a top half of 16384 becomes 27648.
            const uint32_t synced = ((uint32_t) (r0[k] * 32 + 110592) * (uint32_t) (P >> 16)) >> 16;
            // The difference from the shaped saw wraps to a signed 16-bit value, so its product
            // with row 2 fits 32 bits. Row 2 sets how much of it is mixed in.
            const int32_t w = (int16_t) (uint16_t) (synced - (s >> 16));
            y = s + (uint32_t) r2[k] * (uint32_t) w;
        }
        else if constexpr (! sync)
        {
            // Row 0 sets the pulse width. At 0 the pulse is high for half the phase; at 16384 it
            // is high from a top half of -16384 upwards, three quarters of the cycle.
            const int32_t q = (P >> 16) + r0[k] >= 0 ? 49152 : -49153;
            // Taking away s >> 15 cancels the shaped saw as row 2 nears full scale, so the row
            // fades from saw to pulse instead of piling one on the other.
            y = s + (uint32_t) r2[k] * (uint32_t) ((r0[k] >> 1) - ((int32_t) s >> 15) + q);
        }
        halfWave[k] = (int32_t) y >> 1;
    }
}

[[gnu::always_inline]] inline bool rowIsZero (const int16_t* row) noexcept
{
    int16_t any = 0;
    for (int k = 0; k < 32; ++k)
        any = (int16_t) (any | row[k]);
    return any == 0;
}

/** The block's waveform from the oscillator's rows, its phase before the
        block, and the block's increment and step. A synced wave without the
        copy (a zero third row) takes the shorter loop. */
template <bool sync>
[[gnu::always_inline]] inline void shapeRows (const int16_t (*rows)[32], uint32_t phase0,
                                              MultiWaveOscillator::Shaped& block) noexcept
{
    if (sync && rowIsZero (rows[2]))
        shapeBlock<sync, false> (rows[0], rows[1], rows[2], block.increment, phase0, block.step, block.halfWave);
    else
        shapeBlock<sync, true> (rows[0], rows[1], rows[2], block.increment, phase0, block.step, block.halfWave);
}

template <bool sync>
[[gnu::noinline]] void shapeBaseline (const int16_t (*rows)[32], uint32_t phase0,
                                      MultiWaveOscillator::Shaped& block) noexcept
{
    shapeRows<sync> (rows, phase0, block);
}

#if LUMO2_ENGINE_AVX2
/** shapeBlock() eight samples a vector. Sample k + 8 of the phase is
        sample k's plus 8 times sample k's increment plus 36 steps (the step
        sums differ by 8k + 44), so the lanes move on by additions. */
template <bool sync, bool mixed>
[[gnu::always_inline]] __attribute__ ((target ("avx2"))) inline void shapeLanes (
    const int16_t (*rows)[32], uint32_t phase0, MultiWaveOscillator::Shaped& block) noexcept
{
    const uint32_t inc0 = block.increment, ustep = block.step;
    const __m256i n = _mm256_setr_epi32 (1, 2, 3, 4, 5, 6, 7, 8);
    const __m256i u = _mm256_set1_epi32 ((int32_t) ustep);
    // Lane k holds the increment that sample k adds, inc0 + (k + 1) steps; P below holds the
    // phases after those additions.
    __m256i inc = _mm256_add_epi32 (_mm256_set1_epi32 ((int32_t) inc0), _mm256_mullo_epi32 (n, u));
    __m256i P =
        _mm256_add_epi32 (_mm256_add_epi32 (_mm256_set1_epi32 ((int32_t) phase0),
                                            _mm256_mullo_epi32 (n, _mm256_set1_epi32 ((int32_t) inc0))),
                          _mm256_mullo_epi32 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (stepSums)), u));
    // Between a sample and the one eight later, the increments added are its own plus 1 to 8
    // steps, and 1 + ... + 8 = 36. From sample 0 to 8 the step sum goes from 1 to 45: 8 steps
    // within the increments and these 36.
    const __m256i incStep = _mm256_set1_epi32 ((int32_t) (8u * ustep)),
                  phaseStep = _mm256_set1_epi32 ((int32_t) (36u * ustep));
    const __m256i half = _mm256_set1_epi32 (-32768);
    auto row = [rows] (int r, int k) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (rows[r] + k)); };
    for (int k = 0; k < 32; k += 8)
    {
        const __m256i top = _mm256_srai_epi32 (P, 16);
        // The exclusive-or with the sign gives P for positive values and -P - 1 for negative ones,
        // so even the lowest phase has a magnitude that fits: 2^31 - 1.
        const __m256i tri = _mm256_add_epi32 (
            _mm256_add_epi32 (_mm256_srai_epi32 (_mm256_xor_si256 (P, _mm256_srai_epi32 (P, 31)), 15), top), half);
        const __m256i s =
            _mm256_sub_epi32 (_mm256_srai_epi32 (P, 1), _mm256_mullo_epi32 (_mm256_cvtepi16_epi32 (row (1, k)), tri));
        __m256i y = s;
        if constexpr (sync && mixed)
        {
            const __m256i r0 = _mm256_cvtepi16_epi32 (row (0, k));
            // The low 32 bits of the product are the same for signed and unsigned factors, and the
            // logical shift matches the plain loop's unsigned one.
            const __m256i synced = _mm256_srli_epi32 (
                _mm256_mullo_epi32 (_mm256_add_epi32 (_mm256_slli_epi32 (r0, 5), _mm256_set1_epi32 (110592)), top), 16);
            // Shifting up and then arithmetically down sign-extends the low 16 bits, as the plain
            // loop's cast to int16_t does.
            const __m256i w =
                _mm256_srai_epi32 (_mm256_slli_epi32 (_mm256_sub_epi32 (synced, _mm256_srli_epi32 (s, 16)), 16), 16);
            y = _mm256_add_epi32 (s, _mm256_mullo_epi32 (_mm256_cvtepi16_epi32 (row (2, k)), w));
        }
        else if constexpr (! sync)
        {
            const __m256i r0 = _mm256_cvtepi16_epi32 (row (0, k));
            // The blend looks at the sign bit alone: a negative sum takes -49153, and zero or more
            // takes 49152.
            const __m256 below = _mm256_castsi256_ps (_mm256_add_epi32 (top, r0));
            const __m256i q =
                _mm256_castps_si256 (_mm256_blendv_ps (_mm256_castsi256_ps (_mm256_set1_epi32 (49152)),
                                                       _mm256_castsi256_ps (_mm256_set1_epi32 (-49153)), below));
            const __m256i pulse =
                _mm256_add_epi32 (_mm256_sub_epi32 (_mm256_srai_epi32 (r0, 1), _mm256_srai_epi32 (s, 15)), q);
            y = _mm256_add_epi32 (s, _mm256_mullo_epi32 (_mm256_cvtepi16_epi32 (row (2, k)), pulse));
        }
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (block.halfWave + k), _mm256_srai_epi32 (y, 1));
        // The phase moves first, because it needs the increments of the samples just written.
        P = _mm256_add_epi32 (_mm256_add_epi32 (P, _mm256_slli_epi32 (inc, 3)), phaseStep);
        inc = _mm256_add_epi32 (inc, incStep);
    }
}

template <bool sync>
__attribute__ ((target ("avx2"))) void shapeAvx2 (const int16_t (*rows)[32], uint32_t phase0,
                                                  MultiWaveOscillator::Shaped& block) noexcept
{
    // The two halves of the row are merged, so one test shows whether all 32 values are zero.
    const __m256i r2 = _mm256_or_si256 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (rows[2])),
                                        _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (rows[2] + 16)));
    if (sync && _mm256_testz_si256 (r2, r2))
        shapeLanes<sync, false> (rows, phase0, block);
    else
        shapeLanes<sync, true> (rows, phase0, block);
}
#endif
} // namespace

bool MultiWaveOscillator::avx2Shaping() noexcept
{
    // False at once when the AVX2 copies are not built in, otherwise decided by the processor.
    return LUMO2_ENGINE_AVX2 && EngineMath::cpuHasAvx2();
}

template <bool sync>
void MultiWaveOscillator::shape (int16_t vibrato, Shaped& block) noexcept
{
    // One thirty-second of the way to the target increment, plus vibrato in proportion to the
    // current increment. With both increments at 2^24 and a vibrato of 16384, the offset is 256 x
    // 16384 / 2 = 2097152 and the step 65536, so the block ends one eighth higher. The gap is
    // measured afresh in each block, which pulls the increment back towards its target. The 64-bit
    // arithmetic keeps the difference from overflowing.
    const int32_t step = (int32_t) ((((int64_t) targetIncrement - phaseIncrement) +
                                     (((int64_t) (phaseIncrement >> 16) * vibrato) >> 1)) >>
                                    5);
    // Unsigned copies, so that the phase may wrap without signed overflow.
    const uint32_t inc0 = (uint32_t) phaseIncrement, phase0 = (uint32_t) phase, ustep = (uint32_t) step;
    block.increment = inc0;
    block.step = ustep;
    // The state jumps to the block's end here, and the shapers work from the saved starting
    // values. The 528 is 1 + ... + 32, the last of stepSums. One call therefore uses up one block
    // of phase and needs one integration to follow it.
    phaseIncrement = (int32_t) (inc0 + 32u * ustep);
    phase = (int32_t) (phase0 + 32u * inc0 + 528u * ustep);
#if LUMO2_ENGINE_AVX2
    if (shapesWithAvx2)
        shapeAvx2<sync> (rampRows, phase0, block);
    else
#endif
        shapeBaseline<sync> (rampRows, phase0, block);
}

// shapeBlock() in the header calls both.
template void MultiWaveOscillator::shape<false> (int16_t, Shaped&) noexcept;
template void MultiWaveOscillator::shape<true> (int16_t, Shaped&) noexcept;

void MultiWaveOscillator::integrate (const Shaped& block) noexcept
{
    // The accumulator carries over from block to block, so blocks have to be integrated in the
    // order they were shaped.
    int32_t acc = integrator, gain[32];
    gains (block, gain);
    for (int k = 0; k < 32; ++k)
        out[k] = integrateSample (block.halfWave[k], gain[k], acc);
    integrator = acc;
}

void MultiWaveOscillator::process_saw_tri_pulse (int16_t vibrato) noexcept
{
    Shaped block;
    shape<false> (vibrato, block);
    integrate (block);
}

void MultiWaveOscillator::process_saw_tri_sync (int16_t vibrato) noexcept
{
    Shaped block;
    shape<true> (vibrato, block);
    integrate (block);
}

void MultiWaveOscillator::processPair (MultiWaveOscillator& a, bool aSync, int16_t aVibrato, MultiWaveOscillator& b,
                                       bool bSync, int16_t bVibrato) noexcept
{
    Shaped blockA, blockB;
    // Each oscillator picks its own wave, so a pulse can be paired with a synced one. a and b must
    // be two objects: both accumulators are loaded before the loop and stored after it, and a
    // shared one would lose a's result.
    aSync ? a.shape<true> (aVibrato, blockA) : a.shape<false> (aVibrato, blockA);
    bSync ? b.shape<true> (bVibrato, blockB) : b.shape<false> (bVibrato, blockB);
    // The two integrators side by side: neither waits for the other.
    int32_t accA = a.integrator, accB = b.integrator, gainA[32], gainB[32];
    gains (blockA, gainA);
    gains (blockB, gainB);
    for (int k = 0; k < 32; ++k)
    {
        a.out[k] = integrateSample (blockA.halfWave[k], gainA[k], accA);
        b.out[k] = integrateSample (blockB.halfWave[k], gainB[k], accB);
    }
    a.integrator = accA;
    b.integrator = accB;
}
