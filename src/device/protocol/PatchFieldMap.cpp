/*
 * Fills PatchField entries from the bindings LumoPatchFieldMap yields for one state record, and
 * separately lists the patch records behind a part. resolve keeps the order in which the bindings
 * arrive; recordsOf does not use them, it picks by part alone. The pointers recordsOf returns
 * point into the caller's state, so that record must outlive them.
 */
#include "device/protocol/PatchFieldMap.h"

#include "device/protocol/LumoPatchFieldMap.h"

std::vector<PatchField> PatchFieldMap::resolve (LumoDeviceProperties& state, int part)
{
    std::vector<PatchField> fields;
    for (const auto& binding : LumoPatchFieldMap::resolve (LumoPatchFieldMap::Records::of (state), part))
        fields.push_back ({ (eAudioEngineField) binding.row->field, binding.record, binding.row->property,
                            binding.callback, binding.row->read, binding.row->written });
    return fields;
}

std::vector<ValueTreeWrapper*> PatchFieldMap::recordsOf (LumoDeviceProperties& state, int part)
{
    switch (part)
    {
        case LumoMode::Drums:
        {
            std::vector<ValueTreeWrapper*> records;
            for (auto& drum : state.kitPatch.drumPatches)
                records.push_back (&drum);
            for (auto& cymbal : state.kitPatch.cymbalPatches)
                records.push_back (&cymbal);
            // The shaker closes the kit's order, after all drums and then all cymbals.
            records.push_back (&state.kitPatch.shakerPatch);
            return records;
        }
        case LumoMode::Bass:
            return { &state.bassSynthPatch };
        case LumoMode::Chords:
            return { &state.chordsSynthPatch };
        case LumoMode::Lead:
            return { &state.leadSynthPatch };
        case LumoMode::Mixer:
            return { &state.mixerPatch };
        default:
            return {};
    }
}
