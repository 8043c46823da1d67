#pragma once

#include <juce_core/juce_core.h>

/** The decoded form of one packed 177-byte modifier record, as the instrument
    keeps it. Bytes the system does not interpret are kept, so decoding and
    encoding give back the same record byte for byte. */
class ModifierTranslationLayer
{
public:
    static constexpr int recordSize = 177;
    static constexpr int numMetricSources = 4;
    static constexpr int numMetricOuts = 2;
    static constexpr int numChordRows = 8;
    static constexpr int chordRowSize = 4;
    static constexpr int tailOffset = 49;
    static constexpr int tailSize = recordSize - tailOffset;
    static constexpr juce::int16 unityGain = 1024;

    /** Kinds of metric source. */
    enum MetricSourceKind
    {
        mpeX = 0,
        mpeY = 1,
        mpeZ = 2,
        modifierOutput = 3,
        unknownSource = 4
    };

    /** Every field 0, the five gains 1.0. */
    ModifierTranslationLayer();

    /** Decodes modifierData text. A record shorter than 177 bytes reads as if
        padded with zeros. Text that is not valid Base64, or longer than one
        record, is refused: it is logged, every field returns to its default and
        the result is false. */
    bool decode (const juce::String& modifierData);

    /** The 177-byte record as Base64 text (236 characters). */
    juce::String encode() const;

    /** The kind of the code of metric-source slot 0..3 (unknownSource outside). */
    int getModifierMetricSourceAbstract (int slot) const;

    /** Leading slots with non-zero codes, 0..4. */
    int getNumMetricSourcesInUse() const;

    /** 0..2: slot 0 when its length is non-zero, slot 1 when both are. */
    int getNumMetricOutsInUse() const;

    /** Which output (0..3) of the referenced modifier a slot of kind
        modifierOutput reads. */
    int getMetricSourceOutputNumber (int slot) const;

    juce::int8 getMajorChordValue (int row, int column) const;
    juce::int8 getMinorChordValue (int row, int column) const;

    int modifierTypeCode = 0;
    juce::uint8 chainIndex = 0;
    juce::uint8 prioIndex = 0;
    int metricSourceCode[numMetricSources] {};
    juce::uint8 metricSourceLength[numMetricSources] {};
    juce::uint8 metricSourceStride[numMetricSources] {};
    int metricSourceKept[numMetricSources] {};
    juce::uint8 metricSourceModifierRef[numMetricSources][2] {};
    int eventsInSourceCode = 0;
    juce::uint8 keptByte28 = 0;
    juce::uint8 eventsInModifierRef[2] {};
    juce::int16 metricSourceGain[numMetricSources] { unityGain, unityGain, unityGain, unityGain };
    juce::uint8 metricOutLength[numMetricOuts] {};
    juce::uint8 metricOutStride[numMetricOuts] {};
    juce::uint8 metricOutCurve[numMetricOuts] {};
    juce::uint8 keptByte45 = 0;
    juce::uint8 eventsOutCurve = 0;
    juce::int16 eventsInGain = unityGain;

    /** Bytes 49 to 176: a kept byte, the major and minor chord tables (eight
        rows of four signed values each), and kept bytes. */
    juce::uint8 tail[tailSize] {};

    static constexpr int majorChordTableOffset = 50;
    static constexpr int minorChordTableOffset = 82;

private:
    juce::int8 chordValue (int tableOffset, int row, int column) const;
};
