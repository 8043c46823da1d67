#include "device/protocol/PatchFieldMap.h"

std::vector<PatchField> PatchFieldMap::resolve (LumoDeviceProperties&, int)
{
    return {};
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
