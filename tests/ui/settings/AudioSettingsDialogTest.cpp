/*
 * These tests check how the audio settings dialog shows a part's volume, reverb and delay levels
 * and writes knob changes back to the device state. Writes and refreshes are deferred to the
 * message loop, so drainMessages() stands between an action and its check. A counter listening on
 * the same runtime tree records the mixer-update commands that result.
 */
#include "support/PartDialogsTestSupport.h"

#include "support/MessageLoopWait.h"
#include "ui/settings/AudioSettingsDialogContent.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using P = LumoDeviceProperties;
using C = AudioSettingsDialogContent;

/** Counts the mixer-update requests the command layer hears. */
struct UpdateCommandCounter
{
    // The callback is set before listening starts, so no command is missed. It holds this object's
    // address, so the counter must stay where it was built.
    explicit UpdateCommandCounter (const juce::ValueTree& runtime)
    {
        record.wrap (runtime);
        record.onUpdateCommand = [this] (juce::uint8 value) { values.push_back (value); };
        record.valueTree.addListener (&record);
    }
    ~UpdateCommandCounter() { record.valueTree.removeListener (&record); }

    P record { P::LumoDevicePropertiesId };
    std::vector<int> values;
};

TEST (AudioSettingsDialog, PercentIsTheTruncatedShareOf255)
{
    // Truncating shows at 129: 129 * 100 / 255 is 50.6, which gives 50 where rounding would give
    // 51.
    const std::pair<double, int> cases[] = { { 255, 100 }, { 200, 78 }, { 129, 50 },  { 128, 50 },
                                             { 1, 0 },     { 0, 0 },    { 100.6, 39 } };
    for (const auto& [value, percent] : cases)
        EXPECT_EQ (SliderCenterLabel::percentOf (value, 0, 255), percent) << value;
}

TEST (AudioSettingsDialog, BassWithoutModeSettingsShowsTheDefaultsAndStillRequestsTheMixerUpdate)
{
    PartDialogTrees trees (LumoMode::Bass);
    // Without this child the dialog has no stored levels to read and must fall back on its
    // defaults.
    trees.state.valueTree.removeChild (trees.modeSettings (LumoMode::Bass), nullptr);
    // Attached before the dialog is made, because the expected request comes from opening it.
    UpdateCommandCounter counter (trees.runtime);
    auto content = trees.make<C>();
    drainMessages();

    EXPECT_EQ (content->getTitleLabel().getText(), "Bass Settings");
    EXPECT_EQ (content->getCentreLabel (C::volumeLevel).getText(), "78");
    EXPECT_EQ (content->getCentreLabel (C::reverbLevel).getText(), "39");
    EXPECT_EQ (content->getCentreLabel (C::delayLevel).getText(), "19");
    EXPECT_EQ (counter.values, std::vector<int> ({ 4 }));
    EXPECT_TRUE (content->getKnob (C::volumeLevel).isVisible());
    EXPECT_FALSE (content->getKnob (C::reverbLevel).isVisible());
}

TEST (AudioSettingsDialog, ABurstOfKnobChangesIsOneWritePassEndingInOneUpdateCommand)
{
    PartDialogTrees trees (LumoMode::Lead);
    auto content = trees.make<C>();
    drainMessages();
    UpdateCommandCounter counter (trees.runtime);
    trees.state.setValue (4, P::UpdateCommandPropertyId, false); // already 4: still announced below
    // Drops whatever the line above announced, so that just the burst is counted.
    counter.values.clear();

    // Steps through 10.0, 17.3 and so on; the thirteenth and last value is 97.6, stored as 97.
    // Synchronous notification makes each change reach the dialog at once, yet all of them, with
    // the volume change below, must end in one command.
    for (double v = 10.0; v <= 100.6; v += 7.3)
        content->getKnob (C::reverbLevel).setValue (v, juce::sendNotificationSync);
    content->getKnob (C::volumeLevel).setValue (100.6, juce::sendNotificationSync);
    drainMessages();

    EXPECT_EQ (counter.values, std::vector<int> ({ 4 }));
    EXPECT_EQ ((int) trees.modeSettings (LumoMode::Lead)[P::VolumePropertyId], 100);
    EXPECT_EQ ((int) trees.modeSettings (LumoMode::Lead)[P::ReverbPropertyId], 97);
    EXPECT_EQ (content->getCentreLabel (C::volumeLevel).getText(), "39");
}

TEST (AudioSettingsDialog, FollowsThePartAndTheShownPartsLevelsFromAWorker)
{
    PartDialogTrees trees (LumoMode::Bass);
    auto content = trees.make<C>();
    drainMessages();
    content->getTab (C::delayLevel).setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (content->getKnob (C::delayLevel).isVisible());

    // Chords is not the part on show. Each worker is joined before the next starts, so two threads
    // never write to the trees together.
    std::thread other ([&] { trees.modeSettings (LumoMode::Chords).setProperty (P::VolumePropertyId, 9, nullptr); });
    other.join();
    std::thread shown ([&] { trees.modeSettings (LumoMode::Bass).setProperty (P::VolumePropertyId, 255, nullptr); });
    shown.join();
    drainMessages();
    EXPECT_EQ (content->getKnob (C::volumeLevel).getValue(), 255.0);

    // Mode 0 is the drum part, which has no delay tab. The delay tab was selected, so the dialog
    // has to move to another one, and that is reverb, not the volume tab it opens with.
    std::thread drums ([&] { trees.state.setValue (0, P::ActiveModePropertyId, false); });
    drums.join();
    drainMessages();
    EXPECT_EQ (content->getTitleLabel().getText(), "Drum Settings");
    EXPECT_TRUE (content->getTab (C::reverbLevel).getToggleState());
    EXPECT_FALSE (content->getTab (C::delayLevel).isVisible());
    EXPECT_FALSE (content->getKnob (C::delayLevel).isVisible());
    EXPECT_TRUE (content->getKnob (C::reverbLevel).isVisible());
}
} // namespace
