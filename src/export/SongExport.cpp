#include "export/SongExport.h"

#include "export/CheckedOutputStream.h"
#include "export/Wav24BitWriter.h"

#include "foundation/DebugLog.h"
#include "foundation/FileReplacement.h"
#include "foundation/PartialFiles.h"
#include "foundation/Pathfinder.h"

namespace
{
const juce::String logTag ("SongExport");
constexpr int fileBufferSize = 16384;

/** The destination, emptied, with its writes starting at its first byte.
    The stream opens at the file's end: only a file with bytes in it is cut,
    since the stream's truncate first waits for the file to reach the disk
    (and on some file systems marks it to be written out again when closed),
    for nothing when the file is new. */
bool openFromStart (juce::FileOutputStream& stream)
{
    if (! stream.openedOk())
        return false;
    if (stream.getPosition() != 0)
    {
        stream.setPosition (0);
        (void) stream.truncate();
    }
    return true;
}

/** True when the encoder, every write and the flushed file all succeeded. */
bool endedWell (juce::FileOutputStream& stream, bool encoded, bool writesOk)
{
    stream.flush();
    return encoded && writesOk && stream.getStatus().wasOk();
}
} // namespace

SongExport::SongExport (std::unique_ptr<ExportDestinationChooser> chooser)
    : juce::Thread ("SongExport"), fileChooser (std::move (chooser))
{
    if (fileChooser == nullptr)
        fileChooser = std::make_unique<ExportDestinationChooser>();
}

SongExport::~SongExport()
{
    // Leaving while the thread runs cancels the export; the thread ends at
    // the next rendered block or video frame.
    if (isThreadRunning())
    {
        cancelRequested.exchange (true);
        stopThread (-1);
    }
    if (exportProperties.isBound())
        exportProperties.valueTree.removeListener (&exportProperties);
}

void SongExport::init (juce::ValueTree, juce::ValueTree runtimeDeviceTree)
{
    presetLibrary.wrap (runtimeDeviceTree);
    exportProperties.wrapOrCreate (runtimeDeviceTree);
    exportProperties.onExportCancel = [this] { cancelRequested.exchange (true); };
    exportProperties.valueTree.addListener (&exportProperties);
}

juce::String SongExport::extensionFor (const juce::String& type)
{
    return type == ExportProperties::ExportTypeVideo   ? ".mp4"
           : type == ExportProperties::ExportTypeAudio ? ".wav"
                                                       : ".mid";
}

juce::File SongExport::proposedFolder()
{
    return Pathfinder::getBaseFolder (Pathfinder::userDocuments);
}

juce::File SongExport::writingFolder()
{
    return Pathfinder::getTemporaryFolder().getChildFile ("Export");
}

void SongExport::removeLeftovers()
{
    const auto folder = writingFolder();
    if (! folder.isDirectory())
        return;
    const juce::StringArray extensions { extensionFor (ExportProperties::ExportTypeVideo),
                                         extensionFor (ExportProperties::ExportTypeAudio),
                                         extensionFor (ExportProperties::ExportTypeMidi) };
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
    {
        const auto stem = file.getFileNameWithoutExtension();
        if (extensions.contains (file.getFileExtension()) && juce::Uuid (stem).toString() == stem &&
            PartialFiles::predatesThisRun (file) && file.deleteFile())
            DebugLog (logTag, "removed " + file.getFullPathName() + ", left by an interrupted export");
    }
}

juce::String SongExport::proposedFileName (const juce::String& songName, const juce::String& type)
{
    const auto extension = extensionFor (type);
    // The song's own name, blanks and all, as one file name: no character
    // that separates folders or that file systems refuse is kept.
    juce::String name;
    for (auto p = songName.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p >= 0x20 && *p != 0x7f)
            name += juce::String::charToString (*p);
    return juce::File::createLegalFileName (name + extension);
}

void SongExport::exportSong (const juce::String& type, juce::ValueTree songTree, int loops,
                             std::function<void (juce::File)> onFinished)
{
    // One export per object: a second request must not change what a running
    // thread reads.
    if (songTree.isValid() && isThreadRunning())
        return;

    // The thread reads this copy only: the library's tree stays on the message thread.
    const auto copy = songTree.createCopy();
    song.wrap (copy);
    if (! copy.isValid() || (song.valueTree != copy && song.valueTree.getParent() != copy))
    {
        setExportStatus (ExportProperties::ExportStatusFailed);
        return;
    }

    numLoops = loops;
    onExportFinished = std::move (onFinished);
    exportType = type;
    exportProperties.setValue (type, ExportProperties::ExportTypePropertyId, false);

    if (type != ExportProperties::ExportTypeMidi)
        initSynth();

    // Not the library's own folders: a name typed there could be a library item's.
    targetFile = proposedFolder().getChildFile (
        proposedFileName (song.valueTree.getProperty (MediaEntry::nameId).toString(), type));

    const bool video = type == ExportProperties::ExportTypeVideo;
    const juce::String title = video ? "Export Video" : "Export Song";
    const juce::String pattern = video ? "*.mp4" : type == ExportProperties::ExportTypeAudio ? "*.wav" : "*.mid";

    fileChooser->choose (title, targetFile, pattern,
                         [this] (const juce::File& chosen)
                         {
                             targetFile = chosen;
                             if (chosen == juce::File() || isThreadRunning())
                                 return;
                             cancelRequested.exchange (false);
                             startThread();
                         });
}

