/*
 * Binds a record to one ValueTree node and writes typed properties to it. init picks or creates
 * the node, then hands it to processValueTree when found or initValueTree when created. The
 * setValue overloads, toggleValue and setValueInOtherVt all end in write, which alone decides who
 * hears a change. The small readers turn a stored var back into the typed value that write
 * compares.
 */
#include "foundation/ValueTreeWrapper.h"

#include <cmath>

namespace
{
bool readBool (const juce::var& v)
{
    // A property that was never set reads as a void var and counts as false, so the first
    // toggleValue on it stores true.
    return v.isVoid() ? false : (bool) v;
}
int readInt (const juce::var& v)
{
    return v.isVoid() ? 0 : (int) v;
}
float readFloat (const juce::var& v)
{
    return v.isVoid() ? 0.0f : (float) (double) v;
}
juce::int64 readInt64 (const juce::var& v)
{
    return v.isVoid() ? 0 : (juce::int64) v;
}
juce::String readString (const juce::var& v)
{
    return v.isVoid() ? juce::String() : v.toString();
}

template <typename T>
bool sameValue (const T& a, const T& b)
{
    return a == b;
}

// Kept apart from sameValue to make the NaN case plain: the tree already treats NaN over NaN as a
// change, so write must not announce it again.
bool sameFloat (const float& a, const float& b)
{
    return a == b;
} // NaN never equals anything
} // namespace

ValueTreeWrapper::ValueTreeWrapper (const juce::Identifier& t) : type (t) {}

void ValueTreeWrapper::init (const juce::ValueTree& tree, bool create)
{
    // The given node itself wins over a child of the same type.
    if (tree.isValid() && tree.getType() == type)
    {
        valueTree = tree;
        processValueTree();
        return;
    }

    if (tree.isValid())
    {
        auto child = tree.getChildWithName (type);
        if (child.isValid())
        {
            valueTree = child;
            processValueTree();
            return;
        }
    }

    // Without create, a failed search leaves valueTree as it was, including an earlier binding.
    if (! create)
        return;

    valueTree = juce::ValueTree (type);
    // Defaults go in before the node is attached, so listeners on the parent hear one added child
    // that is already filled.
    initValueTree();
    if (tree.isValid())
    {
        // A ValueTree is a handle to a shared node, so appending through this non-const copy
        // changes the caller's tree. With an invalid tree the new node simply stays without a
        // parent.
        auto parent = tree;
        parent.appendChild (valueTree, nullptr);
    }
}

template <typename T, typename Equal>
void ValueTreeWrapper::write (const juce::var& newValue, const juce::Identifier& id, bool notifySelf,
                              juce::ValueTree& target, T (*read) (const juce::var&), Equal equal, const T& typed)
{
    if (! target.isValid())
        return;

    const bool announceUnchanged = ! onlyOnChange;
    T previous {};
    // Must be read before the write below, or the old and new values would match every time.
    if (announceUnchanged)
        previous = read (target.getProperty (id));

    // Excluding nullptr excludes nobody. The last argument is the undo manager, so these writes
    // cannot be undone.
    target.setPropertyExcludingListener (notifySelf ? nullptr : this, id, newValue, nullptr);

    // The tree stays silent when the stored value is equal, so the message is sent by hand.
    // Writing 5 over 5 is heard only while onlyOnChange is false.
    if (announceUnchanged && equal (previous, typed))
        target.sendPropertyChangeMessage (id);
}

void ValueTreeWrapper::setValue (bool value, const juce::Identifier& id, bool notifySelf)
{
    write<bool> (juce::var (value), id, notifySelf, valueTree, readBool, sameValue<bool>, value);
}

void ValueTreeWrapper::setValue (int value, const juce::Identifier& id, bool notifySelf)
{
    write<int> (juce::var (value), id, notifySelf, valueTree, readInt, sameValue<int>, value);
}

void ValueTreeWrapper::setValue (float value, const juce::Identifier& id, bool notifySelf)
{
    write<float> (juce::var ((double) value), id, notifySelf, valueTree, readFloat, sameFloat, value);
}

void ValueTreeWrapper::setValue (juce::int64 value, const juce::Identifier& id, bool notifySelf)
{
    write<juce::int64> (juce::var (value), id, notifySelf, valueTree, readInt64, sameValue<juce::int64>, value);
}

void ValueTreeWrapper::setValue (const juce::String& value, const juce::Identifier& id, bool notifySelf)
{
    write<juce::String> (juce::var (value), id, notifySelf, valueTree, readString, sameValue<juce::String>, value);
}

void ValueTreeWrapper::setValueInOtherVt (const juce::String& value, juce::ValueTree otherTree,
                                          const juce::Identifier& id, bool notifySelf)
{
    // otherTree shares its node with the caller's tree, so the write lands there, while this
    // record's onlyOnChange still applies.
    write<juce::String> (juce::var (value), id, notifySelf, otherTree, readString, sameValue<juce::String>, value);
}

void ValueTreeWrapper::toggleValue (const juce::Identifier& id, bool notifySelf)
{
    if (! valueTree.isValid())
        return;
    setValue (! readBool (valueTree.getProperty (id)), id, notifySelf);
}
