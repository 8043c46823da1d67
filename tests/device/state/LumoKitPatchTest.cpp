/*
 * Exercises the kit record and its drum, cymbal and shaker records on juce::ValueTree nodes. Table
 * order, new-node defaults and byte round trips run through the PatchRecordChecks templates, and
 * the kit tests then check how child nodes are matched to record slots. wrapOrCreate on an invalid
 * tree builds a full node, while wrap takes a node as it stands. Callbacks fire after the record
 * has been added as a listener to its own valueTree.
 */
#include "PatchRecordChecks.h"

#include "device/state/LumoKitPatch.h"

TEST (LumoKitPatch, VoiceParameterTablesKeepTheInstrumentOrder)
{
    PatchRecordChecks::checkTableOrder<LumoDrumPatch> (
        "drumMode ampVelocity snapLevel snapColor bendDepth bendTime modulationRatio modulationDetune "
        "modulationDepth modulationVelocityDepth decayRelease decayHold ensnare grit flamCount flamRate fuzz "
        "level pan tailLevel tailDelay tailDecay fx note");
    PatchRecordChecks::checkTableOrder<LumoCymbalPatch> (
        "cymbalMode ampVelocity pitch color filterCutoff filterVelocity filterDecay decayRelease decayHold "
        "flamCount flamRate level pan fx");
    PatchRecordChecks::checkTableOrder<LumoShakerPatch> (
        "shakerMode velocityResponse shakeResponse pitch resonance density decay level pan fx");
}

TEST (LumoKitPatch, VoiceNodesMadeAloneHoldOnlyTheirParameters)
{
    // The empty list means no property may precede the parameters. A voice made alone therefore
    // has no index; the kit adds that when it builds its children.
    PatchRecordChecks::checkNewNode<LumoDrumPatch> ({});
    PatchRecordChecks::checkNewNode<LumoCymbalPatch> ({});
    PatchRecordChecks::checkNewNode<LumoShakerPatch> ({});
}

TEST (LumoKitPatch, EveryVoiceParameterReachesOtherRecordsAsAByte)
{
    PatchRecordChecks::checkRoundTrip<LumoDrumPatch>();
    PatchRecordChecks::checkRoundTrip<LumoCymbalPatch>();
    PatchRecordChecks::checkRoundTrip<LumoShakerPatch>();
}

TEST (LumoKitPatch, NewKitHoldsNineIndexedVoicesInOrder)
{
    LumoKitPatch kit;
    kit.wrapOrCreate (juce::ValueTree());
    const auto& node = kit.valueTree;
    ASSERT_EQ (node.getNumChildren(), 9);
    for (int i = 0; i < 9; ++i)
    {
        const auto child = node.getChild (i);
        // Children 0 to 4 are drums, 5 to 7 cymbals and 8 the shaker. The index restarts for the
        // cymbals, so child 6 must hold 6 - 5 = 1.
        const char* type = i < 5 ? "DrumPatch" : (i < 8 ? "CymbalPatch" : "ShakerPatch");
        EXPECT_EQ (child.getType().toString(), type);
        // The drum's property id also reads the cymbals' index, which works because both records
        // use the same property name.
        if (i < 8)
            EXPECT_EQ ((int) child.getProperty (LumoDrumPatch::IndexPropertyId), i < 5 ? i : i - 5);
        else
            EXPECT_FALSE (child.hasProperty (LumoDrumPatch::IndexPropertyId));
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (kit.drumPatches[(size_t) i].valueTree, node.getChild (i));
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ (kit.cymbalPatches[(size_t) j].valueTree, node.getChild (5 + j));
    EXPECT_EQ (kit.shakerPatch.valueTree, node.getChild (8));
}

TEST (LumoKitPatch, BindingFindsVoicesByIndexAndLeavesTheRestAlone)
{
    juce::ValueTree kitNode (LumoKitPatch::KitPatchId);
    auto addDrum = [&kitNode] (juce::var index)
    {
        juce::ValueTree drum (LumoDrumPatch::DrumPatchId);
        // A void var stands for "no index": the property is left out, not stored as void.
        if (! index.isVoid())
            drum.setProperty (LumoDrumPatch::IndexPropertyId, index, nullptr);
        kitNode.appendChild (drum, nullptr);
        return drum;
    };
    // Added ahead of the drum with an explicit 0, so it takes slot 0: among nodes with the same
    // index the first child wins.
    const auto unindexed = addDrum ({});
    auto four = addDrum (4);
    addDrum (0);
    const auto firstTwo = addDrum (2);
    const auto secondTwo = addDrum (2);
    juce::ValueTree cymbal (LumoCymbalPatch::CymbalPatchId);
    cymbal.setProperty (LumoCymbalPatch::IndexPropertyId, 1, nullptr);
    kitNode.appendChild (cymbal, nullptr);
    juce::ValueTree extra ("SampleDrumPatch");
    kitNode.appendChild (extra, nullptr);
    // A juce::Value from getPropertyAsValue writes through to the node, so this adds midiNote as
    // the second property of drum 4.
    four.getPropertyAsValue ("midiNote", nullptr) = 36;

    LumoKitPatch kit;
    kit.wrap (kitNode);
    EXPECT_EQ (kit.valueTree, kitNode);
    EXPECT_EQ (kit.drumPatches[0].valueTree, unindexed); // a missing index reads as 0
    EXPECT_EQ (kit.drumPatches[2].valueTree, firstTwo);
    EXPECT_NE (kit.drumPatches[2].valueTree, secondTwo);
    EXPECT_EQ (kit.drumPatches[4].valueTree, four);
    EXPECT_FALSE (kit.drumPatches[1].isBound());
    EXPECT_FALSE (kit.drumPatches[3].isBound());
    EXPECT_EQ (kit.cymbalPatches[1].valueTree, cymbal);
    EXPECT_FALSE (kit.cymbalPatches[0].isBound());
    EXPECT_FALSE (kit.shakerPatch.isBound());
    // Five drums, one cymbal and the unrelated child: wrap neither creates nodes for the empty
    // slots nor removes duplicates or unknown types.
    EXPECT_EQ (kitNode.getNumChildren(), 7);
    EXPECT_EQ ((int) four.getProperty ("midiNote"), 36);
    EXPECT_EQ (four.getNumProperties(), 2);
}

TEST (LumoKitPatch, VoiceCallbacksFireOnTheirOwnNodeOnly)
{
    LumoKitPatch kit;
    kit.wrapOrCreate (juce::ValueTree());
    auto& cymbal = kit.cymbalPatches[1];
    cymbal.valueTree.addListener (&cymbal);
    // A change in a child also reaches listeners on its parent, so the kit hears the cymbal's
    // writes too and must not pass them to the drum in the same slot.
    kit.valueTree.addListener (&kit);
    int pan = -1, drumPanCalls = 0;
    cymbal.onPan = [&] (juce::uint8 v) { pan = v; };
    kit.drumPatches[1].onPan = [&] (juce::uint8) { ++drumPanCalls; };

    auto node = cymbal.valueTree;
    // 260 is 256 + 4, so the callback gets 4. The index write that follows is no parameter and
    // must leave pan at that value.
    node.setProperty (LumoCymbalPatch::PanPropertyId, 260, nullptr);
    node.setProperty (LumoCymbalPatch::IndexPropertyId, 7, nullptr);
    EXPECT_EQ (pan, 4);
    EXPECT_EQ (drumPanCalls, 0);
}
