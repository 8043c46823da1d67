// The patch read: five synthetic blocks decoded into the command layer's own
// records, heard by another instance, echoed by nobody.
#include "device/protocol/LumoPatchParameterSets.h"
#include "device/state/LumoDeviceProperties.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace
{
using Map = LumoPatchFieldMap;
using P = LumoDeviceProperties;
using Blocks = BulkTransferOperation::Blocks;

/** The command layer's instance with its write callbacks bound, and another
    instance on the same node counting what it hears. */
struct PatchReadFixture : public ::testing::Test
{
    // Root of the shared state. Both instances below wrap the same node under it, so a value
    // written through one can be read through the other.
    juce::ValueTree runtime { "Runtime" };
    P own { P::LumoDevicePropertiesId };
    P other { P::LumoDevicePropertiesId };
    std::unique_ptr<LumoPatchParameterSets> sets;
    std::vector<std::pair<int, int>> queued;
    std::map<juce::String, int> heard;

    struct HeardCounter : public juce::ValueTree::Listener
    {
        std::map<juce::String, int>* heard;
        // The index and mode are part of the key so that nodes of one type are counted apart. A
        // node of type T with index 2 and no mode counts property p as "T.2.p"; a node without an
        // index counts as 0. Without them, one write to each of five drums would look like five
        // writes of one property.
        void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
        {
            (*heard)[node.getType().toString() + "." + juce::String ((int) node.getProperty ("index", 0)) +
                     (node.hasProperty ("mode") ? node["mode"].toString() : juce::String()) + "." +
                     property.toString()]++;
        }
    } counter;

    void SetUp() override
    {
        // own has to have its node before other can wrap it.
        own.wrapOrCreate (runtime);
        other.wrap (own.valueTree);
        // Write callbacks as the command layer binds them: a read must not call them.
        for (int part = 0; part < Map::numBlocks; ++part)
        {
            // The field number is copied into the callback because the list of bindings is gone
            // after the loop, while the callback stays in the record.
            for (const auto& b : Map::resolve (Map::Records::of (own), part))
                *b.callback = [this, f = b.row->field] (juce::uint8 v) { queued.push_back ({ f, v }); };
        }
        // Each record listens to its own tree, so that a property change can reach the callbacks
        // bound above. Without this, an empty queue would prove little.
        for (auto* record : std::initializer_list<ValueTreeWrapper*> {
                 &own.kitPatch.drumPatches[0], &own.kitPatch.drumPatches[1], &own.kitPatch.drumPatches[2],
                 &own.kitPatch.drumPatches[3], &own.kitPatch.drumPatches[4], &own.kitPatch.cymbalPatches[0],
                 &own.kitPatch.cymbalPatches[1], &own.kitPatch.cymbalPatches[2], &own.kitPatch.shakerPatch,
                 &own.bassSynthPatch, &own.chordsSynthPatch, &own.leadSynthPatch, &own.mixerPatch })
            record->valueTree.addListener (record);
        sets = std::make_unique<LumoPatchParameterSets> (Map::Records::of (own));
        counter.heard = &heard;
        // A JUCE value tree listener also hears changes in child trees, so this one registration
        // covers the patch records below the node.
        other.valueTree.addListener (&counter);
    }

    /** Block k holding head bytes, then byte (seed + 7 i) at offset 3 + i. */
    static std::vector<juce::uint8> makeBlock (int length, int seed)
    {
        std::vector<juce::uint8> block ((size_t) length);
        // With seed 1 the bytes after the head are 1, 8, 15 and so on, wrapping at 256. As 7 is
        // odd, no value repeats within 256 bytes, so a field read from a wrong index of a block
        // shows up as a wrong value.
        for (int i = 0; i < length; ++i)
            block[(size_t) i] = i < 3 ? (juce::uint8) (0xee - i) : (juce::uint8) (seed + 7 * (i - 3));
        return block;
    }

    // The default lengths are the shortest each block may have. The seed grows by one per block,
    // so equal offsets in different blocks hold different bytes.
    static Blocks makeBlocks (int seed, std::array<int, 5> lengths = { 223, 131, 131, 131, 49 })
    {
        Blocks blocks;
        for (int k = 0; k < 5; ++k)
            blocks.push_back (makeBlock (lengths[(size_t) k], seed + k));
        return blocks;
    }

    /** Every row's property, read from the other instance's records. */
    int valueOf (int part, const Map::Row& row)
    {
        // Rows are compared by address, so the row has to come from the map's own table. The
        // result -999 means that no binding was found; it can't equal a byte.
        for (const auto& binding : Map::resolve (Map::Records::of (other), part))
            if (binding.row == &row)
                return (int) binding.record->valueTree.getProperty (*row.property);
        return -999;
    }

    void expectBlockDecoded (int part, const std::vector<juce::uint8>& block)
    {
        // The byte of a field lies after the three head bytes, at the field's distance from the
        // block's base: field 0x2003 with base 0x2000 is byte 6.
        const auto base = Map::getBlockBase (part);
        for (const auto& row : Map::getRows (part))
        {
            SCOPED_TRACE (row.property->toString().toStdString());
            if (row.read)
                EXPECT_EQ (valueOf (part, row), block[(size_t) (3 + row.field - base)]);
            else
                EXPECT_EQ (valueOf (part, row), 0) << "a write-only field was read";
        }
    }

    // Tells an untouched block by its zeros, so it only works for a part that no earlier decode
    // has filled.
    void expectBlockUntouched (int part)
    {
        for (const auto& row : Map::getRows (part))
            EXPECT_EQ (valueOf (part, row), 0) << row.property->toString();
    }
};
} // namespace

