/*
 * Works out the sheet's texts and limits from a song tree without holding any state. Bars and
 * tempo give the whole seconds of one loop, which are multiplied by the loop count and formatted.
 * Length and file name both draw on SongExport, so the sheet and the export agree on them.
 */
#include "ui/library/ShareSongRules.h"

#include "content/library/MediaEntry.h"
#include "content/library/SongEntry.h"
#include "export/SongExport.h"

#include <cmath>

int ShareSongRules::getSongLengthInBars (const juce::ValueTree& song)
{
    // The export's own measure, so the dialog shows the length it will write.
    return SongExport::getSongLengthInPPQ (song) / 4;
}

int ShareSongRules::getSecondsPerLoop (float tempo, int bars)
{
    // The negated comparison also turns away a tempo that is not a number, and zero never reaches
    // the division.
    if (! (tempo > 0.0f) || bars <= 0)
        return 0;
    // One quarter note at 48 kHz lasts 2,880,000 / tempo samples; a bar has four.
    const double samples = std::nearbyint (2880000.0 / (double) tempo * (double) (bars * 4) + 0.000000015);
    // At tempo 120, four bars are 24,000 times 16, or 384,000 samples, which gives 8 seconds.
    return (int) std::nearbyint (samples / exportSampleRate);
}

juce::String ShareSongRules::formatSongLength (float tempo, int bars, int loops)
{
    // A negative loop count is treated as none and yields "0:00"; 75 seconds yield "1:15".
    const int total = juce::jmax (0, loops) * getSecondsPerLoop (tempo, bars);
    return juce::String (total / 60) + ":" + juce::String (total % 60).paddedLeft ('0', 2);
}

juce::String ShareSongRules::getSongLength (const juce::ValueTree& song, int loops)
{
    // A song without a tempo property is measured at 120.
    const auto tempo = (float) (double) song.getProperty (SongEntry::tempoId, 120.0);
    return formatSongLength (tempo, getSongLengthInBars (song), loops);
}

int ShareSongRules::changeLoopCount (int loops, int delta)
{
    return juce::jmax (minimumLoops, juce::jmin (loops + delta, maximumLoops));
}

juce::String ShareSongRules::getLoopsText (int loops)
{
    return "x" + juce::String (loops);
}

bool ShareSongRules::isShareEnabled (const juce::ValueTree& song, const juce::ValueTree& songLibrary)
{
    if (! song.isValid())
        return false;
    const auto name = song.getProperty (MediaEntry::nameId).toString();
    // The match is by name alone, so a different tree with an equal name counts.
    for (const auto& child : songLibrary)
        if (child.getProperty (MediaEntry::nameId).toString() == name)
            return true;
    return false;
}

juce::String ShareSongRules::getFileNameText (const juce::String& songName, bool audio, bool midi)
{
    // The very name the save dialog will propose.
    if (! audio && ! midi)
        return songName;
    // Audio wins if both flags are set.
    return SongExport::proposedFileName (songName,
                                         audio ? ExportProperties::ExportTypeAudio : ExportProperties::ExportTypeMidi);
}
