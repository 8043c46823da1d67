/*
 * Runs a serial port and its two streams against a pseudo-terminal, whose master end plays the
 * device. What the port sends arrives through the fixture's callback in a shared vector; what the
 * port is to receive is written with pty.write and read through the input stream. Streams are
 * built only on a port that is already open. The waits have time limits, so bytes that never come
 * fail a test instead of hanging it.
 */
#include "platform/SerialPort.h"
#include "platform/SerialPortInputStream.h"
#include "platform/SerialPortOutputStream.h"
#include "support/MessageLoopWait.h"
#include "support/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
struct SerialPortTest : ::testing::Test
{
    PseudoTerminal pty;
    // Guards fromPort, which the terminal's callback fills while a test may be reading it.
    std::mutex lock;
    std::vector<uint8_t> fromPort;

    void SetUp() override
    {
        ASSERT_TRUE (pty.open());
        pty.start (
            [this] (const uint8_t* b, size_t n)
            {
                std::lock_guard<std::mutex> l (lock);
                fromPort.insert (fromPort.end(), b, b + n);
            });
    }

    // Locks only for the size, so it can be polled inside a wait; a test that compares the content
    // takes the lock itself.
    size_t received()
    {
        std::lock_guard<std::mutex> l (lock);
        return fromPort.size();
    }
};
} // namespace

TEST_F (SerialPortTest, OpensExclusivelyInRawModeAt115200)
{
    SerialPort port;
    ASSERT_TRUE (port.open (pty.getSlavePath()));
    EXPECT_FALSE (port.isClosed());

    ASSERT_TRUE (port.setConfig (SerialPortConfig (115200, 8, SerialPortConfig::ParityNone,
                                                   SerialPortConfig::StopBitsOne, SerialPortConfig::FlowControlNone)));
    SerialPortConfig read;
    ASSERT_TRUE (port.getConfig (read));
    EXPECT_EQ (read.baudRate, 115200);
    EXPECT_EQ (read.dataBits, 8);
    EXPECT_EQ (read.parity, SerialPortConfig::ParityNone);
    EXPECT_EQ (read.stopBits, SerialPortConfig::StopBitsOne);

    SerialPort second;
    // The first port still holds the terminal, so the same path is refused here and accepted at
    // the end, once that port has closed.
    EXPECT_FALSE (second.open (pty.getSlavePath()));
    EXPECT_TRUE (second.isClosed());

    port.close();
    EXPECT_TRUE (port.isClosed());
    EXPECT_TRUE (second.open (pty.getSlavePath()));
}

TEST_F (SerialPortTest, RefusesWhatIsNotAReachableTerminal)
{
    juce::TemporaryFile plain;
    ASSERT_TRUE (plain.getFile().replaceWithText ("x"));
    SerialPort port;
    // The first path doesn't exist; the second is a file but no terminal. Either way the port must
    // stay unusable, so setting and reading the configuration fail too.
    for (auto path : { juce::String ("/nonexistent/ttyACM9"), plain.getFile().getFullPathName() })
    {
        EXPECT_FALSE (port.open (path)) << path;
        EXPECT_FALSE (port.setConfig (SerialPortConfig()));
        SerialPortConfig c;
        EXPECT_FALSE (port.getConfig (c));
    }
}

TEST_F (SerialPortTest, StreamsCarryEveryByteBothWaysUnchanged)
{
    SerialPort port;
    ASSERT_TRUE (port.open (pty.getSlavePath()));
    ASSERT_TRUE (port.setConfig (SerialPortConfig()));

    // Every byte value, including those a cooked terminal would translate.
    std::vector<uint8_t> all;
    for (int round = 0; round < 8; ++round)
        for (int b = 0; b < 256; ++b)
            all.push_back ((uint8_t) b);

    SerialPortOutputStream out (port);
    ASSERT_TRUE (out.write (all.data(), all.size()));
    ASSERT_TRUE (MessageLoopWait::until ([&] { return received() >= all.size(); }, 10000));
    {
        std::lock_guard<std::mutex> l (lock);
        EXPECT_EQ (fromPort, all);
    }

    SerialPortInputStream in (port);
    ASSERT_TRUE (pty.write (all.data(), all.size()));
    std::vector<uint8_t> got;
    uint8_t chunk[300];
    ASSERT_TRUE (MessageLoopWait::until (
        [&]
        {
            while (! in.isExhausted())
            {
                const int n = in.read (chunk, sizeof (chunk));
                // An error ends the wait at once instead of running out its 10 s; the comparison
                // below then judges what had come.
                if (n < 0)
                    return true;
                got.insert (got.end(), chunk, chunk + n);
            }
            return got.size() >= all.size();
        },
        10000));
    EXPECT_EQ (got, all);
}