TEST_F (PatchReadFixture, SetsHaveTheReadFieldsOfEachBlockAndTheirMinimumLengths)
{
    const int counts[] = { 172, 90, 90, 90, 25 };
    const int firsts[] = { 0x1000, 0x2000, 0x3000, 0x4000, 0x5000 };
    const int lasts[] = { 0x10db, 0x207f, 0x307f, 0x407f, 0x502d };
    // A block has to reach the byte of its last read field: 0x10db is at 3 + 219 = 222, which
    // needs 223 bytes, and 0x502d is at 3 + 45 = 48, which needs 49.
    const int minimums[] = { 223, 131, 131, 131, 49 };
    for (int k = 0; k < 5; ++k)
    {
        const auto& set = sets->getParameterSets()[(size_t) k];
        ASSERT_EQ ((int) set.size(), counts[k]);
        EXPECT_EQ (set.front().field, firsts[k]);
        EXPECT_EQ (set.back().field, lasts[k]);
        EXPECT_EQ (sets->getMinimumBlockLength (k), minimums[k]);
    }
}

TEST_F (PatchReadFixture, ADecodeSetsEveryReadPropertyTellsOthersAndQueuesNothing)
{
    const auto blocks = makeBlocks (1);
    sets->decode (blocks);

    for (int k = 0; k < 5; ++k)
    {
        SCOPED_TRACE (k);
        expectBlockDecoded (k, blocks[(size_t) k]);
    }
    EXPECT_TRUE (queued.empty());

    // Every read property that changed was heard once by the other instance
    // (467 writes; values that happened to stay 0 are not announced).
    int changes = 0;
    for (const auto& [name, count] : heard)
    {
        EXPECT_EQ (count, 1) << name;
        changes += count;
    }
    // The sets hold 172 + 3 * 90 + 25 = 467 fields. A block has at most one zero byte among its
    // data, so at most five fields keep their 0.
    EXPECT_GT (changes, 450);
    EXPECT_LE (changes, 467);

    // The same blocks again: nothing changes, nobody is told.
    heard.clear();
    sets->decode (blocks);
    EXPECT_TRUE (heard.empty());

    // Bytes at unmapped and write-only indices, and the head, change nothing.
    auto altered = blocks;
    for (int k = 0; k < 5; ++k)
    {
        auto& block = altered[(size_t) k];
        // Marks the bytes that some read field is taken from. The head stays unmarked, as the
        // lowest marked index is 3.
        std::vector<bool> mapped (block.size(), false);
        for (const auto& pair : sets->getParameterSets()[(size_t) k])
            mapped[(size_t) (3 + pair.field - Map::getBlockBase (k))] = true;
        for (size_t i = 0; i < block.size(); ++i)
            if (! mapped[i])
                block[i] ^= 0xff;
    }
    sets->decode (altered);
    EXPECT_TRUE (heard.empty());
    EXPECT_TRUE (queued.empty());
}

