#include "audio/sampling/SampleConversion.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST (SampleConversionTest, BufferHoldsEachSampleAsItConvertsAlone)
{
    // Rounding edges, both ends of the range and beyond, and a value that is
    // not a number (silence); 20 values, so that some take the path of many
    // samples at once and some the one after it.
    const std::vector<float> x { 0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 0.99999f,
                                 -0.99999f,
                                 1.5f,
                                 -1.5f,
                                 2.0f,
                                 -2.0f,
                                 0.5f / 32768.0f,
                                 -0.5f / 32768.0f,
                                 1.5f / 32768.0f,
                                 -1.5f / 32768.0f,
                                 0.25f,
                                 -0.7f,
                                 1.00002f,
                                 -1.00002f,
                                 1.0e-9f,
                                 std::numeric_limits<float>::quiet_NaN() };
    const auto buffer = SampleConversion::toBuffer16 (x.data(), (uint32_t) x.size());
    ASSERT_EQ (buffer->length, x.size());
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_EQ (buffer->data[i], SampleConversion::toSample16 (x[i])) << i;
    EXPECT_EQ (buffer->data[2], 32767);
    EXPECT_EQ (buffer->data[3], -32767);
    EXPECT_EQ (buffer->data[9], -32768);
    EXPECT_EQ (buffer->data[19], 0);
}
