#pragma once

#include "device/protocol/PatchField.h"
#include "device/state/LumoDeviceProperties.h"

#include <vector>

/** The instrument's sound-engine field map: for each part's block, every
    mapped field, resolved against the patch records of a given state record,
    so that each command layer reads into and binds on its own records. */
class PatchFieldMap
{
public:
    /** The block's fields in read order (the kit record by record, the other
        blocks in ascending field order); empty outside Drums..Mixer. */
    static std::vector<PatchField> resolve (LumoDeviceProperties& state, int part);

    /** The patch records of a part's block: the kit's nine voices, a synth
        record, or the mixer. */
    static std::vector<ValueTreeWrapper*> recordsOf (LumoDeviceProperties& state, int part);
};
