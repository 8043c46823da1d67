/*
 * Turns the read rows of the field map into one list per block, then copies the bytes of a bulk
 * read through those lists into the bound records. Position ties the steps together: the k in a
 * request, the block received at k and the set at k must stand for the same part.
 */
#include "device/protocol/LumoPatchParameterSets.h"

LumoPatchParameterSets::LumoPatchParameterSets (const LumoPatchFieldMap::Records& records)
{
    for (int k = 0; k < LumoPatchFieldMap::numBlocks; ++k)
    {
        auto& set = sets[(size_t) k];
        int highest = 0;
        for (const auto& binding : LumoPatchFieldMap::resolve (records, k))
        {
            if (! binding.row->read)
                continue;
            set.push_back ({ binding.row->field, binding.record, binding.row->property });
            highest = juce::jmax (highest, (int) binding.row->field);
        }
        // Kit rows are not in address order, so the highest field is searched for, while the first
        // row must hold the lowest. For the mixer this gives 3 + 1 + 0x502d - 0x5000 = 49.
        minimumLengths[(size_t) k] = set.empty() ? 0 : blockHeadBytes + 1 + highest - set.front().field;
    }
}

int LumoPatchParameterSets::getMinimumBlockLength (int k) const
{
    return (k >= 0 && k < LumoPatchFieldMap::numBlocks) ? minimumLengths[(size_t) k] : 0;
}

void LumoPatchParameterSets::decode (const BulkTransferOperation::Blocks& blocks) const
{
    const auto count = juce::jmin (blocks.size(), sets.size());
    for (size_t k = 0; k < count; ++k)
    {
        const auto& set = sets[k];
        const auto& block = blocks[k];
        // This length test is the only bound on the indexing below, whose last byte sits at the
        // minimum less one.
        if (set.empty() || (int) block.size() < minimumLengths[k])
            continue;

        const int base = set.front().field;
        for (const auto& pair : set)
            pair.set (block[(size_t) (blockHeadBytes + pair.field - base)]);
    }
}

BulkTransferOperation LumoPatchParameterSets::makeReadOperation (
    std::function<void (BulkTransferOperation::Blocks)> onComplete) const
{
    BulkTransferOperation operation;
    operation.blobType = TYPE_SYNTH_PATCH;
    operation.isPull = true;
    for (size_t k = 0; k < sets.size(); ++k)
        operation.blocks.push_back ({ 0x00, 0x00, (juce::uint8) k });
    operation.onComplete = std::move (onComplete);
    return operation;
}
