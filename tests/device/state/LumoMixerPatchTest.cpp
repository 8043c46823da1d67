/*
 * Checks the mixer record with the shared PatchRecordChecks templates, then feeds one record
 * writes made straight on its node, including a property that is not in its table.
 */
#include "PatchRecordChecks.h"

#include "device/state/LumoMixerPatch.h"

TEST (LumoMixerPatch, ParameterTableHoldsTheTwentyFiveParametersInOrder)
{
    // Adjacent literals join into one string that is split at spaces. Dropping the space at the
    // end of a literal would fuse two names, giving 24 tokens and failing the size check.
    PatchRecordChecks::checkTableOrder<LumoMixerPatch> (
        "part1MixLevel part1MixPan part1MixFxA part1MixFxB part2MixLevel part2MixPan part2MixFxA part2MixFxB "
        "part3MixLevel part3MixPan part3MixFxA part3MixFxB drumsLevel drumsReverbLevel delayTime delayLowCut "
        "delayLowPass delayFeedback delayTempoSync delayLevel reverbMode reverbPreDelay reverbTime "
        "reverbDamping reverbLevel");
}

TEST (LumoMixerPatch, NewNodeHoldsOnlyTheParametersAtZero)
{
    PatchRecordChecks::checkNewNode<LumoMixerPatch> ({});
}

TEST (LumoMixerPatch, EveryParameterReachesOtherRecordsAsAByte)
{
    PatchRecordChecks::checkRoundTrip<LumoMixerPatch>();
}

TEST (LumoMixerPatch, UnknownPropertyCallsNothingAndStays)
{
    LumoMixerPatch mixer;
    mixer.wrapOrCreate (juce::ValueTree());
    mixer.valueTree.addListener (&mixer);
    int reverbTime = -1, delayLevelCalls = 0;
    mixer.onReverbTime = [&] (juce::uint8 v) { reverbTime = v; };
    mixer.onDelayLevel = [&] (juce::uint8) { ++delayLevelCalls; };

    // Writing on the node itself, not through setValue, lets the record hear its own change. 511
    // is 256 + 255, so 255 arrives.
    mixer.valueTree.setProperty (LumoMixerPatch::ReverbTimePropertyId, 511, nullptr);
    mixer.valueTree.setProperty (LumoMixerPatch::DelayTempoSyncPropertyId, 1, nullptr);
    mixer.valueTree.setProperty ("somethingElse", 3, nullptr);
    EXPECT_EQ (reverbTime, 255);
    EXPECT_EQ (delayLevelCalls, 0);
    EXPECT_EQ ((int) mixer.valueTree.getProperty ("somethingElse"), 3);
}
