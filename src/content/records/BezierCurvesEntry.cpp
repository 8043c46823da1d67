/*
 * Keeps a record's curve text usable and reports its changes. New records start with straight
 * default curves, and processValueTree puts the same default in place of text that does not decode
 * to exactly curveBlockSize bytes. Property changes reach the owner as the current text, through
 * whichever callbacks are set.
 */
#include "content/records/BezierCurvesEntry.h"

#include "content/records/Base64Block.h"
#include "foundation/DebugLog.h"

BezierCurvesEntry::BezierCurvesEntry() : ValueTreeWrapper (BezierCurvesId) {}

juce::String BezierCurvesEntry::getDefaultBeziderCurvesString()
{
    // Inner points at 0.33 and 0.66 of full scale make each curve a straight line.
    static constexpr juce::uint32 pointBits[] = { 0x00000000, 0x00000000, 0x4628F471, 0x4628F471,
                                                  0x46A8F471, 0x46A8F471, 0x46FFFE00, 0x46FFFE00 };
    // Each curve writes eight 4-byte values, so eight curves give 8 * 8 * 4 = 256 bytes, the
    // curveBlockSize that processValueTree demands. writeInt stores the low byte first, which
    // yields little-endian floats on every platform.
    juce::MemoryOutputStream stream;
    for (int curve = 0; curve < numCurves; ++curve)
        for (auto bits : pointBits)
            stream.writeInt ((int) bits);

    return Base64Block::encode (stream.getData(), stream.getDataSize());
}

void BezierCurvesEntry::setBezierCurvesData (const juce::String& data, bool)
{
    setValue (data, BezierCurvesDataPropertyId, true);
}

void BezierCurvesEntry::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    if (id == BezierCurvesNamePropertyId)
    {
        if (onName)
            onName (valueTree.getProperty (id).toString());
    }
    else if (id == BezierCurvesDataPropertyId)
    {
        if (onBezierCurvesData)
            onBezierCurvesData (valueTree.getProperty (id).toString());
    }
}

void BezierCurvesEntry::initValueTree()
{
    setValue (juce::String(), BezierCurvesNamePropertyId, true);
    setValue (getDefaultBeziderCurvesString(), BezierCurvesDataPropertyId, true);
}

void BezierCurvesEntry::processValueTree()
{
    const auto text = valueTree.getProperty (BezierCurvesDataPropertyId).toString();
    juce::MemoryBlock block;
    const auto decoded = Base64Block::decode (text, block);

    // Both tests are needed: a failed decode can still leave bytes in the block, and empty text
    // decodes without error to 0 bytes.
    if (decoded && (int) block.getSize() == curveBlockSize)
        return;

    DebugLog ("BezierCurvesEntry",
              "ERROR --- curve data is not a " + juce::String (curveBlockSize) + "-byte Base64 block (" +
                  (decoded ? juce::String ((int) block.getSize()) + " bytes" : juce::String ("invalid Base64")) +
                  "), using the default curves");
    setValue (getDefaultBeziderCurvesString(), BezierCurvesDataPropertyId, true);
}
