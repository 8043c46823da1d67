/*
 * Converts a modifier record between Base64 text and plain fields. decode resets the object,
 * unpacks the text into a 177-byte buffer and copies the bytes to fields; encode writes the same
 * offsets back, so the two must be changed together. Everything from byte 49 on stays in tail,
 * where the chord getters read it in place. The other getters interpret slot codes and lengths on
 * demand.
 */
#include "content/records/ModifierTranslationLayer.h"

#include "content/records/Base64Block.h"

#include <cstring>

namespace
{
juce::int16 readInt16 (const juce::uint8* p)
{
    // Low byte first: the bytes 0x00, 0x04 give 0x0400, which is 1024, the unity gain.
    return (juce::int16) (juce::uint16) (p[0] | (p[1] << 8));
}

void writeInt16 (juce::uint8* p, juce::int16 value)
{
    const auto bits = (juce::uint16) value;
    p[0] = (juce::uint8) (bits & 0xff);
    p[1] = (juce::uint8) (bits >> 8);
}

int signedByte (juce::uint8 b)
{
    // 0xFF becomes -1, and the cast in encode turns it back into the same byte.
    return (int) (juce::int8) b;
}
} // namespace

ModifierTranslationLayer::ModifierTranslationLayer() = default;

bool ModifierTranslationLayer::decode (const juce::String& modifierData)
{
    *this = ModifierTranslationLayer();

    // A short record is read from a zero-filled buffer of full length.
    juce::uint8 b[recordSize] {};
    // The object was reset above, so a refusal leaves the defaults and nothing of the previous
    // record.
    if (! Base64Block::decodeZeroFilled (modifierData, b, sizeof (b), "ModifierTranslationLayer", "modifier"))
        return false;

    modifierTypeCode = signedByte (b[0]);
    chainIndex = b[1];
    prioIndex = b[2];
    for (int i = 0; i < numMetricSources; ++i)
    {
        // Slot 2, for example, reads bytes 5, 9, 13 and 17, its reference from 23 and 24 and its
        // gain from 35 and 36.
        metricSourceCode[i] = signedByte (b[3 + i]);
        metricSourceLength[i] = b[7 + i];
        metricSourceStride[i] = b[11 + i];
        metricSourceKept[i] = signedByte (b[15 + i]);
        metricSourceModifierRef[i][0] = b[19 + 2 * i];
        metricSourceModifierRef[i][1] = b[20 + 2 * i];
        metricSourceGain[i] = readInt16 (b + 31 + 2 * i);
    }
    eventsInSourceCode = signedByte (b[27]);
    keptByte28 = b[28];
    eventsInModifierRef[0] = b[29];
    eventsInModifierRef[1] = b[30];
    for (int i = 0; i < numMetricOuts; ++i)
    {
        metricOutLength[i] = b[39 + i];
        metricOutStride[i] = b[41 + i];
        metricOutCurve[i] = b[43 + i];
    }
    keptByte45 = b[45];
    eventsOutCurve = b[46];
    eventsInGain = readInt16 (b + 47);
    std::memcpy (tail, b + tailOffset, (size_t) tailSize);
    return true;
}

juce::String ModifierTranslationLayer::encode() const
{
    juce::uint8 b[recordSize] {};

    // The narrowing casts keep the low eight bits, so a code must lie in -128..127 to survive a
    // round trip.
    b[0] = (juce::uint8) modifierTypeCode;
    b[1] = chainIndex;
    b[2] = prioIndex;
    for (int i = 0; i < numMetricSources; ++i)
    {
        b[3 + i] = (juce::uint8) metricSourceCode[i];
        b[7 + i] = metricSourceLength[i];
        b[11 + i] = metricSourceStride[i];
        b[15 + i] = (juce::uint8) metricSourceKept[i];
        b[19 + 2 * i] = metricSourceModifierRef[i][0];
        b[20 + 2 * i] = metricSourceModifierRef[i][1];
        writeInt16 (b + 31 + 2 * i, metricSourceGain[i]);
    }
    b[27] = (juce::uint8) eventsInSourceCode;
    b[28] = keptByte28;
    b[29] = eventsInModifierRef[0];
    b[30] = eventsInModifierRef[1];
    for (int i = 0; i < numMetricOuts; ++i)
    {
        b[39 + i] = metricOutLength[i];
        b[41 + i] = metricOutStride[i];
        b[43 + i] = metricOutCurve[i];
    }
    b[45] = keptByte45;
    b[46] = eventsOutCurve;
    writeInt16 (b + 47, eventsInGain);
    std::memcpy (b + tailOffset, tail, (size_t) tailSize);

    return Base64Block::encode (b, sizeof (b));
}

int ModifierTranslationLayer::getModifierMetricSourceAbstract (int slot) const
{
    if (slot < 0 || slot >= numMetricSources)
        return unknownSource;

    switch (metricSourceCode[slot])
    {
        case 17:
            return mpeX;
        case 9:
            return mpeY;
        case 1:
            return mpeZ;
        // Codes 43 to 46 stand for outputs 0 to 3 of another modifier.
        case 43:
        case 44:
        case 45:
        case 46:
            return modifierOutput;
        default:
            return unknownSource;
    }
}

int ModifierTranslationLayer::getNumMetricSourcesInUse() const
{
    int count = 0;
    // Counting stops at the first zero code, so the codes 17, 0, 9 count as one slot.
    while (count < numMetricSources && metricSourceCode[count] != 0)
        ++count;
    return count;
}

int ModifierTranslationLayer::getNumMetricOutsInUse() const
{
    // A length in slot 1 does not count while slot 0 has none.
    if (metricOutLength[0] == 0)
        return 0;
    return metricOutLength[1] == 0 ? 1 : 2;
}

int ModifierTranslationLayer::getMetricSourceOutputNumber (int slot) const
{
    // Code 45 gives output 2. The number has meaning just for codes 43 to 46, so check the kind
    // first; a slot out of range also gives 0.
    return slot >= 0 && slot < numMetricSources ? metricSourceCode[slot] - 43 : 0;
}

juce::int8 ModifierTranslationLayer::chordValue (int tableOffset, int row, int column) const
{
    if (row < 0 || row >= numChordRows || column < 0 || column >= chordRowSize)
        return 0;
    // Table offsets count from the start of the record, but tail begins at byte 49. Major row 2,
    // column 3 is tail index 50 - 49 + 8 + 3 = 12, which is record byte 61.
    return (juce::int8) tail[tableOffset - tailOffset + row * chordRowSize + column];
}

juce::int8 ModifierTranslationLayer::getMajorChordValue (int row, int column) const
{
    return chordValue (majorChordTableOffset, row, column);
}

juce::int8 ModifierTranslationLayer::getMinorChordValue (int row, int column) const
{
    return chordValue (minorChordTableOffset, row, column);
}
