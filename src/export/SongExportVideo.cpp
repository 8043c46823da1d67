// SongExport: the still-picture movie with the rendered song.

#include "export/SongExport.h"

#include "export/RenderedSoundQueue.h"
#include "export/StillPictureMovieWriter.h"
#include "foundation/DebugLog.h"

#include "BinaryData.h"

#include <cmath>

namespace
{
const juce::String logTag ("SongExport");

/** Runs one call on a thread named for it. */
class MovieThread : public juce::Thread
{
public:
    explicit MovieThread (std::function<void()> work) : juce::Thread ("SongExportMovie"), call (std::move (work)) {}
    ~MovieThread() override { stopThread (-1); }

    void run() override { call(); }

private:
    std::function<void()> call;
};
} // namespace

juce::Image SongExport::generateImage()
{
    const auto artwork =
        juce::ImageCache::getFromMemory (BinaryData::ExportPicture_png, BinaryData::ExportPicture_pngSize);
    const int width = artwork.isValid() ? artwork.getWidth() : pictureSize;
    const int height = artwork.isValid() ? artwork.getHeight() : pictureSize;

    juce::Image picture (juce::Image::ARGB, width, height, false);
    juce::Graphics g (picture);
    g.fillAll (juce::Colours::white);
    if (artwork.isValid())
        g.drawImageAt (artwork, 0, 0);
    return picture;
}

bool SongExport::runVideoExport()
{
    DebugLog (logTag, "Starting ios Video Export");

    // The movie is written on a thread of its own while this one renders the
    // song into the queue, so the export takes about as long as the slower
    // of the two. The writer reads the queue in order and writes the same
    // file as it would from the whole render.
    RenderedSoundQueue sound (videoSoundQueueSize);
    auto written = StillPictureMovieWriter::Result::failed;
    juce::String error;
    MovieThread movie (
        [&]
        {
            const auto picture = generateImage();
            DebugLog (logTag, "Generated image with width: " + juce::String (picture.getWidth()) +
                                  " and height: " + juce::String (picture.getHeight()));
            written = StillPictureMovieWriter::write (
                picture, framesPerSecond, sound, sampleRate, writtenFile, [this] { return cancelRequested.load(); },
                error);
            // A writer that stops early stops the render too.
            sound.close();
        });
    if (! movie.startThread())
        sound.close();
    const auto length = renderAudio (
        {}, [&sound] (const SongBlock& block) { return sound.push (*block.samples); }, true);
    sound.end();
    movie.waitForThreadToExit (-1);

    // A cancel at any time leaves no movie, even one the writer finished:
    // the export's own file goes when it ends.
    if (cancelRequested.load())
        return true;
    if (written == StillPictureMovieWriter::Result::failed)
    {
        DebugLog (logTag, "Error writing video");
        DebugLog (logTag, "Error Desc: " + error);
        return false;
    }
    if (length <= 0 || written != StillPictureMovieWriter::Result::written)
    {
        DebugLog (logTag, "Audio is empty... error and quitting export");
        return false;
    }
    DebugLog (logTag, "Wrote video file successfully");
    DebugLog (logTag, "Successfully merged video and audio");
    return true;
}
