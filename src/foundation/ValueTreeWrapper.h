#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Base of every typed property record. A record binds to the node of its own
    tree type (the given node itself or a direct child of it), optionally
    creating that child with its defaults, and writes properties with explicit
    notification rules: a write may or may not be heard by the writing record
    itself, and with onlyOnChange cleared for one write an unchanged value is
    announced again.

    Binding never registers the record as a listener; its owner does that on
    the record's own valueTree handle once it has set the callbacks it needs. */
class ValueTreeWrapper : public juce::ValueTree::Listener
{
public:
    explicit ValueTreeWrapper (const juce::Identifier& type);
    ~ValueTreeWrapper() override = default;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    /** Binds to tree (or its first direct child of this record's type); with
        create, makes and appends that child when missing. */
    void init (const juce::ValueTree& tree, bool create);
    void wrap (const juce::ValueTree& tree) { init (tree, false); }
    void wrapOrCreate (const juce::ValueTree& tree) { init (tree, true); }

    void setValue (bool value, const juce::Identifier& id, bool notifySelf);
    void setValue (int value, const juce::Identifier& id, bool notifySelf);
    void setValue (float value, const juce::Identifier& id, bool notifySelf);
    void setValue (juce::int64 value, const juce::Identifier& id, bool notifySelf);
    void setValue (const juce::String& value, const juce::Identifier& id, bool notifySelf);
    void setValue (const char* value, const juce::Identifier& id, bool notifySelf)
    {
        setValue (juce::String (value), id, notifySelf);
    }
    /** No other pointer is stored: it would otherwise be written as a bool. */
    template <typename T>
    void setValue (T* value, const juce::Identifier& id, bool notifySelf) = delete;

    /** The setValue rule for a text, applied to another node's property. */
    void setValueInOtherVt (const juce::String& value, juce::ValueTree otherTree, const juce::Identifier& id,
                            bool notifySelf);

    /** Flips a bool (trigger) property. */
    void toggleValue (const juce::Identifier& id, bool notifySelf);

    bool isBound() const { return valueTree.isValid(); }
    const juce::Identifier& getType() const { return type; }

    /** The bound node. Owners register the record as a listener on it. */
    juce::ValueTree valueTree;

    /** Clears onlyOnChange for the lifetime of the object (one write), then
        restores the saved value. */
    struct ScopedAnnounceUnchanged
    {
        explicit ScopedAnnounceUnchanged (ValueTreeWrapper& w) : wrapper (w), saved (w.onlyOnChange)
        {
            wrapper.onlyOnChange = false;
        }
        ~ScopedAnnounceUnchanged() { wrapper.onlyOnChange = saved; }
        ValueTreeWrapper& wrapper;
        const bool saved;
    };

protected:
    /** Fills a node this record has just created. */
    virtual void initValueTree() {}

    /** Repairs or migrates a node this record found. */
    virtual void processValueTree() {}

    const juce::Identifier type;

public:
    bool onlyOnChange = true;

private:
    template <typename T, typename Equal>
    void write (const juce::var& newValue, const juce::Identifier& id, bool notifySelf, juce::ValueTree& target,
                T (*read) (const juce::var&), Equal equal, const T& typed);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeWrapper)
};
