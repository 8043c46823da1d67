#pragma once

#include "device/link/BulkTransferOperation.h"
#include "device/protocol/LumoPatchFieldMap.h"

#include <array>
#include <vector>

/** The read side of the patch field map for one command layer: five parameter
    sets (kit, Bass, Chords, Lead, mixer), each the read fields of one block
    bound to that layer's own records, and the decoder of the one bulk read
    that fills all five patches.

    A set's position is its part's ModeId and the index of its block in the
    read. Values are written unheard by the owning records, so their write
    callbacks stay silent and a read never sends a field back; every other
    instance on the nodes hears each change. Built once with the records and
    never changed; decoding searches nothing. */
class LumoPatchParameterSets
{
public:
    /** One read field: the byte at 3 + (field - base) of its block goes into
        the property of the record. */
    struct Pair
    {
        juce::uint16 field;
        ValueTreeWrapper* record;
        const juce::Identifier* property;

        void set (juce::uint8 value) const { record->setValue ((int) value, *property, false); }
    };

    using Set = std::vector<Pair>;

    /** The head of every block of the read, before the first field's byte. */
    static constexpr int blockHeadBytes = 3;

    explicit LumoPatchParameterSets (const LumoPatchFieldMap::Records& records);

    const std::array<Set, LumoPatchFieldMap::numBlocks>& getParameterSets() const { return sets; }

    /** The shortest block set k reads from: the head and every byte up to its
        highest field (223, 131, 131, 131, 49). */
    int getMinimumBlockLength (int k) const;

    /** Writes every read field of the first five blocks into the records,
        block k through set k, in set order. A block shorter than its set's
        minimum is skipped whole; further blocks are ignored. */
    void decode (const BulkTransferOperation::Blocks& blocks) const;

    /** The read of the five blocks (TYPE_SYNTH_PATCH, one request [0, 0, k]
        per set, in set order) handing its blocks to onComplete. */
    BulkTransferOperation makeReadOperation (std::function<void (BulkTransferOperation::Blocks)> onComplete) const;

private:
    std::array<Set, LumoPatchFieldMap::numBlocks> sets;
    std::array<int, LumoPatchFieldMap::numBlocks> minimumLengths {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoPatchParameterSets)
};
