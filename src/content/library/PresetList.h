#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

/** One part's list in the preset library: the preset trees themselves, in
    display order, with callbacks for the library screens. */
class PresetList : public ValueTreeWrapper
{
public:
    static const juce::Identifier PresetListId;
    static const juce::Identifier ModePropertyId;

    /** Binds without creating: the tree itself or its first list child. */
    explicit PresetList (const juce::ValueTree& tree);
    ~PresetList() override = default;

    /** A new standalone list for the part name. */
    static juce::ValueTree create (const juce::String& partName);

    /** Removes the first preset whose "uuid" is the UUID's text. */
    void removePreset (const juce::Uuid& uuid);

    /** Calls the predicate with each child, as many times as there were
        children at the start (invalid trees past a shortened end), until it
        returns false. */
    void forEachPreset (const std::function<bool (juce::ValueTree)>& predicate);

    /** The first child whose "uuid" is the UUID's text, completed when it was
        deferred (see MediaEntry::readDeferred); invalid when none. */
    juce::ValueTree findPreset (const juce::Uuid& uuid) const;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    std::function<void (juce::String)> onModeChanged;
    std::function<void (juce::ValueTree)> onPresetAdded;
    std::function<void (juce::ValueTree)> onPresetRemoved;
    std::function<void (int, int)> onPresetOrderChanged;

protected:
    void initValueTree() override;

private:
    PresetList();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetList)
};
