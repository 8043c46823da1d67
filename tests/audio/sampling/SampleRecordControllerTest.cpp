/*
 * Drives a SampleRecordController against a virtual audio device and checks the WAV files,
 * messages and log lines that come out. A test builds both with open(), starts a recording, pushes
 * blocks through with play() and stops it; the finished file is then read back by soxi or a JUCE
 * reader. The test decides when the device plays a block, while the writer thread runs at its own
 * pace, and the count in WrittenFrames keeps the two together. The device manager is a shared
 * resource, so the destructor closes the device again.
 */
#include "audio/sampling/SampleRecordController.h"

#include "foundation/Pathfinder.h"
#include "support/LogLineRecorder.h"
#include "support/TemporaryHome.h"
#include "support/VirtualAudioDeviceType.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
/** Counts the frames the writer thread has put into the file. */
struct WrittenFrames : juce::AudioFormatWriter::ThreadedWriter::IncomingDataReceiver
{
    void reset (int, double, juce::int64) override {}
    void addBlock (juce::int64, const juce::AudioBuffer<float>&, int, int numSamples) override { frames += numSamples; }
    // Atomic because addBlock() runs on the writer thread while play() reads the count on the
    // test's thread.
    std::atomic<juce::int64> frames { 0 };
};

/** A controller over the shared device manager's virtual device. */
struct RecordFixture : ::testing::Test
{
    TemporaryHome home;
    LogLineRecorder log;
    juce::SharedResourcePointer<juce::AudioDeviceManager> devices;
    juce::AudioSourcePlayer player;
    std::unique_ptr<SampleRecordController> controller;
    VirtualAudioDeviceType::Device* device = nullptr;
    WrittenFrames written;

    // The bits of inputs pick the channels: 0b11 is inputs 0 and 1, 0b1001 is inputs 0 and 3.
    void open (VirtualAudioDeviceType::Settings settings = {}, int inputs = 0b11)
    {
        device = VirtualAudioDeviceType::open (*devices, settings, inputs);
        controller = std::make_unique<SampleRecordController> (player);
        // A fixed clock makes the file name predictable. JUCE counts months from zero, so the 2 is
        // March; the 30 seconds do not show in the name.
        controller->clock = [] { return juce::Time (2024, 2, 5, 14, 7, 30); };
    }

    ~RecordFixture() override
    {
        // The controller must go before the members do: written is declared after it and would be
        // destroyed first, while the writer could still be calling it.
        controller.reset();
        devices->closeAudioDevice();
    }

    /** Plays the blocks, never letting the writer fall a FIFO behind, so
        no block is dropped however slow the disk is. */
    void play (int blocks)
    {
        controller->threadedWriter->setDataReceiver (&written);
        const auto pumpedBefore = device->framesPlayed;
        for (int b = 0; b < blocks; ++b)
        {
            const auto deadline = juce::Time::getMillisecondCounter() + 20000;
            // The backlog is the frames pumped less the frames written. Above half the FIFO the
            // loop yields, so that the next block finds room; after 20 seconds it goes on
            // regardless, so a stuck writer cannot hold the loop for good.
            while (device->framesPlayed - pumpedBefore - written.frames > SampleRecordController::fifoFrames / 2 &&
                   juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::yield();
            device->pump (1);
        }
    }

    juce::String soxi (const char* option, const juce::File& file)
    {
        // A missing program gives a text that matches no expected value, so the comparison fails
        // with the reason in view.
        juce::ChildProcess p;
        if (! p.start (juce::StringArray { "soxi", option, file.getFullPathName() }))
            return "soxi missing";
        return p.readAllProcessOutput().trim();
    }
};
} // namespace

