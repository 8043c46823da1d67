/*
 * Checks how a sample player fetches its frames in chunks and plays, loops and ends them.
 * startSample puts a request on the shared queue, serve answers it from the slots it is given, and
 * process plays the delivered chunk and asks for the next one. The tests keep to that order,
 * serving before each processed block, and depart from it where a full queue or an unanswered
 * request is the subject. Whether the player is still live tells a finished or refused note from a
 * sounding one.
 */
#include "audio/engine/SamplePlayer.h"

#include "support/EngineTestRig.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

namespace
{
struct PlayerFixture
{
    TestSampleSet set;
    SampleRequestQueue queue;
    SamplePlayer player;
    int16_t rows[3][32] {}; // unity gain, no saturation, no rectifier

    // The player keeps the address of this fixture's queue, so a fixture must not be copied or
    // moved.
    PlayerFixture() { player.queue = &queue; }

    std::vector<int16_t> render (int blocks, float speed = 1.0f)
    {
        std::vector<int16_t> out;
        const EngineSampleSlot slots[4] = { set.slot(), {}, {}, {} };
        for (int b = 0; b < blocks; ++b)
        {
            // Served before processing, so a request made by startSample or by the previous block
            // is answered in time for this one.
            queue.serve (slots);
            int16_t block[32];
            player.process (speed, rows, block);
            out.insert (out.end(), block, block + 32);
        }
        return out;
    }
};

// Every frame is non-zero and differs from its neighbours, so a skipped or repeated frame shows.
// In 14 frames each of the seven levels from 1000 to 1600 comes once with each sign, which sums to
// zero and leaves little offset for the shaper to remove.
std::vector<int16_t> zeroMeanFrames (int n)
{
    std::vector<int16_t> f ((size_t) n);
    for (int i = 0; i < n; ++i)
        f[(size_t) i] = (int16_t) ((i % 2 == 0 ? 1 : -1) * (1000 + (i % 7) * 100));
    return f;
}
} // namespace

TEST (SamplePlayerTest, AThousandFrameSlotAtItsPitchPlaysFrames0To998ThenZeros)
{
    PlayerFixture f;
    const auto frames = zeroMeanFrames (1000);
    f.set.setSlot (0, frames, 440.0f);
    f.player.startSample (&f.set.set, 60, 100, 440.0f, 0);
    EXPECT_EQ (f.player.nextLength, 1000);
    EXPECT_EQ (f.queue.count, 1);
    const auto out = f.render (34);
    // 8192 is one frame per output sample, as the comparison of out[k] with frames[k] below
    // confirms.
    EXPECT_EQ (f.player.speed, 8192);
    for (int k = 0; k < 999; ++k)
        EXPECT_NEAR (out[(size_t) k], frames[(size_t) k], 24) << k; // the shaper's slow offset removal
    // The last block, where the end comes, is not shaped: its frames are exact.
    for (int k = 992; k < 999; ++k)
        EXPECT_EQ (out[(size_t) k], frames[(size_t) k]) << k;
    for (size_t k = 999; k < out.size(); ++k)
        EXPECT_EQ (out[k], 0) << k;
    EXPECT_FALSE (f.player.isLive());
    EXPECT_EQ (f.player.currentChunk, nullptr);
}

TEST (SamplePlayerTest, ChunkLengthFollowsTheLoopEnd)
{
    struct Case
    {
        int length;
        int loopEnd;
        int firstChunk;
    };
    // The first chunk has 2048 frames unless the slot is shorter, as with 1500, or the loop ends
    // just past 2048. Ends of 2049 and 2300, 1 and 252 frames beyond, give 1024; 2432, 384 beyond,
    // keeps 2048.
    const Case cases[] = { { 5000, 2300, 1024 }, { 5000, 3000, 2048 }, { 5000, 0, 2048 },
                           { 1500, 0, 1500 },    { 5000, 2049, 1024 }, { 5000, 2432, 2048 } };
    for (const auto& c : cases)
    {
        PlayerFixture f;
        f.set.setSlot (0, std::vector<int16_t> ((size_t) c.length, 100), 100.0f, 0, c.loopEnd);
        f.player.startSample (&f.set.set, 60, 100, 100.0f, 0);
        EXPECT_EQ (f.player.nextLength, c.firstChunk) << c.loopEnd;
    }
}

TEST (SamplePlayerTest, LoopsWrapWithinOneChunkOrAskForTheLoopStartAhead)
{
    {
        PlayerFixture f;
        std::vector<int16_t> frames (1500);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = (int16_t) (i * 10);
        f.set.setSlot (0, frames, 100.0f, 100, 600);
        f.player.startSample (&f.set.set, 60, 100, 100.0f, 0);
        int wraps = 0;
        int32_t last = 0;
        for (int b = 0; b < 100; ++b)
        {
            f.render (1);
            // The position counts from the start of the current chunk, with 15 fractional bits.
            const int32_t frame = f.player.currentStartFrame + (f.player.position >> 15);
            EXPECT_LT (frame, 600) << b; // never past the loop end
            // A block advances 32 frames and the loop is 500 long, so no block can wrap twice and
            // a smaller frame number means exactly one wrap.
            wraps += frame < last ? 1 : 0;
            last = frame;
            EXPECT_EQ (f.queue.count, 0) << b; // the whole loop lies in the first chunk
        }
        // 100 blocks are 3200 frames: 600 up to the first wrap, then one wrap per 500, which gives
        // about six.
        EXPECT_GE (wraps, 5);
        EXPECT_TRUE (f.player.isLive());
    }
    {
        PlayerFixture f;
        f.set.setSlot (0, zeroMeanFrames (8000), 100.0f, 500, 5000);
        f.player.startSample (&f.set.set, 60, 100, 100.0f, 0);
        bool askedForLoopStart = false;
        for (int b = 0; b < 400; ++b)
        {
            f.render (1);
            // Looked at between blocks, because the next render serves the queue before it plays.
            // The loop of 4500 frames is longer than a chunk, so its start has to be fetched
            // again.
            if (f.player.requestPending && f.player.nextStartFrame == 500)
                askedForLoopStart = true;
            ASSERT_TRUE (f.player.isLive()) << b;
        }
        EXPECT_TRUE (askedForLoopStart);
    }
}

