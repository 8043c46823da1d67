#pragma once

// The body of the fuzz target for received bulk blocks, shared with the test
// that replays the inputs kept under tests/data/fuzz: the blocks go to the
// patch-read decoder and to every parser of the content reads.

#include "device/protocol/LumoContentReads.h"
#include "device/protocol/LumoPatchParameterSets.h"

#include <cstdint>
#include <cstdlib>

namespace ContentReadFuzzTargets
{
inline void check (bool condition)
{
    if (! condition)
        std::abort();
}

/** Blocks of the input: each a length (one byte, plus the low bit of the next
    for lengths up to 511) and that many bytes, at most 16 blocks. */
inline BulkTransferOperation::Blocks splitBlocks (const uint8_t* data, size_t size)
{
    BulkTransferOperation::Blocks blocks;
    size_t i = 0;
    while (i < size && blocks.size() < 16)
    {
        size_t length = data[i++];
        if (i < size)
            length |= (size_t) (data[i++] & 1) << 8;
        length = length < size - i ? length : size - i;
        blocks.emplace_back (data + i, data + i + length);
        i += length;
    }
    return blocks;
}

/** The five patch records of one command layer, on nodes of their own. */
struct PatchRecords
{
    LumoKitPatch kit;
    LumoSynthPatch bass, chords, lead;
    LumoMixerPatch mixer;
    LumoPatchFieldMap::Records records { kit, bass, chords, lead, mixer };

    PatchRecords()
    {
        kit.wrapOrCreate (juce::ValueTree());
        for (auto* synth : { &bass, &chords, &lead })
            synth->wrapOrCreate (juce::ValueTree());
        mixer.wrapOrCreate (juce::ValueTree());
    }
};

inline void checkRecordTexts (const juce::StringArray& texts, int recordBytes)
{
    for (const auto& text : texts)
    {
        juce::MemoryOutputStream decoded;
        check (juce::Base64::convertFromBase64 (decoded, text));
        check ((int) decoded.getDataSize() == recordBytes);
    }
}

inline void receivedBlocks (const uint8_t* data, size_t size)
{
    static PatchRecords patches;
    static const LumoPatchParameterSets sets (patches.records);

    const auto blocks = splitBlocks (data, size);
    sets.decode (blocks);
    for (int k = 0; k < LumoPatchFieldMap::numBlocks; ++k)
        for (const auto& pair : sets.getParameterSets()[(size_t) k])
        {
            const int value = pair.record->valueTree[*pair.property];
            check (value >= 0 && value <= 255);
        }

    using R = LumoContentReads;
    R::Problems problems;
    (void) R::isRecordListComplete (blocks, 177);
    (void) R::isRecordListComplete (blocks, 28);
    checkRecordTexts (R::parseRecordList (blocks, 177, problems), 177);
    checkRecordTexts (R::parseRecordList (blocks, 28, problems), 28);

    size_t eventBytes = 0, curveBytes = 0;
    for (const auto& block : blocks)
    {
        eventBytes += block.size() >= (size_t) R::longHeadBytes ? block.size() - R::longHeadBytes : 0;
        curveBytes += block.size() >= (size_t) R::curveHeadBytes ? block.size() - R::curveHeadBytes : 0;
    }
    const auto events = R::parsePayloadText (blocks, R::longHeadBytes, R::loopEventCrcStart, problems);
    check (events.length() == (int) ((eventBytes + 2) / 3 * 4));
    const auto curves = R::parsePayloadText (blocks, R::curveHeadBytes, R::curveCrcStart, problems);
    check (curves.length() == (int) ((curveBytes + 2) / 3 * 4));

    const auto metadata = R::parseLoopMetadata (blocks, problems);
    check (metadata.has_value() == (! blocks.empty() && blocks.front().size() >= 22));
}
} // namespace ContentReadFuzzTargets
