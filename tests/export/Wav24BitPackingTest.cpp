/*
 * Packs random frames twice, through the writer's reference functions in one go and through a
 * streaming writer in pieces, and requires the same bytes. Each round draws its count, then its
 * samples, then the lengths of the pieces from one generator, so adding or moving a draw changes
 * the data that follows it. Float frames are checked before integer frames, and both use one
 * buffer of expected bytes.
 */
#include "export/Wav24BitWriter.h"
#include "support/KernelComparison.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

// The writer's vector packing (four frames at a time, and eight for integer
// frames where the processor runs AVX2) against its one-sample-at-a-time
// form, on random lengths split into random calls so that every loop starts
// and ends at every offset, bit for bit.

using KernelComparison::sameBits;

namespace
{
/** A count in [0, 80], a multiple of four or eight or one off them one time in three. */
int drawCount (std::mt19937& r)
{
    // 8 leaves nothing over for a loop of four or eight, 9 leaves one frame, and 15 leaves three
    // or seven.
    const int edges[] = { 0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33 };
    return r() % 3 == 0 ? edges[r() % std::size (edges)] : (int) (r() % 81);
}

float drawFloat (std::mt19937& r)
{
    // Both neighbours of 1 and of -1, half a 24-bit step (0.5 / 2^23), half a 32-bit one,
    // subnormals (1.0e-40), NaN and infinity in both signs, and a finite value that overflows a
    // float when scaled up.
    const float edges[] = { 0.0f,
                            -0.0f,
                            1.0f,
                            -1.0f,
                            std::nextafter (1.0f, 2.0f),
                            std::nextafter (1.0f, 0.0f),
                            std::nextafter (-1.0f, -2.0f),
                            std::nextafter (-1.0f, 0.0f),
                            0.5f / 8388608.0f,
                            -0.5f / 8388608.0f,
                            0.5f / 2147483648.0f,
                            1.0e-40f,
                            -1.0e-40f,
                            std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            3.0e38f };
    if (r() % 4 == 0)
        return edges[r() % std::size (edges)];
    // A fifth of this range lies past full scale: 0.5 of its width of 2.5.
    return std::uniform_real_distribution<float> (-1.25f, 1.25f) (r);
}

// Between 2^30 and 2^31 floats are 128 apart, while a 24-bit step is 256. So 2^30 + 128 is exactly
// 4194304.5 steps and 2^30 + 384 is 4194305.5, ties whose even neighbours lie below and above. As
// a float, INT_MAX - 64 rounds down to 2^31 - 128, but INT_MAX rounds up to 2^31.
int32_t drawSample (std::mt19937& r)
{
    // Where the float's rounding changes: 2^30 and its neighbours in steps of 128.
    const int32_t edges[] = { 0,
                              -1,
                              1,
                              INT_MAX,
                              INT_MIN,
                              INT_MAX - 64,
                              INT_MIN + 64,
                              1 << 30,
                              (1 << 30) + 128,
                              (1 << 30) + 256,
                              (1 << 30) + 384,
                              -(1 << 30),
                              -(1 << 30) - 128,
                              -(1 << 30) - 256,
                              (1 << 24) + 1,
                              -(1 << 24) - 1,
                              255,
                              256,
                              -256 };
    if (r() % 4 == 0)
        return edges[r() % std::size (edges)];
    return (int32_t) r();
}

/** The data chunk's bytes of a writer fed count frames, in one to three calls of random lengths. */
template <typename Add>
std::vector<uint8_t> writtenFrames (std::mt19937& r, int count, Add&& add)
{
    juce::MemoryOutputStream stream;
    {
        Wav24BitWriter writer (stream, 48000.0, count);
        int done = 0;
        for (int call = 0; call < 2 && done < count; ++call)
        {
            // May be zero or all that is left: of 9 frames, draws of 4 and 0 leave 5 for the last
            // call.
            const int now = (int) (r() % (unsigned) (count - done + 1));
            EXPECT_TRUE (add (writer, done, now));
            done += now;
        }
        // Runs even with nothing left, so a count of zero still makes one empty call.
        EXPECT_TRUE (add (writer, done, count - done));
        EXPECT_TRUE (writer.finish());
    }
    const auto* bytes = static_cast<const uint8_t*> (stream.getData());
    return { bytes + Wav24BitWriter::headerBytes, bytes + stream.getDataSize() };
}
} // namespace

TEST (Wav24BitPackingTest, VectorPackingMatchesTheScalarForm)
{
    KernelComparison::forEachSeededRound (
        300,
        [] (std::mt19937& r)
        {
            const int count = drawCount (r);
            SCOPED_TRACE ("frames " + std::to_string (count));
            std::vector<float> left ((size_t) count), right ((size_t) count);
            std::vector<int32_t> interleaved (2 * (size_t) count);
            for (int i = 0; i < count; ++i)
            {
                left[(size_t) i] = drawFloat (r);
                right[(size_t) i] = drawFloat (r);
                interleaved[2 * (size_t) i] = drawSample (r);
                interleaved[2 * (size_t) i + 1] = drawSample (r);
            }
            // The spare byte keeps data() pointing at real storage for a count of zero; the
            // comparisons stop before it.
            std::vector<uint8_t> expected (6 * (size_t) count + 1);

            Wav24BitWriter::packReference (left.data(), right.data(), count, expected.data());
            const auto fromFloats = writtenFrames (r, count,
                                                   [&] (Wav24BitWriter& w, int first, int n)
                                                   { return w.add (left.data() + first, right.data() + first, n); });
            // Checked first, since the comparison reads this many bytes from expected too.
            ASSERT_EQ (fromFloats.size(), 6 * (size_t) count);
            ASSERT_TRUE (sameBits (expected.data(), fromFloats.data(), fromFloats.size())) << "float frames";

            // Overwrites the float result, so that comparison has to be finished by now.
            Wav24BitWriter::packFramesReference (interleaved.data(), count, expected.data());
            const auto fromIntegers = writtenFrames (r, count,
                                                     [&] (Wav24BitWriter& w, int first, int n)
                                                     { return w.addFrames (interleaved.data() + 2 * first, n); });
            ASSERT_EQ (fromIntegers.size(), 6 * (size_t) count);
            ASSERT_TRUE (sameBits (expected.data(), fromIntegers.data(), fromIntegers.size())) << "integer frames";
        });
}
