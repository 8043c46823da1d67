#include "export/RenderedSoundQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
/** A block whose left samples count up from `first` and whose right ones count down. */
juce::AudioBuffer<float> countingBlock (int first, int size)
{
    juce::AudioBuffer<float> block (2, size);
    for (int i = 0; i < size; ++i)
    {
        block.setSample (0, i, (float) (first + i));
        block.setSample (1, i, (float) -(first + i));
    }
    return block;
}
} // namespace

TEST (RenderedSoundQueueTest, CarriesTheSongInOrderThroughARingSmallerThanItAndEndsWithItsLength)
{
    // Blocks of 100 through a ring of 1000 read 64 at a time: pushes wait for
    // room, reads for samples, and both wrap around the ring's end.
    constexpr int blocks = 37, blockSize = 100, readSize = 64;
    RenderedSoundQueue queue (1000);
    std::thread render (
        [&]
        {
            for (int b = 0; b < blocks; ++b)
                ASSERT_TRUE (queue.push (countingBlock (b * blockSize, blockSize)));
            queue.end();
        });

    std::vector<float> left (readSize), right (readSize);
    juce::int64 position = 0;
    bool inOrder = true;
    for (;;)
    {
        const auto length = queue.waitForLength (position + readSize);
        if (length <= position)
            break;
        const int count = (int) std::min<juce::int64> (readSize, length - position);
        // Fewer than asked for only at the song's end.
        EXPECT_TRUE (count == readSize || length == blocks * blockSize);
        queue.read (position, count, left.data(), right.data());
        for (int i = 0; i < count; ++i)
            inOrder =
                inOrder && left[(size_t) i] == (float) (position + i) && right[(size_t) i] == (float) -(position + i);
        position += count;
    }
    render.join();
    EXPECT_TRUE (inOrder);
    EXPECT_EQ (position, blocks * blockSize);
    EXPECT_EQ (queue.waitForLength (position + readSize), blocks * blockSize);
}

TEST (RenderedSoundQueueTest, AWriterThatClosesTheQueueStopsTheRenderWaitingForRoom)
{
    RenderedSoundQueue queue (256);
    ASSERT_TRUE (queue.push (countingBlock (0, 256))); // the ring is full

    std::atomic<int> pushed { -1 };
    std::thread render ([&] { pushed = queue.push (countingBlock (256, 256)) ? 1 : 0; });
    queue.close();
    render.join();
    EXPECT_EQ (pushed.load(), 0);
    EXPECT_FALSE (queue.push (countingBlock (512, 1)));
}
