/*
 * Holds one seeker as a tree node that carries both the packed record and its readable properties.
 * PresetTranslator fills the readable ones from the packed text through the setters, while owners
 * watch the packed text and the two identifiers through the callbacks.
 */
#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

/** One seeker of a part: its packed device record as Base64 text and, in the
    readable form, named properties (all texts, numbers included). */
class SeekerEntry : public ValueTreeWrapper
{
public:
    SeekerEntry();

    /* These identifiers are the node and property names in the stored tree, so renaming a string
       makes existing data unreadable under the new name. */
    inline static const juce::Identifier SeekerId { "SeekerEntry" };
    inline static const juce::Identifier SeekerDataPropertyId { "seekerData" };
    inline static const juce::Identifier SeekerUuidPropertyId { "seekerUuid" };
    inline static const juce::Identifier UuidPropertyId { "uuid" };

    /* The translator writes type, length and the four range limits for both kinds of seeker. */
    inline static const juce::Identifier SeekerTypeId { "seekerType" };
    /* Written for note seekers only, together with the note offset. Trigger, metric, controller
       and rate properties belong to controller seekers. */
    inline static const juce::Identifier SeekerEventSourceId { "eventSource" };
    inline static const juce::Identifier SeekerTriggerSourceId { "triggerSource" };
    inline static const juce::Identifier SeekerTriggerRuleId { "triggerRule" };
    inline static const juce::Identifier SeekerMetricSensorId { "metricSensor" };
    inline static const juce::Identifier SeekerMetricSelectionId { "metricSelection" };
    /* The stored name is "inputLength". The text is either a number or "Default". */
    inline static const juce::Identifier SeekerLengthId { "inputLength" };
    inline static const juce::Identifier SeekerControllerId { "controller" };
    inline static const juce::Identifier SeekerNoteOffsetId { "noteOffset" };
    inline static const juce::Identifier SeekerMaxRateId { "maxRate" };
    inline static const juce::Identifier SeekerInMinId { "inMin" };
    inline static const juce::Identifier SeekerInMaxId { "inMax" };
    inline static const juce::Identifier SeekerOutMinId { "outMin" };
    inline static const juce::Identifier SeekerOutMaxId { "outMax" };

    /** A new seeker holds no packed record. */
    inline static const juce::String defaultPartSeekerString {};

    /* The setters take a notify flag, but the definitions pass true to setValue in each case. */
    void setSeekerData (const juce::String& value, bool notify);
    void setSeekerType (const juce::String& value, bool notify);
    void setEventSource (const juce::String& value, bool notify);
    void setMetricSensor (const juce::String& value, bool notify);
    void setMetricSelection (const juce::String& value, bool notify);
    void setLength (const juce::String& value, bool notify);
    void setController (const juce::String& value, bool notify);
    void setTriggerSource (const juce::String& value, bool notify);
    void setTriggerRule (const juce::String& value, bool notify);

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override;

    /* Each callback receives the property's current text and may be left empty. */
    std::function<void (const juce::String&)> onUuid;
    std::function<void (const juce::String&)> onSeekerData;
    std::function<void (const juce::String&)> onSeekerUuid;

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeekerEntry)
};
