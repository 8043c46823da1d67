#pragma once

#include "content/library/PresetEntry.h"
#include "content/library/PresetList.h"

/** The catalogue of every preset the application knows, one list per part
    (Drums, Bass, Chords, Lead): presets read from files and placeholders for
    presets only the instrument holds. Lives on the runtime device tree and is
    rebuilt from the files at every start. */
class PresetLibrary : public ValueTreeWrapper
{
public:
    static const juce::Identifier PresetLibraryId;

    PresetLibrary();
    ~PresetLibrary() override = default;

    /** The list whose "mode" is the part's long name; invalid when none. */
    juce::ValueTree getPresetList (LumoMode::ModeId part) const;

    /** Appends the entry's own tree to the part's list unless it holds the UUID. */
    void add (const PresetEntry& entry, LumoMode::ModeId part);

    /** add with the part named by the folder that holds the entry's file. */
    void add (const PresetEntry& entry);

    /** The part a local preset file belongs to, by the name of its folder. */
    static LumoMode::ModeId getPartOfFile (const juce::File& file);

    void remove (const PresetEntry& entry);
    void remove (const juce::Uuid& uuid);

    /** Natural order of names in every list. */
    void sort();

    /** The first preset of the UUID in any list, completed when it was
        deferred (see MediaEntry::readDeferred); invalid when none. */
    juce::ValueTree getPreset (const juce::Uuid& uuid) const;

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLibrary)
};
