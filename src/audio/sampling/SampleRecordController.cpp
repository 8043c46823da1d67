/*
 * Builds the recording chain from the file towards the device and takes it down from the device
 * towards the file. The recorder keeps a raw pointer to the threaded writer and the player one to
 * the recorder, so each object must be attached after, and released before, the one it uses. A
 * non-null recorder with its flag set is what counts as recording. A finished file lives only
 * until the temporary folder is cleaned, which the destructor also does.
 */
#include "audio/sampling/SampleRecordController.h"

#include "foundation/DebugLog.h"
#include "foundation/Pathfinder.h"

namespace
{
const juce::String tag ("SampleRecordController");

juce::File recordingFolder()
{
    return Pathfinder::getRecordingTempPath();
}
} // namespace

SampleRecordController::SampleRecordController (juce::AudioSourcePlayer& p) : player (p) {}

SampleRecordController::~SampleRecordController()
{
    // Stopping first closes the file before its folder is deleted.
    stopRecording();
    cleanupTempDirectory();
}

juce::File SampleRecordController::chooseRecordingFile (const juce::File& folder,
                                                        const std::function<juce::Time()>& now)
{
    const juce::String format ("%Y-%m-%d-%H-%M");
    auto file = folder.getChildFile (now().formatted (format) + ".wav");
    for (int n = 1; file.exists(); ++n)
        file = folder.getChildFile (now().formatted (format + "-" + juce::String (n)) + ".wav");
    return file;
}

bool SampleRecordController::fail (const juce::String& text)
{
    errorMessage = text;
    DebugLog (tag, errorMessage);
    return false;
}

// A second call while recording sets errorMessage but leaves the running recording alone. All
// checks of the device come before the writer and recorder are built, so a failed check has
// nothing to take down.
bool SampleRecordController::startRecording()
{
    if (isRecording())
    {
        errorMessage = TRANS ("already recording");
        return false;
    }

    errorMessage = {};
    DebugLog (tag, "start recording sample.");

    const auto folder = recordingFolder();
    if (! folder.isDirectory())
    {
        DebugLog (tag, "Error accessing temp dir " + folder.getFullPathName());
        errorMessage = TRANS ("can't access temp directory");
        return false;
    }

    // The file is created at once, which claims its name for the next search. It stays in the
    // folder when a later check fails, until cleanupTempDirectory removes it.
    recordedFile = chooseRecordingFile (folder, clock);
    if (const auto created = recordedFile.create(); created.failed())
    {
        DebugLog (tag, "ERROR: unable to create temp file: " + recordedFile.getFullPathName());
        errorMessage = created.getErrorMessage();
        DebugLog (tag, "ERROR: " + errorMessage);
        return false;
    }
    DebugLog (tag, "created temp file: " + recordedFile.getFullPathName());

    auto* device = deviceManager->getCurrentAudioDevice();
    if (device == nullptr)
        return fail (TRANS ("There is no available audio device.\nPlease correct audio device settings."));

    const double rate = device->getCurrentSampleRate();
    if (rate == 0.0)
        return fail (TRANS ("The selected sample rate of $RATE is illegal.\nPlease correct audio device settings.")
                         .replace ("$RATE", juce::String (rate)));

    const auto inputs = device->getActiveInputChannels();
    if (inputs.countNumberOfSetBits() == 0)
        return fail (TRANS ("There are no channels available to record.\nPlease correct audio device settings."));

    const int bitDepth = device->getCurrentBitDepth();
    if (bitDepth == 0)
        return fail (TRANS ("Invalid bit depth setting.\nPlease correct audio device settings."));

    // The highest active input decides, not the number of active ones: inputs 0 and 2 give three
    // channels. SampleRecorder fills those that a block lacks with silence.
    const int channels = inputs.getHighestBit() + 1;
    // createWriterFor takes over the stream only when it succeeds. Until then the unique_ptr keeps
    // it, so a failure still closes the file and frees the stream.
    auto stream = std::make_unique<juce::FileOutputStream> (recordedFile, 16384);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (stream->openedOk())
    {
        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), rate, juce::AudioChannelSet::canonicalChannelSet (channels),
                                           bitDepth, {}, 0));
    }
    if (writer == nullptr)
        return fail (TRANS ("Error creating output file writer."));
    stream.release(); // the writer owns it now

    // Takes ownership of the writer. The audio callback then only copies into a FIFO, and the disk
    // is written on writerThread.
    threadedWriter =
        std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (writer.release(), writerThread, fifoFrames);
    if (threadedWriter == nullptr)
        return fail (TRANS ("Error creating threaded output file writer."));
    DebugLog (tag, "Recording samples from " + deviceManager->getAudioDeviceSetup().inputDeviceName);

    recorder = std::make_unique<SampleRecorder> (threadedWriter.get(), channels);
    if (recorder == nullptr)
    {
        threadedWriter.reset();
        return fail (TRANS ("Error creating audio recorder."));
    }

    // The source is in place before the player joins the device, so the first callback already
    // reaches the recorder.
    player.setSource (recorder.get());
    deviceManager->addAudioCallback (&player);

    writerThread.startThread();
    // Raised last: callbacks that arrive earlier measure the level but write nothing.
    recorder->recording = true;
    sendChangeMessage();
    return true;
}

bool SampleRecordController::stopRecording()
{
    if (! isRecording())
        return false;

    // Lowered first, so that later blocks are no longer handed to the writer.
    recorder->recording = false;
    writerThread.stopThread (2000);
    // setSource waits for a callback in progress, so once it returns the audio thread no longer
    // uses the recorder and it can be destroyed.
    player.setSource (nullptr);
    deviceManager->removeAudioCallback (&player);

    // The recorder goes before the threaded writer, whose address it holds.
    recorder.reset();
    threadedWriter.reset(); // flushes the FIFO and completes the file

    sendChangeMessage();
    DebugLog (tag, "end recording sample.");
    return true;
}

void SampleRecordController::cleanupTempDirectory()
{
    const auto folder = recordingFolder();
    // False means that symbolic links are not followed, so their targets outside the folder stay.
    if (folder.isDirectory())
        folder.deleteRecursively (false);
}
