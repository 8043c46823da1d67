#pragma once

#include <juce_core/juce_core.h>

/** The decoded form of one packed 28-byte seeker record, as the instrument
    keeps it. Type code 0 is a note seeker, 1 a controller seeker; any other
    code reads as a controller seeker whose type-specific bytes are 0. */
class SeekerTranslationLayer
{
public:
    static constexpr int recordSize = 28;
    static constexpr int noteSeekerType = 0;
    static constexpr int controllerSeekerType = 1;
    static constexpr juce::uint8 pitchBendController = 128;
    static constexpr juce::uint8 aftertouchController = 129;

    /** Event source of a note seeker. */
    enum class EventSource
    {
        defaultNoteSource,
        secondaryNoteSource,
        shake,
        modifierOutput
    };

    /** Sensor and selection of a controller seeker's metric. */
    enum class Sensor
    {
        none,
        defaultNoteSource,
        defaultMotionSource
    };

    enum class Selection
    {
        mpeX,
        mpeY,
        mpeZ,
        shake,
        roll,
        slide,
        modifierOutput
    };

    /** Trigger rule and trigger source of a controller seeker. */
    enum class TriggerRule
    {
        always,
        any,
        source
    };

    enum class TriggerSource
    {
        defaultNoteSource,
        secondaryNoteSource,
        shake
    };

    /** Decodes seekerData text. A record shorter than 28 bytes reads as if
        padded with zeros. Text that is not valid Base64, or longer than one
        record, is refused: it is logged, every field returns to 0 and the
        result is false. */
    bool decode (const juce::String& seekerData);

    /** The 28-byte record as Base64 text (40 characters); flags are written as
        0 or 1. */
    juce::String encode() const;

    bool isNoteSeeker() const { return seekerTypeCode == noteSeekerType; }

    EventSource getEventSource() const;
    Sensor getMetricSensor() const;
    Selection getMetricSelection() const;
    TriggerRule getTriggerRule() const;
    TriggerSource getTriggerSource() const;

    /** Which output (0..3) of the referenced modifier a metric of selection
        modifierOutput reads. */
    int getModifierOutputNumber() const { return sourceCode - 43; }

    int seekerTypeCode = 0;
    int sourceCode = 0;
    juce::uint8 modifierRef[2] {};
    juce::uint8 inputLength = 0;
    juce::uint8 keptByte5 = 0;
    juce::uint8 noteOffsetOrController = 0;
    juce::uint16 maxRate = 0;
    int triggerRuleCode = 0;
    int triggerSourceCode = 0;
    bool controllerFlags[3] {};
    juce::uint16 keptWord14 = 0;
    juce::uint16 keptWord16 = 0;
    juce::int16 inMin = 0;
    juce::int16 inMax = 0;
    juce::int16 outMin = 0;
    juce::int16 outMax = 0;
    bool flag26 = false;
    juce::uint8 keptByte27 = 0;

private:
    bool hasTypeSpecificBytes() const
    {
        return seekerTypeCode == noteSeekerType || seekerTypeCode == controllerSeekerType;
    }
};
