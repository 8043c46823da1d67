#pragma once

#include "audio/engine/EngineAudioSource.h"
#include "content/library/PresetLibrary.h"
#include "content/library/SongEntry.h"
#include "export/ExportDestinationChooser.h"
#include "export/ExportProperties.h"
#include "foundation/MessageThreadPoster.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** Turns one library song into a file: a Standard MIDI File, a 24-bit WAV
    rendered offline by the export's own engine, or an MP4 of a still picture
    with the rendered song. Prepared on the message thread (init, exportSong,
    which asks for the destination), it then runs once on the thread
    "SongExport", reporting progress and one final status through the
    "Export" record and handing the destination to the completion callback.

    The thread reads only its own copy of the song's tree, taken on the
    message thread before it starts; the presets are loaded into the export's
    engine there too. Its record writes are posted to the message thread.
    A video's movie is written on a second thread, "SongExportMovie", from
    the rendered sound the export thread hands it through a bounded queue;
    that thread touches no tree and writes no record.
    Destroying the object stops a running export. */
class SongExport : public juce::Thread
{
public:
    static constexpr int ticksPerBeat = 480;
    static constexpr double sampleRate = 48000.0;
    static constexpr int renderBlockSize = 256;
    static constexpr int pictureSize = 1562;
    static constexpr int framesPerSecond = 30;
    /** The rendered sound a video's render may be ahead of its movie writer,
        in samples: a little over a second. */
    static constexpr int videoSoundQueueSize = 65536;

    /** The chooser asks for the destination; without one the platform's save
        dialog is used. */
    explicit SongExport (std::unique_ptr<ExportDestinationChooser> chooser = {});
    ~SongExport() override;

    void init (juce::ValueTree persistentDeviceTree, juce::ValueTree runtimeDeviceTree);
    void exportSong (const juce::String& exportType, juce::ValueTree songTree, int loops,
                     std::function<void (juce::File)> onFinished);

    void run() override;

    void setExportStatus (const juce::String& status);
    void setExportProgress (float fraction);

    /** 4 x the largest "nBars" among the song's four parts' loops. */
    static int getSongLengthInPPQ (const juce::ValueTree& songTree);

    /** The song's four loops played through the looper: tracks Lead, Chords,
        Bass, Drums at 480 ticks per beat. Export thread. */
    juce::MidiFile generateMidi();
    /** The song rendered at 48 kHz, with its quiet tail. Export thread. */
    juce::AudioBuffer<float> generateAudio();
    /** The still picture of the video, opaque white behind the artwork. */
    static juce::Image generateImage();

    /** Whether a preset's sample set still waits to be handed to the
        export's engine (none does once the export can start). */
    bool hasSampleSetHandOffsPending() const;

    /** The song file name proposed in the save dialog: the song's name and
        the type's extension, one file name inside the proposed folder. */
    static juce::String proposedFileName (const juce::String& songName, const juce::String& exportType);

    /** Where the save dialog opens: the user's documents folder, outside the
        library's folders, so that no name typed there is a library item's. */
    static juce::File proposedFolder();

    /** Where a running export writes before its file takes the destination's
        place: a folder of the application's temporary folder, which the
        library never scans. */
    static juce::File writingFolder();

    /** Removes from writingFolder() the files that exports of an earlier run
        left there (a crash, a kill): only names an export gives its file. */
    static void removeLeftovers();

    /** ".mp4", ".wav" or ".mid" for the export type. */
    static juce::String extensionFor (const juce::String& exportType);

    /** The progress value for a fraction of the current step. */
    static float progressValue (int currentStep, int numSteps, float fraction);

    ExportProperties exportProperties;

private:
    /** A block of the rendered song. */
    struct SongBlock
    {
        /** The engine's frames, left and right interleaved at full scale
            2^31; null for the song's first block, whose start is changed
            as samples. */
        const int32_t* frames;
        /** The block's samples in -1..1 as the engine host delivers them:
            given when the render was asked for them, or frames is null. */
        const juce::AudioBuffer<float>* samples;
        int numFrames;
    };

    /** Renders the song: `prepare` hears the longest length the song can
        have, `keep` each block of the song in order (false stops the
        render), with its samples when withSamples; returns the song's length
        in samples. Export thread. */
    juce::int64 renderAudio (const std::function<void (juce::int64)>& prepare,
                             const std::function<bool (const SongBlock&)>& keep, bool withSamples);
    void initSynth();
    void feedEvent (int part, const juce::MidiMessage& message);
    bool writeMidiFile (const juce::MidiFile& file);
    bool exportWavFile();
    bool runVideoExport();
    bool prepareWrittenFile();
    void finish (bool failed, double startMs);

    // The thread's own copy of the song, taken on the message thread before
    // it starts.
    SongEntry song;
    // The library's presets: read on the message thread only (initSynth).
    PresetLibrary presetLibrary;
    juce::String exportType;

    EngineAudioSource engine;
    std::atomic<bool> cancelRequested { false };
    juce::File targetFile;
    int numLoops = 1;
    int numSteps = 1;
    int currentStep = 0;
    // The file the export writes, in writingFolder(): moved to targetFile
    // when complete, deleted otherwise.
    juce::File writtenFile;
    std::function<void (juce::File)> onExportFinished;
    uint8_t runningStatus[4] {};

    std::unique_ptr<ExportDestinationChooser> fileChooser;
    // Declared last: posted writes still queued when the export goes are dropped.
    MessageThreadPoster poster;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongExport)
};
