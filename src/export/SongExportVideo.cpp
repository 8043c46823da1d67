// SongExport: the still-picture movie with the rendered song.

#include "export/SongExport.h"

#include "export/StillPictureMovieWriter.h"
#include "foundation/DebugLog.h"

#include "BinaryData.h"

#include <cmath>

namespace
{
const juce::String logTag ("SongExport");
}

juce::Image SongExport::generateImage()
{
    const auto artwork = juce::ImageCache::getFromMemory (BinaryData::ExportPicture_png, BinaryData::ExportPicture_pngSize);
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
    targetFile.deleteFile();

    // The movie is written beside the destination and moved onto it only once
    // complete, so a failed or cancelled export leaves no partial file.
    tempVideoFile = targetFile.getSiblingFile (targetFile.getFileNameWithoutExtension() + "_video.mp4");
    tempVideoFile.deleteFile();

    const auto picture = generateImage();
    const auto audio = generateAudio();

    audioSeconds = audio.getNumSamples() / sampleRate;
    if (audioSeconds <= 0.0)
    {
        // A cancel before the first block also leaves no audio: that is no failure.
        if (cancelRequested.load())
            return true;
        DebugLog (logTag, "Audio is empty... error and quitting export");
        return false;
    }
    if (cancelRequested.load())
        return true;

    DebugLog (logTag, "Generated image with width: " + juce::String (picture.getWidth())
                          + " and height: " + juce::String (picture.getHeight()));
    const int numFrames = (int) std::ceil (audioSeconds / (1.0 / framesPerSecond));
    juce::String error;
    const auto written = StillPictureMovieWriter::write (picture, numFrames, framesPerSecond, audio, sampleRate,
                                                         tempVideoFile, [this] { return cancelRequested.load(); },
                                                         error);
    if (written == StillPictureMovieWriter::Result::cancelled)
        return true;
    if (written == StillPictureMovieWriter::Result::failed)
    {
        DebugLog (logTag, "Error writing video");
        DebugLog (logTag, "Error Desc: " + error);
        return false;
    }
    DebugLog (logTag, "Wrote video file successfully");

    targetFile.deleteFile();
    if (! tempVideoFile.moveFileTo (targetFile))
    {
        DebugLog (logTag, "Failed merging audio and video");
        tempVideoFile.deleteFile();
        return false;
    }
    DebugLog (logTag, "Successfully merged video and audio");
    return true;
}
