/*
 * Keeps one recorded loop in a value tree node and turns property changes into typed callbacks.
 * Numbers are stored as plain values and narrowed to 32 or 16 bits on the way out, while the
 * checksum passes through crcToText when stored and crcFromText when reported. Changes arrive in
 * valueTreePropertyChanged, which picks the callback by property name and skips it when none is
 * set.
 */
#include "device/state/LumoLoopData.h"

const juce::Identifier LumoLoopData::LoopDataId ("LoopData");
const juce::Identifier LumoLoopData::WriteIndexPropertyId ("writeIndex");
const juce::Identifier LumoLoopData::RecordStartTimePropertyId ("recordStartTime");
const juce::Identifier LumoLoopData::RecordStopTimePropertyId ("recordStopTime");
const juce::Identifier LumoLoopData::LastEventTimePropertyId ("lastEventTime");
const juce::Identifier LumoLoopData::NBarsPropertyId ("nBars");
const juce::Identifier LumoLoopData::EventDataPropertyId ("eventData");
const juce::Identifier LumoLoopData::EventDataCrcPropertyId ("eventDataCrc");

LumoLoopData::LumoLoopData() : ValueTreeWrapper (LoopDataId) {}

LumoLoopData::~LumoLoopData() = default;

void LumoLoopData::initValueTree()
{
    setValue (0, WriteIndexPropertyId, false);
    setValue (0, RecordStartTimePropertyId, false);
    setValue (0, RecordStopTimePropertyId, false);
    setValue (0, LastEventTimePropertyId, false);
    setValue (0, NBarsPropertyId, false);
    setValue (juce::String(), EventDataPropertyId, false);
    // Eight f digits read back as 0xffffffff, so the default checksum differs from 0, which is
    // what an empty text would give.
    setValue (juce::String ("ffffffff"), EventDataCrcPropertyId, false);
}

juce::String LumoLoopData::crcToText (juce::uint32 crc)
{
    // Widening from an unsigned type keeps the upper 32 bits zero, so 0xffffffff becomes
    // "ffffffff" and not sixteen digits. Leading zeros are dropped: 0x0000ab12 becomes "ab12".
    return juce::String::toHexString ((juce::int64) crc).toLowerCase();
}

juce::uint32 LumoLoopData::crcFromText (const juce::String& text)
{
    // Starts at 0, so a text without hexadecimal digits gives 0. Each digit moves the earlier ones
    // up four bits, so "123456789" loses its first digit and gives 0x23456789.
    juce::uint32 value = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue (*p);
        if (digit >= 0)
            value = (value << 4) | (juce::uint32) digit;
    }
    return value;
}

void LumoLoopData::setEventData (const juce::String& data)
{
    setValue (data, EventDataPropertyId, false);
}

void LumoLoopData::setEventDataCrc (juce::uint32 crc)
{
    setValue (crcToText (crc), EventDataCrcPropertyId, false);
}

void LumoLoopData::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // The value comes from this record's own node, whichever tree sent the change.
    const auto value = valueTree.getProperty (property);
    // The step through int lets a stored -1 come out as 4294967295, so values in the upper half of
    // the unsigned range survive as negative ints.
    const auto asU32 = [&value] { return (juce::uint32) (int) value; };

    if (property == WriteIndexPropertyId)
    {
        if (onWriteIndex)
            onWriteIndex (asU32());
    }
    else if (property == RecordStartTimePropertyId)
    {
        if (onRecordStartTime)
            onRecordStartTime (asU32());
    }
    else if (property == RecordStopTimePropertyId)
    {
        if (onRecordStopTime)
            onRecordStopTime (asU32());
    }
    else if (property == LastEventTimePropertyId)
    {
        if (onLastEventTime)
            onLastEventTime (asU32());
    }
    else if (property == NBarsPropertyId)
    {
        // Only the low 16 bits are passed on: 65537 arrives as 1.
        if (onNBars)
            onNBars ((juce::uint16) (int) value);
    }
    else if (property == EventDataPropertyId)
    {
        if (onEventData)
            onEventData (value.toString());
    }
    else if (property == EventDataCrcPropertyId)
    {
        if (onEventDataCrc)
            onEventDataCrc (crcFromText (value.toString()));
    }
}
