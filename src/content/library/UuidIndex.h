#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <unordered_map>

/** The first direct child of a tree for each text of one property ("uuid"),
    kept in step with the tree by listening to it: finding an item of a large
    library list or location index by its UUID is a hash lookup instead of a
    walk over the children, whoever changes the tree in between.

    The first few lookups after binding, or after a change it cannot follow
    cheaply (a changed key, a reorder while two children share a key), walk
    the children as a plain search would; the map is built at the next one,
    so that a record made for one question costs no more than before.
    Message thread only, like the tree. */
class UuidIndex : private juce::ValueTree::Listener
{
public:
    explicit UuidIndex (const juce::Identifier& keyProperty);
    ~UuidIndex() override;

    /** The first child of parent whose key property reads as the text;
        invalid when none (or for an empty text). Follows parent when it is
        another tree than at the last call. */
    juce::ValueTree find (const juce::ValueTree& parent, const juce::String& keyText);

    /** Keys are UUID texts: hashed eight bytes at a time (for any set of
        UUID texts: juce::String::hash takes them character by character). */
    struct KeyHash
    {
        size_t operator() (const juce::String& text) const noexcept;
    };

private:
    void bind (const juce::ValueTree& parent);
    void build();
    void invalidate();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    const juce::Identifier key;
    juce::ValueTree watched;
    std::unordered_map<juce::String, juce::ValueTree, KeyHash> firstByKey;
    bool built = false;
    int walks = 0;
    // Whether two children shared a key when last seen: only then does a
    // removal or a reorder change which child comes first.
    bool hasDuplicates = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UuidIndex)
};
