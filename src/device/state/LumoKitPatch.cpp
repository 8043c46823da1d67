/*
 * Builds the tree of a drum kit from its voices and binds the voice objects to an existing one. A
 * new kit gets its drums, cymbals and shaker as children in that order, while binding looks each
 * child up by type and index, so their order in a loaded tree does not matter.
 */
#include "device/state/LumoKitPatch.h"

const juce::Identifier LumoKitPatch::KitPatchId ("KitPatch");

namespace
{
/** The first direct child of the type whose "index" (0 when absent) is index. */
juce::ValueTree findVoice (const juce::ValueTree& kit, const juce::Identifier& type, int index)
{
    // The type is compared as well because drums and cymbals both count from 0: drum 1 and cymbal
    // 1 share an index.
    for (const auto& child : kit)
        if (child.getType() == type && (int) child.getProperty (LumoDrumPatch::IndexPropertyId, 0) == index)
            return child;
    return {};
}

template <typename Voice>
void createVoice (juce::ValueTree& kit, Voice& voice, int index, bool withIndex)
{
    // The invalid tree leaves nothing to wrap, so the voice creates its own node.
    voice.wrapOrCreate (juce::ValueTree());
    if (withIndex)
        voice.valueTree.setProperty (LumoDrumPatch::IndexPropertyId, index, nullptr);
    kit.appendChild (voice.valueTree, nullptr);
}
} // namespace

LumoKitPatch::LumoKitPatch() : ValueTreeWrapper (KitPatchId) {}

// Members go in reverse order of declaration: shaker, cymbals 2..0, drums 4..0.
LumoKitPatch::~LumoKitPatch() = default;

void LumoKitPatch::initValueTree()
{
    for (int i = 0; i < numDrums; ++i)
        createVoice (valueTree, drumPatches[(size_t) i], i, true);
    for (int j = 0; j < numCymbals; ++j)
        createVoice (valueTree, cymbalPatches[(size_t) j], j, true);
    createVoice (valueTree, shakerPatch, 0, false);
}

void LumoKitPatch::processValueTree()
{
    for (int i = 0; i < numDrums; ++i)
        if (auto child = findVoice (valueTree, LumoDrumPatch::DrumPatchId, i); child.isValid())
            drumPatches[(size_t) i].wrap (child);

    for (int j = 0; j < numCymbals; ++j)
        if (auto child = findVoice (valueTree, LumoCymbalPatch::CymbalPatchId, j); child.isValid())
            cymbalPatches[(size_t) j].wrap (child);

    // There is one shaker, so its type alone identifies it. As with the other voices, a missing
    // child leaves the object's binding untouched.
    if (auto child = valueTree.getChildWithName (LumoShakerPatch::ShakerPatchId); child.isValid())
        shakerPatch.wrap (child);
}
