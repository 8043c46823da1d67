#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** What the Share Song dialog works out from a song, kept apart from the
    view: the length the export will have, the loop count's range, whether
    the song may be shared and the name the file is proposed under. */
class ShareSongRules
{
public:
    static constexpr int minimumLoops = 1;
    static constexpr int maximumLoops = 99;
    static constexpr double exportSampleRate = 48000.0;

    /** The longest part loop of the song in bars; 0 without loops. */
    static int getSongLengthInBars (const juce::ValueTree& song);

    /** Whole seconds of one loop at the tempo: the samples of the loop at
        48 kHz, then the seconds, each rounded to the nearest (a half to the
        even neighbour). A tempo that is not positive gives 0. */
    static int getSecondsPerLoop (float tempo, int bars);

    /** "m:ss" of the loops played one after another. */
    static juce::String formatSongLength (float tempo, int bars, int loops);

    /** The same for a song tree (its "tempo" and longest loop). */
    static juce::String getSongLength (const juce::ValueTree& song, int loops);

    /** The loop count after a step, kept within 1..99. */
    static int changeLoopCount (int loops, int delta);

    /** "x" and the count. */
    static juce::String getLoopsText (int loops);

    /** A song may be shared when the library holds a song of its very name. */
    static bool isShareEnabled (const juce::ValueTree& song, const juce::ValueTree& songLibrary);

    /** The name shown for the file: the song's name and ".wav" for audio,
        ".mid" for MIDI, nothing for neither. */
    static juce::String getFileNameText (const juce::String& songName, bool audio, bool midi);

private:
    ShareSongRules() = delete;
};
