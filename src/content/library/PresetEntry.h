#pragma once

#include "content/library/MediaEntry.h"
#include "device/state/LumoMode.h"

#include <vector>

/** One preset of a part: the library item record plus the part ("mode"), the
    sound under "SoundPreset" and the content records that shape how the part
    responds. Its tree is exactly what a ".nuvrapreset" file holds. */
class PresetEntry : public MediaEntry
{
public:
    static const juce::Identifier PresetEntryId;
    static const juce::Identifier modeId;
    static const juce::Identifier SoundPresetId;
    static const juce::Identifier SampleSet;
    static const juce::Identifier SampledSound;
    static const juce::Identifier fileNameId;
    static const juce::Identifier subdirectoryId;

    static const juce::String fileExtension;

    /** The default preset of the part (-1 for none): its sound, a tuning, an
        empty modifier list, seekers, curves and twelve pattern slots. */
    explicit PresetEntry (LumoMode::ModeId part);

    /** Binds to the tree when it is a preset, else to its first preset child;
        with neither, to a new empty preset node appended to a valid tree. A
        deferred library record is completed (see MediaEntry::readDeferred). */
    explicit PresetEntry (const juce::ValueTree& tree);
    ~PresetEntry() override = default;

    /** "mode" becomes the part's long name; "Invalid" outside -1..4. */
    void setMode (LumoMode::ModeId part, juce::UndoManager* = nullptr);
    LumoMode::ModeId getMode() const;

    /** The "KitPatch" of a drum preset, else the "SynthPatch"; invalid when
        missing. */
    juce::ValueTree getSynthOrKitPatch() const;

    bool usesSamples() const;

    /** The UUID of every sampled sound in order, duplicates kept, sounds
        without one skipped. */
    std::vector<juce::Uuid> getSampleUuids() const;

    /** The sample-set folder ("subdirectory") of the first sound carrying the
        UUID; empty when none does. */
    juce::String getSampleSet (const juce::Uuid& sampleUuid) const;

private:
    juce::ValueTree getSampleSetTree() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetEntry)
};
