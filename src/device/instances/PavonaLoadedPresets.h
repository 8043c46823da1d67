#pragma once

#include "foundation/ValueTreeWrapper.h"

/** The file names last loaded into the second-generation instrument's preset
    slots: one list of eight "LoadedPreset" slots per part. Slot n is the list's
    child at index n. */
class PavonaLoadedPresets : public ValueTreeWrapper
{
public:
    static constexpr int numSlots = 8;

    static const juce::Identifier PavonaLoadedPresetsId;
    static const juce::Identifier DrumLoadedPresetsId;
    static const juce::Identifier BassLoadedPresetsId;
    static const juce::Identifier ChordLoadedPresetsId;
    static const juce::Identifier LeadLoadedPresetsId;
    static const juce::Identifier LoadedPresetId;
    static const juce::Identifier PresetFilenamePropertyId;

    PavonaLoadedPresets() : ValueTreeWrapper (PavonaLoadedPresetsId) {}

    /** The list type of a part: Bass, Chords and Lead have their own, every
        other value the Drum list. */
    static const juce::Identifier& getListId (int modeId);

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PavonaLoadedPresets)
};