TEST_F (PatchReadFixture, ByteValuesAreStoredUnsigned)
{
    auto blocks = makeBlocks (0);
    // A byte taken as signed would come back as -1 instead of 255.
    blocks[1][3 + 0x03] = 0xff; // Bass osc1Detune
    blocks[0][3 + 0x8e] = 40;   // note of drum 2
    blocks[4][48] = 90;         // mixer reverbLevel, the block's last byte
    sets->decode (blocks);
    EXPECT_EQ ((int) other.bassSynthPatch.valueTree[LumoSynthPatch::Osc1DetunePropertyId], 255);
    EXPECT_EQ ((int) other.kitPatch.drumPatches[2].valueTree[LumoDrumPatch::NotePropertyId], 40);
    EXPECT_EQ ((int) other.mixerPatch.valueTree[LumoMixerPatch::ReverbLevelPropertyId], 90);
}

TEST_F (PatchReadFixture, ShortBlocksAreSkippedAndTheOthersDecoded)
{
    struct Case
    {
        const char* name;
        std::array<int, 5> lengths;
        int skipped;
    };
    const Case cases[] = {
        { "kit of 222", { 222, 131, 131, 131, 49 }, 0 },
        { "Bass of 130", { 223, 130, 131, 131, 49 }, 1 },
        { "Lead empty", { 223, 131, 131, 0, 49 }, 3 },
        { "mixer of 48", { 223, 131, 131, 131, 48 }, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new tree per case, as values left by an earlier decode would hide a skipped block.
        juce::ValueTree fresh ("Runtime");
        P own2 (P::LumoDevicePropertiesId), other2 (P::LumoDevicePropertiesId);
        own2.wrapOrCreate (fresh);
        LumoPatchParameterSets sets2 (Map::Records::of (own2));

        const auto blocks = makeBlocks (3, c.lengths);
        sets2.decode (blocks);
        for (int k = 0; k < 5; ++k)
        {
            const auto bindings = Map::resolve (Map::Records::of (own2), k);
            for (const auto& b : bindings)
            {
                if (! b.row->read)
                    continue;
                const int value = b.record->valueTree[*b.row->property];
                if (k == c.skipped)
                    EXPECT_EQ (value, 0) << b.row->property->toString();
                else
                    EXPECT_EQ (value, blocks[(size_t) k][(size_t) (3 + b.row->field - Map::getBlockBase (k))]);
            }
        }
    }
}

TEST_F (PatchReadFixture, FewerBlocksDecodeByPositionAndExtraBlocksAreIgnored)
{
    auto blocks = makeBlocks (5);
    const auto kitAndBass = Blocks (blocks.begin(), blocks.begin() + 2);
    sets->decode (kitAndBass);
    expectBlockDecoded (0, blocks[0]);
    expectBlockDecoded (1, blocks[1]);
    expectBlockUntouched (2);
    expectBlockUntouched (4);

    // A sixth block, which has no set to decode it; the mixer block at position 4 still has to be
    // decoded from its own bytes.
    blocks.push_back (makeBlock (300, 9));
    sets->decode (blocks);
    expectBlockDecoded (4, blocks[4]);
    sets->decode ({});
}

TEST_F (PatchReadFixture, TheReadAsksForTheFiveBlocksInSetOrder)
{
    bool called = false;
    const auto operation = sets->makeReadOperation ([&] (Blocks) { called = true; });
    EXPECT_EQ (operation.blobType, TYPE_SYNTH_PATCH);
    EXPECT_TRUE (operation.isPull);
    EXPECT_FALSE (operation.tolerateTxFailure);
    EXPECT_FALSE (operation.isFinished);
    ASSERT_EQ (operation.blocks.size(), 5u);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ (operation.blocks[k], (std::vector<juce::uint8> { 0, 0, (juce::uint8) k }));
    // Called by hand with no blocks, to show that the operation carries the caller's callback.
    operation.onComplete ({});
    EXPECT_TRUE (called);
}