TEST (SamplePlayerTest, NegativePitchPlaysAtAFixedRateForEveryNote)
{
    for (int note : { 30, 60, 100 })
    {
        PlayerFixture f;
        f.set.setSlot (0, zeroMeanFrames (3000), -1.0f);
        f.player.startSample (&f.set.set, (uint8_t) note, 100, 2000.0f, 12);
        f.render (2);
        EXPECT_EQ (f.player.speed, 8192) << note;
    }
}

TEST (SamplePlayerTest, UnusableSlotsAndLoopsPlaySilenceOrOnce)
{
    PlayerFixture f;
    f.set.setSlot (0, {}, 440.0f); // empty slot
    f.player.startSample (&f.set.set, 60, 100, 440.0f, 0);
    EXPECT_FALSE (f.player.isLive());
    f.set.set.sampleMap[0][0] = 96; // above the slots
    f.player.startSample (&f.set.set, 60, 100, 440.0f, 0);
    EXPECT_FALSE (f.player.isLive());
    // A pitch read as NaN from a preset, or zero for a note of no frequency,
    // gives no speed to play at.
    for (const auto& [pitch, frequency] :
         { std::pair { std::numeric_limits<float>::quiet_NaN(), 440.0f }, std::pair { 0.0f, 0.0f } })
    {
        PlayerFixture h;
        h.set.setSlot (0, zeroMeanFrames (1000), pitch);
        h.player.startSample (&h.set.set, 60, 100, frequency, 0);
        EXPECT_FALSE (h.player.isLive());
    }

    PlayerFixture g;
    g.set.setSlot (0, zeroMeanFrames (3000), 440.0f, 2500, 1000); // loop start after its end
    g.player.startSample (&g.set.set, 60, 100, 440.0f, 0);
    EXPECT_EQ (g.player.looping, 0);
    // 120 blocks are 3840 samples, enough to pass the end of 3000 frames played once.
    const auto out = g.render (120);
    EXPECT_FALSE (g.player.isLive());
    EXPECT_EQ (out.back(), 0);
}

TEST (SamplePlayerTest, AFullQueueHoldsARequestUntilTheNextBlock)
{
    TestSampleSet set;
    set.setSlot (0, zeroMeanFrames (3000), 440.0f);
    SampleRequestQueue queue;
    // Sized once and never grown, because the queue refers to players by address.
    std::vector<SamplePlayer> players (SampleRequestQueue::capacity + 1);
    for (auto& p : players)
    {
        p.queue = &queue;
        p.startSample (&set.set, 60, 100, 440.0f, 0);
        p.startSample (&set.set, 60, 100, 440.0f, 0); // a second note-on is listed once
    }
    // There is one player more than the queue can list, so the last one has to wait. Had the
    // second note-ons been listed again, the queue would have filled up sooner.
    EXPECT_EQ (queue.count, SampleRequestQueue::capacity);
    SamplePlayer& late = players.back();
    EXPECT_EQ (late.waitingForRoom, 1);

    const EngineSampleSlot slots[4] = { set.slot(), {}, {}, {} };
    int16_t rows[3][32] {}, out[32];
    queue.serve (slots);
    EXPECT_EQ (late.nextChunk, nullptr);
    // The serve above made room, so this call can list the request; the chunk arrives only with
    // the next serve.
    late.process (1.0f, rows, out); // silent, and now listed
    EXPECT_EQ (late.waitingForRoom, 0);
    EXPECT_TRUE (late.isLive());
    queue.serve (slots);
    late.process (1.0f, rows, out);
    EXPECT_NE (late.currentChunk, nullptr);
    for (size_t i = 0; i + 1 < players.size(); ++i)
    {
        players[i].process (1.0f, rows, out);
        EXPECT_NE (players[i].currentChunk, nullptr) << i;
    }
}

TEST (SamplePlayerTest, RequestsForSetsNoPartHoldsLeaveTheChunkEmpty)
{
    PlayerFixture f;
    f.set.setSlot (0, zeroMeanFrames (3000), 440.0f);
    f.player.startSample (&f.set.set, 60, 100, 440.0f, 0);
    const EngineSampleSlot none[4] = {};
    f.queue.serve (none);
    EXPECT_EQ (f.player.nextChunk, nullptr);
    int16_t out[32];
    // Calls process directly, since render would serve the real slot. The player has to give up by
    // itself, and the last block must be silent.
    for (int b = 0; b < 30; ++b)
        f.player.process (1.0f, f.rows, out);
    EXPECT_FALSE (f.player.isLive());
    for (auto x : out)
        EXPECT_EQ (x, 0);
}