float SongExport::progressValue (int step, int steps, float fraction)
{
    if (fraction == 1.0f && step == steps - 1)
        return 1.0f;
    return (float) step / (float) steps + fraction / (float) steps;
}

void SongExport::setExportProgress (float fraction)
{
    const float value = progressValue (currentStep, numSteps, fraction);
    poster.post ([this, value]
                 { exportProperties.setValue (value, ExportProperties::ExportProgressPropertyId, false); });
}

void SongExport::setExportStatus (const juce::String& status)
{
    poster.post ([this, status]
                 { exportProperties.setValue (status, ExportProperties::ExportStatusPropertyId, false); });
}

void SongExport::run()
{
    DebugLog (logTag, "Export beginning");
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    bool failed = ! prepareWrittenFile();

    if (failed)
        DebugLog (logTag, "Cannot export to " + targetFile.getFullPathName());
    else if (exportType == ExportProperties::ExportTypeVideo)
    {
        numSteps = 3;
        failed = ! runVideoExport();
    }
    else if (exportType == ExportProperties::ExportTypeAudio)
    {
        numSteps = 2;
        failed = ! exportWavFile();
    }
    else
    {
        numSteps = 1;
        const auto midi = generateMidi();
        poster.post ([this] { exportProperties.setValue (0.5f, ExportProperties::ExportProgressPropertyId, false); });
        failed = ! writeMidiFile (midi);
        poster.post ([this] { exportProperties.setValue (1.0f, ExportProperties::ExportProgressPropertyId, false); });
    }

    finish (failed, startMs);
}

bool SongExport::prepareWrittenFile()
{
    // The export writes a file of its own, outside the folders the library
    // scans, and puts it in the destination's place only once complete: the
    // destination is never cut short, nor lost to a cancel or a failure.
    writtenFile = juce::File();
    if (! FileReplacement::isReplaceable (targetFile) || ! Pathfinder::createPathIfMissing (writingFolder()))
        return false;
    writtenFile = writingFolder().getNonexistentChildFile (juce::Uuid().toString(), extensionFor (exportType), false);
    return true;
}

void SongExport::finish (bool failed, double startMs)
{
    const bool cancelled = cancelRequested.load();
    if (! failed && ! cancelled && ! FileReplacement::replace (writtenFile, targetFile))
    {
        DebugLog (logTag, "Could not put the export in place of " + targetFile.getFullPathName());
        failed = true;
    }
    if (failed)
    {
        setExportStatus (ExportProperties::ExportStatusFailed);
        DebugLog (logTag, "Export failed");
    }
    else if (cancelled)
    {
        setExportStatus (ExportProperties::ExportStatusCancelled);
    }
    else
    {
        const double endMs = juce::Time::getMillisecondCounterHiRes();
        setExportStatus (ExportProperties::ExportStatusSuccess);
        DebugLog (logTag, "Successfully exported " + targetFile.getFullPathName() + " in " +
                              juce::String ((endMs - startMs) / 1000.0) + "s");
    }

    // Whatever the export wrote and did not put in place goes; the
    // destination is left as it was.
    if (writtenFile != juce::File())
        writtenFile.deleteFile();

    if (onExportFinished)
        onExportFinished (targetFile);
}

bool SongExport::writeMidiFile (const juce::MidiFile& midi)
{
    juce::FileOutputStream stream (writtenFile, fileBufferSize);
    if (! openFromStart (stream))
        return false;

    bool writesOk = true;
    CheckedOutputStream checked (stream, writesOk);
    const bool written = midi.writeTo (checked, 1);
    return endedWell (stream, written, writesOk);
}

bool SongExport::exportWavFile()
{
    // Unbuffered: the writer hands over whole blocks, every write is checked
    // as it is made, and nothing is left to flush at the end (a flush would
    // also wait for the file to reach the disk).
    juce::FileOutputStream stream (writtenFile, 0);
    if (! openFromStart (stream))
        return false;

    // The song goes to the file as it renders: no copy of the whole song is
    // kept. A failed write ends the render.
    Wav24BitWriter wav (stream, sampleRate);
    bool writesOk = true;
    renderAudio (
        {},
        [&] (const SongBlock& block)
        {
            writesOk = block.frames != nullptr ? wav.addFrames (block.frames, block.numFrames)
                                               : wav.add (block.samples->getReadPointer (0),
                                                          block.samples->getReadPointer (1), block.numFrames);
            return writesOk;
        },
        false);
    // A cancelled file is dropped: it needs no final header.
    return writesOk && (cancelRequested.load() || (wav.finish() && stream.getStatus().wasOk()));
}
