#pragma once

#include "device/state/LumoKitPatch.h"
#include "device/state/LumoMixerPatch.h"
#include "device/state/LumoMode.h"
#include "device/state/LumoSynthPatch.h"

#include <array>
#include <functional>
#include <vector>

class LumoDeviceProperties;

/** Where every numeric property of the patch records lives in the instrument's
    sound engine: one one-byte field per property, in the kit block (0x1000),
    the three synth blocks (0x2000 Bass, 0x3000 Chords, 0x4000 Lead) and the
    mixer block (0x5000). Each row also says whether the bulk patch read fills
    the property and whether an edit of it is sent back.

    The rows are fixed; resolving them against one set of records gives the
    property and callback member of that instance for each row, so every
    command layer reads and binds its own records and nobody else's. */
class LumoPatchFieldMap
{
public:
    /** The five blocks, in read and queue order (the part's ModeId). */
    static constexpr int numBlocks = 5;

    enum class RecordKind
    {
        drum,
        cymbal,
        shaker,
        synth,
        mixer
    };

    /** One mapped field. */
    struct Row
    {
        juce::uint16 field;
        RecordKind kind;
        int recordIndex;    // drum 0..4, cymbal 0..2; 0 for the others
        int parameterIndex; // position in the record's own parameter table
        const juce::Identifier* property;
        bool read;
        bool written;
    };

    /** The records a map is resolved against. */
    struct Records
    {
        LumoKitPatch& kit;
        LumoSynthPatch& bass;
        LumoSynthPatch& chords;
        LumoSynthPatch& lead;
        LumoMixerPatch& mixer;

        static Records of (LumoDeviceProperties& properties);
    };

    /** One row resolved against one instance's records. */
    struct Binding
    {
        const Row* row;
        ValueTreeWrapper* record;
        std::function<void (juce::uint8)>* callback;
    };

    /** The mapped rows of a block (a part's ModeId 0..4), write-only rows
        included: the kit record by record (drums 0 to 4, cymbals 0 to 2, the
        shaker), the others in ascending field order. Empty for any other part. */
    static const std::vector<Row>& getRows (int part);

    /** The first field of a block; 0 for any other part. */
    static juce::uint16 getBlockBase (int part);

    /** The rows of a block bound to the records of one instance, in row order. */
    static std::vector<Binding> resolve (const Records& records, int part);

private:
    static ValueTreeWrapper& recordOf (const Records& records, int part, const Row& row);
    static std::function<void (juce::uint8)>& callbackOf (ValueTreeWrapper& record, const Row& row);

    LumoPatchFieldMap() = delete;
};