TEST_F (RecordFixture, RecordsTheInputIntoATimestampedWavThatSoxReadsBack)
{
    open();
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (controller->startRecording()) << controller->errorMessage;
    EXPECT_TRUE (controller->writerThread.isThreadRunning());
    EXPECT_EQ (controller->writerThread.getThreadName(), "Sample recorder");
    EXPECT_EQ (player.getCurrentSource(), controller->recorder.get());

    // A second start while recording is refused and leaves the recording.
    EXPECT_FALSE (controller->startRecording());
    EXPECT_EQ (controller->errorMessage, "already recording");
    EXPECT_TRUE (controller->isRecording());

    // Two seconds in whole blocks: 96511 / 512 gives 188 blocks, or 96256 frames. That is 256 more
    // than two seconds, which is why the frame count from soxi has a tolerance of one block.
    const int blocks = (2 * 48000 + 511) / 512;
    play (blocks);
    const auto level = controller->recorder->latestSnapshot();
    EXPECT_NEAR (level.peak, 0.5f, 0.01f);
    // A sine with a peak of 0.5 has an RMS of 0.5 / sqrt (2), about 0.3536.
    EXPECT_NEAR (level.rms, 0.3536f, 0.01f);
    EXPECT_NEAR (level.seconds, blocks * 512 / 48000.0f, 0.001f);
    EXPECT_TRUE (level.recording);
    EXPECT_EQ (device->outputBlocks.load(), blocks);

    ASSERT_TRUE (controller->stopRecording());
    EXPECT_FALSE (controller->stopRecording());
    EXPECT_FALSE (controller->writerThread.isThreadRunning());
    EXPECT_EQ (player.getCurrentSource(), nullptr);
    // The refused second stop must not log again.
    EXPECT_EQ (log.count ("end recording sample."), 1);

    const auto file = controller->recordedFile;
    EXPECT_EQ (file, Pathfinder::getRecordingTempPath().getChildFile ("2024-03-05-14-07.wav"));
    EXPECT_EQ (soxi ("-r", file), "48000");
    EXPECT_EQ (soxi ("-c", file), "2");
    EXPECT_EQ (soxi ("-b", file), "24");
    EXPECT_NEAR (soxi ("-s", file).getLargeIntValue(), 2 * 48000, 512);

    // What the file holds is the sine the input played.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> samples (2, 4800);
    // Reads from one second in. A 440 Hz sine has finished 440 whole cycles there, so its phase is
    // zero again, and frame 100 of the buffer lies 330 degrees on, at about -0.25.
    reader->read (&samples, 0, 4800, 48000, true, true);
    EXPECT_NEAR (samples.getMagnitude (0, 0, 4800), 0.5f, 0.01f);
    EXPECT_NEAR (samples.getSample (1, 100),
                 0.5f * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * 100 / 48000), 0.001);
}

TEST_F (RecordFixture, EachDeviceFaultRefusesTheStartWithItsText)
{
    struct Case
    {
        const char* what;
        double rate;
        int bitDepth;
        int inputs;
        bool device;
        const char* text;
    };
    // A rate of -1 is not itself a fault: the last two rows use it and are refused for their
    // inputs and their bit depth.
    const Case cases[] = {
        { "no device", -1, 24, 0b11, false,
          "There is no available audio device.\nPlease correct audio device settings." },
        { "rate 0", 0, 24, 0b11, true,
          "The selected sample rate of 0 is illegal.\nPlease correct audio device settings." },
        { "no inputs", -1, 24, 0, true,
          "There are no channels available to record.\nPlease correct audio device settings." },
        { "bit depth 0", -1, 0, 0b11, true, "Invalid bit depth setting.\nPlease correct audio device settings." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VirtualAudioDeviceType::Settings settings;
        settings.reportedRate = c.rate;
        settings.bitDepth = c.bitDepth;
        open (settings, c.inputs);
        // The device is closed after the controller was built, so its absence is first met by
        // startRecording().
        if (! c.device)
            devices->closeAudioDevice();

        EXPECT_FALSE (controller->startRecording());
        EXPECT_EQ (controller->errorMessage, c.text);
        EXPECT_EQ (controller->recorder, nullptr);
        EXPECT_EQ (player.getCurrentSource(), nullptr);
        EXPECT_FALSE (controller->writerThread.isThreadRunning());
        EXPECT_EQ (log.count (juce::String (c.text).upToFirstOccurrenceOf ("\n", false, false)), 1);
        // Gone before the next open(), which would otherwise build the new controller while the
        // old one still existed on the same player.
        controller.reset();
        log.lines();
    }
}

TEST_F (RecordFixture, RecordingsOfOneMinuteGetNumberedNamesAndGappedInputsWidenTheFile)
{
    const auto folder = Pathfinder::getRecordingTempPath();
    const auto clock = [] { return juce::Time (2024, 2, 5, 14, 7, 0); };
    juce::StringArray names;
    for (int i = 0; i < 3; ++i)
    {
        const auto file = SampleRecordController::chooseRecordingFile (folder, clock);
        // The name depends on which files exist, so this one has to be created before the next
        // call, or the same name would come back.
        ASSERT_TRUE (file.create().wasOk());
        names.add (file.getFileName());
    }
    EXPECT_EQ (names.joinIntoString (" "), "2024-03-05-14-07.wav 2024-03-05-14-07-1.wav 2024-03-05-14-07-2.wav");

    // Inputs 0 and 3 only: four channels in the file.
    open ({}, 0b1001);
    ASSERT_TRUE (controller->startRecording()) << controller->errorMessage;
    // The fixture's clock is in the same minute as the three files above, so the controller
    // arrives at suffix 3.
    EXPECT_EQ (controller->recordedFile.getFileName(), "2024-03-05-14-07-3.wav");
    play (10);
    ASSERT_TRUE (controller->stopRecording());
    // The highest input in use sets the width: bit 3 gives 3 + 1 channels.
    EXPECT_EQ (soxi ("-c", controller->recordedFile), "4");

    // The page's controller empties the folder when it goes.
    controller.reset();
    EXPECT_FALSE (folder.getChildFile ("2024-03-05-14-07.wav").exists());
}
