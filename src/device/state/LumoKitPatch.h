#pragma once

#include "device/state/LumoCymbalPatch.h"
#include "device/state/LumoDrumPatch.h"
#include "device/state/LumoShakerPatch.h"

#include <array>

/** The Drums part's sound preset: a "KitPatch" node holding five drum voices,
    three cymbal voices and the shaker, with one voice record bound to each. */
class LumoKitPatch : public ValueTreeWrapper
{
public:
    static constexpr int numDrums = 5;
    static constexpr int numCymbals = 3;

    static const juce::Identifier KitPatchId;

    LumoKitPatch();
    ~LumoKitPatch() override;

    std::array<LumoDrumPatch, numDrums> drumPatches;
    std::array<LumoCymbalPatch, numCymbals> cymbalPatches;
    LumoShakerPatch shakerPatch;

protected:
    void initValueTree() override;
    void processValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoKitPatch)
};
