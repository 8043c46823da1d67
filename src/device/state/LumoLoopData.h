#pragma once

#include "foundation/ValueTreeWrapper.h"

/** One part's recorded loop: position and length values, the event block as
    Base64 text and its 32-bit checksum as lower-case hexadecimal text. */
class LumoLoopData : public ValueTreeWrapper
{
public:
    static const juce::Identifier LoopDataId;
    static const juce::Identifier WriteIndexPropertyId;
    static const juce::Identifier RecordStartTimePropertyId;
    static const juce::Identifier RecordStopTimePropertyId;
    static const juce::Identifier LastEventTimePropertyId;
    static const juce::Identifier NBarsPropertyId;
    static const juce::Identifier EventDataPropertyId;
    static const juce::Identifier EventDataCrcPropertyId;

    LumoLoopData();
    ~LumoLoopData() override;

    std::function<void (juce::uint32)> onWriteIndex;
    std::function<void (juce::uint32)> onRecordStartTime;
    std::function<void (juce::uint32)> onRecordStopTime;
    std::function<void (juce::uint32)> onLastEventTime;
    std::function<void (juce::uint16)> onNBars;
    std::function<void (juce::String)> onEventData;
    std::function<void (juce::uint32)> onEventDataCrc;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override;

    void setEventData (const juce::String& data);

    /** Stores the checksum as minimal lower-case hexadecimal digits. */
    void setEventDataCrc (juce::uint32 crc);

    /** The checksum text form written by setEventDataCrc. */
    static juce::String crcToText (juce::uint32 crc);

    /** Reads a checksum text: hexadecimal digits accumulate, every other
        character is skipped, only the low 32 bits remain. */
    static juce::uint32 crcFromText (const juce::String& text);

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoLoopData)
};