TEST_F (SerialPortTest, HangUpMarksThePortClosedAndReadsFail)
{
    SerialPort port;
    ASSERT_TRUE (port.open (pty.getSlavePath()));
    ASSERT_TRUE (port.setConfig (SerialPortConfig()));
    SerialPortInputStream in (port);
    SerialPortOutputStream out (port);

    pty.closeMaster();
    // The test does no reading or writing here: the port has to notice the hang-up by itself.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return port.isClosed(); }, 10000));
    // A closed port doesn't count as exhausted, so a loop that reads until exhaustion still calls
    // read and gets the -1 instead of taking the end for a pause.
    EXPECT_FALSE (in.isExhausted());
    uint8_t b;
    EXPECT_EQ (in.read (&b, 1), -1);
    EXPECT_FALSE (out.write (&b, 1));
}

TEST_F (SerialPortTest, BurstsLargerThanTheTerminalHoldsArriveWholeAndInOrder)
{
    SerialPort port;
    ASSERT_TRUE (port.open (pty.getSlavePath()));
    ASSERT_TRUE (port.setConfig (SerialPortConfig()));

    // Far more than a pseudo-terminal holds, so writes meet a full device
    // (the rest waits for the stream's thread) and reads meet both the read
    // ahead and the device itself.
    std::vector<uint8_t> burst (256 * 1024);
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte
    // 256 is 1792 + 1, stored as 1. A lost or swapped block of 256 bytes therefore shows.
    for (size_t i = 0; i < burst.size(); ++i)
        burst[i] = (uint8_t) (i * 7 + i / 251);

    SerialPortOutputStream out (port);
    for (size_t at = 0; at < burst.size(); at += 1000)
        ASSERT_TRUE (out.write (burst.data() + at, std::min ((size_t) 1000, burst.size() - at)));
    ASSERT_TRUE (MessageLoopWait::until ([&] { return received() >= burst.size(); }, 20000));
    {
        std::lock_guard<std::mutex> l (lock);
        // Compared inside EXPECT_TRUE so that a failure doesn't print the elements of two large
        // vectors.
        EXPECT_TRUE (fromPort == burst);
    }

    SerialPortInputStream in (port);
    // Sends from a thread of its own, because the terminal can't hold the burst and the reads
    // below must make room while it is written.
    std::thread sender ([&] { EXPECT_TRUE (pty.write (burst.data(), burst.size())); });
    std::vector<uint8_t> got;
    uint8_t chunk[1024];
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (got.size() < burst.size() && juce::Time::getMillisecondCounter() < deadline)
    {
        // A short wait, so the deadline is looked at again even when nothing arrives.
        in.waitForData (20);
        while (! in.isExhausted())
        {
            const int n = in.read (chunk, sizeof (chunk));
            ASSERT_GE (n, 0);
            got.insert (got.end(), chunk, chunk + n);
        }
    }
    sender.join();
    EXPECT_TRUE (got == burst);
    EXPECT_FALSE (port.isClosed());
}

TEST_F (SerialPortTest, EveryWaitAfterTheLastReadEndsWhenTheNextBytesArrive)
{
    SerialPort port;
    ASSERT_TRUE (port.open (pty.getSlavePath()));
    ASSERT_TRUE (port.setConfig (SerialPortConfig()));
    SerialPortInputStream in (port);

    // Message by message, as a link reads answers: each wait comes after the
    // reads took all that had arrived, and must still hear of what comes
    // next. Sizes below, at and above one read's worth, so that reads end
    // both short and full.
    uint8_t chunk[1024];
    // At 3000 bytes, for example, reads that find everything there return 1024, 1024 and 952.
    for (const size_t size : { (size_t) 1, (size_t) 10, (size_t) 1023, (size_t) 1024, (size_t) 1025, (size_t) 3000 })
        for (int round = 0; round < 20; ++round)
        {
            std::vector<uint8_t> message (size);
            // Starts each round one value higher, so bytes left over from the round before don't
            // pass for the new message.
            for (size_t i = 0; i < size; ++i)
                message[i] = (uint8_t) (i + (size_t) round);
            ASSERT_TRUE (pty.write (message.data(), message.size()));

            std::vector<uint8_t> got;
            const auto deadline = juce::Time::getMillisecondCounter() + 10000;
            while (got.size() < size && juce::Time::getMillisecondCounter() < deadline)
            {
                in.waitForData (10000);
                while (! in.isExhausted())
                {
                    const int n = in.read (chunk, sizeof (chunk));
                    ASSERT_GE (n, 0);
                    got.insert (got.end(), chunk, chunk + n);
                }
            }
            ASSERT_TRUE (got == message) << size << " bytes, round " << round;
        }
}
