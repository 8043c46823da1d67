#pragma once

#include "content/library/MediaEntry.h"
#include "device/state/LumoMode.h"

#include <vector>

/** The song document: a tempo, a key and scale ("TuningEntry") and one
    "Mode" per part with its quantization, volume, loop and a reference to the
    part's preset. Its tree is what a ".nuvrasong" file holds. */
class SongEntry : public MediaEntry
{
public:
    static const juce::Identifier SongEntryId;
    static const juce::Identifier ModeId;
    static const juce::Identifier PresetRefId;
    static const juce::Identifier tempoId;
    static const juce::Identifier quantizationModeId;
    static const juce::Identifier volumeId;
    static const juce::Identifier fileNameId;
    static const juce::Identifier fileHashId;

    static const juce::String fileExtension;

    /** A preset reference: the preset's name and file name (which carries its UUID). */
    class PresetRef : public ValueTreeWrapper
    {
    public:
        PresetRef();
        ~PresetRef() override = default;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetRef)
    };

    /** One part of a song, found by its "name". */
    class Mode : public ValueTreeWrapper
    {
    public:
        /** A new, detached part with its defaults. */
        explicit Mode (LumoMode::ModeId part);

        /** The tree itself when it is a part, else its first part child, else
            a new empty part node appended to a valid tree. */
        explicit Mode (const juce::ValueTree& tree);
        ~Mode() override = default;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mode)
    };

    /** A new, detached song: "New Song", tempo 120, the default tuning and
        four parts. */
    SongEntry();

    /** A new song, then bound without creating to the tree or its first song
        child; with neither it stays the detached new song. */
    explicit SongEntry (const juce::ValueTree& tree);
    ~SongEntry() override = default;

    /** The part's tree (long or short name, the first one counts); a detached
        "Invalid" part when the song has none. */
    juce::ValueTree getMode (LumoMode::ModeId part) const;

    /** The UUID in the part's preset file name; null when there is none. */
    juce::Uuid getPresetUUID (LumoMode::ModeId part) const;

    /** getPresetUUID of Drums, Bass, Chords, Lead. */
    std::vector<juce::Uuid> getPresetUUIDs() const;

    /** The instrument's tempo range, in beats per minute. */
    static constexpr double lowestTempo = 40.0, highestTempo = 208.0;
    /** The tempo used where a song has none that can be played. */
    static constexpr double defaultTempo = 120.0;

    /** Brings a tempo read from a file into the instrument's range (one that
        is not a positive number becomes the default), in the tree only: a
        song without a tempo, or with one in range, is left as it is. */
    void keepTempoInRange();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongEntry)
};
