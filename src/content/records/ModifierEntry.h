/*
 * Keeps a modifier's state in a value tree and offers one callback for each property. The packed
 * text and the readable properties are separate entries of that tree, and nothing in this class
 * translates one into the other. Changes come in through valueTreePropertyChanged, which hands the
 * new value to the matching callback if one is set.
 */
#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

/** One modifier of a part: its packed device record as Base64 text, and, in
    the readable form, named properties and metric-source, metric-out and chord
    children. */
class ModifierEntry : public ValueTreeWrapper
{
public:
    ModifierEntry();

    inline static const juce::Identifier ModifierId { "ModifierEntry" };
    /* These texts are the keys of the stored data, so changing one leaves values stored under the
       old key unread. */
    inline static const juce::Identifier ChainIndexPropertyId { "chainIndex" };
    inline static const juce::Identifier PrioIndexPropertyId { "prioIndex" };
    inline static const juce::Identifier ModifierDataPropertyId { "modifierData" };
    inline static const juce::Identifier ModifierUuidPropertyId { "modifierUuid" };
    inline static const juce::Identifier GestureUuidPropertyId { "gestureUuid" };
    inline static const juce::Identifier ModifierTypeId { "modifierType" };
    inline static const juce::Identifier EventsInSourceId { "eventsInSource" };
    inline static const juce::Identifier EventsInLengthId { "eventsInLength" };
    /* The gain is text here, starting as "1.0"; the packed record holds it as a 16-bit number in
       which 1024 means 1.0. */
    inline static const juce::Identifier EventsInGainId { "eventsInGain" };
    inline static const juce::Identifier EventsOutCurveId { "eventsOutCurve" };
    inline static const juce::Identifier UuidPropertyId { "uuid" };

    /** The packed record a new modifier starts with (176 bytes: one short of a
        full record). */
    inline static const juce::String defaultPartModifierString {
        "AgAAAAAAAAAAAAABAAAAAAAAAAAAAAABCAAAAAAEAAAAAAAAAAAAAAEAAAABACAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="
    };

    void setModifierData (const juce::String& value, bool notify);
    void setModifierType (const juce::String& value, bool notify);
    void setEventsInSource (const juce::String& value, bool notify);

    /* The identifier picks the callback, and the value is read from this object's own tree. */
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override;

    /* A callback may stay empty, and the change is then passed over. The two indexes arrive as
       int, the other values as text. */
    std::function<void (const juce::String&)> onModifierData;
    std::function<void (int)> onChainIndex;
    std::function<void (int)> onPrioIndex;
    std::function<void (const juce::String&)> onUuid;
    std::function<void (const juce::String&)> onGestureUuid;
    std::function<void (const juce::String&)> onModifierUuid;
    std::function<void (const juce::String&)> onModifierType;
    std::function<void (const juce::String&)> onEventsInSource;
    std::function<void (const juce::String&)> onEventsInLength;
    std::function<void (const juce::String&)> onEventsInGain;
    std::function<void (const juce::String&)> onEventsOutCurve;

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModifierEntry)
};
