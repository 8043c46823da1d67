/*
 * Converts between a Base64 seeker record and plain fields, and interprets the raw source and
 * trigger codes. decode and encode mirror each other byte for byte, so a layout change must be
 * made in both. Bytes without a known meaning are carried in the kept fields so that they survive
 * a round trip.
 */
#include "content/records/SeekerTranslationLayer.h"

#include "content/records/Base64Block.h"

namespace
{
// The low byte comes first: bytes 0x34, 0x12 read as 0x1234.
juce::uint16 readUint16 (const juce::uint8* p)
{
    return (juce::uint16) (p[0] | (p[1] << 8));
}

void writeUint16 (juce::uint8* p, juce::uint16 value)
{
    p[0] = (juce::uint8) (value & 0xff);
    p[1] = (juce::uint8) (value >> 8);
}

// Codes are signed bytes, so 0xff reads as -1. Casting back to uint8 in encode restores the same
// byte.
int signedByte (juce::uint8 b)
{
    return (int) (juce::int8) b;
}
} // namespace

bool SeekerTranslationLayer::decode (const juce::String& seekerData)
{
    *this = SeekerTranslationLayer();

    // A short record is read from a zero-filled buffer of full length.
    juce::uint8 b[recordSize] {};
    if (! Base64Block::decodeZeroFilled (seekerData, b, sizeof (b), "SeekerTranslationLayer", "seeker"))
        return false;

    // The type code must be read first, because hasTypeSpecificBytes and the controller test below
    // depend on it.
    seekerTypeCode = signedByte (b[0]);
    if (hasTypeSpecificBytes())
    {
        sourceCode = signedByte (b[1]);
        // Kept unsigned, since 128 and 129 are valid controller values and would turn negative as
        // signed bytes.
        noteOffsetOrController = b[6];
    }
    modifierRef[0] = b[2];
    modifierRef[1] = b[3];
    inputLength = b[4];
    keptByte5 = b[5];
    // Bytes 7 to 15 are read only for type code 1. For other types the fields stay 0, and encode
    // writes zeros there.
    if (seekerTypeCode == controllerSeekerType)
    {
        maxRate = readUint16 (b + 7);
        triggerRuleCode = signedByte (b[9]);
        triggerSourceCode = signedByte (b[10]);
        for (int i = 0; i < 3; ++i)
            controllerFlags[i] = b[11 + i] != 0;
        keptWord14 = readUint16 (b + 14);
    }
    keptWord16 = readUint16 (b + 16);
    // The cast reinterprets the 16 bits as signed, so 0x8001 becomes -32767.
    inMin = (juce::int16) readUint16 (b + 18);
    inMax = (juce::int16) readUint16 (b + 20);
    outMin = (juce::int16) readUint16 (b + 22);
    outMax = (juce::int16) readUint16 (b + 24);
    flag26 = b[26] != 0;
    keptByte27 = b[27];
    return true;
}

// Starts from a zeroed buffer, so bytes that the seeker's type does not use come out as 0.
juce::String SeekerTranslationLayer::encode() const
{
    juce::uint8 b[recordSize] {};

    b[0] = (juce::uint8) seekerTypeCode;
    if (hasTypeSpecificBytes())
    {
        b[1] = (juce::uint8) sourceCode;
        b[6] = noteOffsetOrController;
    }
    b[2] = modifierRef[0];
    b[3] = modifierRef[1];
    b[4] = inputLength;
    b[5] = keptByte5;
    if (seekerTypeCode == controllerSeekerType)
    {
        writeUint16 (b + 7, maxRate);
        b[9] = (juce::uint8) triggerRuleCode;
        b[10] = (juce::uint8) triggerSourceCode;
        for (int i = 0; i < 3; ++i)
            b[11 + i] = controllerFlags[i] ? 1 : 0;
        writeUint16 (b + 14, keptWord14);
    }
    writeUint16 (b + 16, keptWord16);
    writeUint16 (b + 18, (juce::uint16) inMin);
    writeUint16 (b + 20, (juce::uint16) inMax);
    writeUint16 (b + 22, (juce::uint16) outMin);
    writeUint16 (b + 24, (juce::uint16) outMax);
    b[26] = flag26 ? 1 : 0;
    b[27] = keptByte27;

    return Base64Block::encode (b, sizeof (b));
}

// Meaningful for note seekers; a controller seeker's source code is read by the two methods below
// instead.
SeekerTranslationLayer::EventSource SeekerTranslationLayer::getEventSource() const
{
    switch (sourceCode)
    {
        case 9:
            return EventSource::secondaryNoteSource;
        case 10:
            return EventSource::shake;
        case 11:
            return EventSource::modifierOutput;
        default:
            return EventSource::defaultNoteSource;
    }
}

// Code 9 means the default note source here, although it is the secondary one in getEventSource.
// Roll, slide and modifier outputs have no sensor.
SeekerTranslationLayer::Sensor SeekerTranslationLayer::getMetricSensor() const
{
    switch (sourceCode)
    {
        case 1:
        case 9:
        case 25:
            return Sensor::defaultNoteSource;
        case 35:
        case 38:
        case 40:
        case 41:
            return Sensor::defaultMotionSource;
        default:
            return Sensor::none;
    }
}

// Pairs with getMetricSensor: codes 1 and 35 both select MPE Z but differ in sensor. Unlisted
// codes also give MPE Z, with no sensor.
SeekerTranslationLayer::Selection SeekerTranslationLayer::getMetricSelection() const
{
    switch (sourceCode)
    {
        case 1:
        case 35:
            return Selection::mpeZ;
        case 9:
        case 38:
            return Selection::mpeY;
        case 25:
        case 40:
            return Selection::mpeX;
        case 41:
            return Selection::shake;
        case 33:
            return Selection::roll;
        case 42:
            return Selection::slide;
        case 43:
        case 44:
        case 45:
        case 46:
            return Selection::modifierOutput;
        default:
            return Selection::mpeZ;
    }
}

// Codes other than 1 and 3 count as "always".
SeekerTranslationLayer::TriggerRule SeekerTranslationLayer::getTriggerRule() const
{
    switch (triggerRuleCode)
    {
        case 1:
            return TriggerRule::any;
        case 3:
            return TriggerRule::source;
        default:
            return TriggerRule::always;
    }
}

SeekerTranslationLayer::TriggerSource SeekerTranslationLayer::getTriggerSource() const
{
    switch (triggerSourceCode)
    {
        case 9:
            return TriggerSource::secondaryNoteSource;
        case 10:
            return TriggerSource::shake;
        default:
            return TriggerSource::defaultNoteSource;
    }
}
