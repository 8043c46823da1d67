#pragma once

#include "content/records/ModifierEntry.h"
#include "content/records/ModifierList.h"
#include "content/records/SeekerList.h"

#include <vector>

/** Turns a preset assembled from the instrument's data, whose modifiers and
    seekers are packed device records only, into the readable form preset files
    use: named properties on every seeker and modifier, metric-source,
    metric-out and chord children, one "ModifierChain" per chain index and
    compatibility stamps. The packed records stay on their records. */
class PresetTranslator
{
public:
    static const juce::String AFTERTOUCH_STR;
    static const juce::String ALWAYS_STR;
    static const juce::String ANY_STR;
    static const juce::String CHORD_STR;
    static const juce::String CONTROLLER_STR;
    static const juce::String DEFAULT_MOTION_SRC_STR;
    static const juce::String DEFAULT_NOTE_SRC_STR;
    static const juce::String DEFAULT_STR;
    static const juce::String EIGHT_STR;
    static const juce::String LINEAR_STR;
    static const juce::String MIDI_FILE_PROCESSOR_STR;
    static const juce::String MODIFIER_STR;
    static const juce::String MPE_X_STR;
    static const juce::String MPE_Y_STR;
    static const juce::String MPE_Z_STR;
    static const juce::String NONE_STR;
    static const juce::String NOTE_STR;
    static const juce::String PITCH_BEND_STR;
    static const juce::String ROLL_STR;
    static const juce::String SECONDARY_MOTION_SRC_STR;
    static const juce::String SECONDARY_NOTE_SRC_STR;
    static const juce::String SHAKE_STR;
    static const juce::String SLIDE_STR;
    static const juce::String SOURCE_STR;

    /** Works on the preset tree itself ("PresetEntry"), changing it in place. */
    explicit PresetTranslator (const juce::ValueTree& presetTree);

    /** Translates the seekers and the modifiers and returns the preset tree. */
    juce::ValueTree convertLegacyToHumanReadable();

    void translateLegacySeekersToHumanReadable (SeekerList& seekers);

    /** Moves the list's modifiers into new chains, ascending by chain index. */
    std::vector<juce::ValueTree> convertModifierListToModifierChains (ModifierList& modifiers);

    static void translateLegacyModifierToHumanReadable (ModifierEntry& modifier);
    static void translateLegacySeekerToHumanReadable (const juce::ValueTree& seeker);

    /** A gain in 1/1024 as the files write it ("1", "0.5", "0.000976562"). */
    static juce::String gainText (juce::int16 gain);

private:
    juce::ValueTree preset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetTranslator)
};
