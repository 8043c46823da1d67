/*
 * Stores one modifier in a value tree and reports changes to it. The setters write a property
 * through setValue; valueTreePropertyChanged matches the changed identifier, converts the stored
 * value to text or int and calls the matching std::function. The starting values put the packed
 * text and the readable properties side by side in the same tree.
 */
#include "content/records/ModifierEntry.h"

ModifierEntry::ModifierEntry() : ValueTreeWrapper (ModifierId) {}

void ModifierEntry::setModifierData (const juce::String& value, bool)
{
    // No Base64 check happens here; ModifierTranslationLayer::decode is what refuses bad text.
    setValue (value, ModifierDataPropertyId, true);
}

void ModifierEntry::setModifierType (const juce::String& value, bool)
{
    setValue (value, ModifierTypeId, true);
}

void ModifierEntry::setEventsInSource (const juce::String& value, bool)
{
    setValue (value, EventsInSourceId, true);
}

void ModifierEntry::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    // The emptiness tests matter because calling an empty std::function throws, and an owner may
    // set just the callbacks it needs.
    auto callText = [&] (const std::function<void (const juce::String&)>& callback)
    {
        if (callback)
            callback (valueTree.getProperty (id).toString());
    };
    auto callInt = [&] (const std::function<void (int)>& callback)
    {
        if (callback)
            callback ((int) valueTree.getProperty (id));
    };

    if (id == ModifierDataPropertyId)
        callText (onModifierData);
    else if (id == ChainIndexPropertyId)
        callInt (onChainIndex);
    else if (id == PrioIndexPropertyId)
        callInt (onPrioIndex);
    else if (id == UuidPropertyId)
        callText (onUuid);
    else if (id == GestureUuidPropertyId)
        callText (onGestureUuid);
    else if (id == ModifierUuidPropertyId)
        callText (onModifierUuid);
    else if (id == ModifierTypeId)
        callText (onModifierType);
    else if (id == EventsInSourceId)
        callText (onEventsInSource);
    else if (id == EventsInLengthId)
        callText (onEventsInLength);
    else if (id == EventsInGainId)
        callText (onEventsInGain);
    else if (id == EventsOutCurveId)
        callText (onEventsOutCurve);
}

void ModifierEntry::initValueTree()
{
    // Each property identifier of the class except uuid gets a starting value here.
    setValue (0, ChainIndexPropertyId, true);
    setValue (0, PrioIndexPropertyId, true);
    setValue (defaultPartModifierString, ModifierDataPropertyId, true);
    setValue (juce::String(), ModifierUuidPropertyId, true);
    setValue (juce::String(), GestureUuidPropertyId, true);
    setValue (juce::String ("MOD_NONE"), ModifierTypeId, true);
    setValue (juce::String ("default note source"), EventsInSourceId, true);
    setValue (juce::String ("default"), EventsInLengthId, true);
    setValue (juce::String ("1.0"), EventsInGainId, true);
    setValue (juce::String ("linear"), EventsOutCurveId, true);
}
