/*
 * Checks the quantization dialog's content over a set of device trees. The selector shows the mode
 * stored for the active part, a click writes to that part alone, and a change of part brings in
 * the new part's title and mode. Neighbouring parts get different values beforehand, so that
 * reading or writing the wrong one shows up. Clicks and changes from a worker thread need the
 * message queue drained before they can be checked.
 */
#include "support/PartDialogsTestSupport.h"

#include "support/MessageLoopWait.h"
#include "ui/settings/QuantizationSettingsDialogContent.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using P = LumoDeviceProperties;

// Returns -1 when no button is on and 99 when more than one is, so comparing with an index also
// proves that the choice is exclusive.
int selectedButton (ActiveModeQuantizeSelector& selector)
{
    int selected = -1;
    for (int i = 0; i < 3; ++i)
        if (selector.getButton (i)->getToggleState())
            selected = selected == -1 ? i : 99;
    return selected;
}

TEST (QuantizationSettingsDialog, OpensOnTheActivePartsModeAndClickWritesThatPartsSettings)
{
    PartDialogTrees trees (LumoMode::Chords);
    // Bass gets 1 while Chords is active, so a dialog that read the wrong part would open on
    // button 1 instead of 0.
    trees.modeSettings (LumoMode::Bass).setProperty (P::QuantizePropertyId, 1, nullptr);
    auto content = trees.make<QuantizationSettingsDialogContent>();

    EXPECT_EQ (content->getTitleLabel().getText(), "Chord Quantization");
    EXPECT_EQ (selectedButton (content->getSelector()), 0);
    EXPECT_FALSE (content->getExplanationLabel().isVisible());

    content->getSelector().getButton (2)->triggerClick();
    drainMessages(); // the click is posted

    EXPECT_EQ ((int) trees.modeSettings (LumoMode::Chords)[P::QuantizePropertyId], 2);
    // The click may change the quantize value only. The entry must still name its part.
    EXPECT_EQ (trees.modeSettings (LumoMode::Chords)[P::ModePropertyId].toString(), "Chords");
    EXPECT_EQ ((int) trees.modeSettings (LumoMode::Bass)[P::QuantizePropertyId], 1);
    EXPECT_EQ (selectedButton (content->getSelector()), 2);
    EXPECT_TRUE (content->getExplanationLabel().isVisible());
}

TEST (QuantizationSettingsDialog, FollowsTheActivePartAndIgnoresOtherPartsFromAWorker)
{
    PartDialogTrees trees (LumoMode::Drums);
    trees.modeSettings (LumoMode::Lead).setProperty (P::QuantizePropertyId, 1, nullptr);
    auto content = trees.make<QuantizationSettingsDialogContent>();

    // Drums is active, so a new mode for Bass must leave both the selection and the hidden
    // explanation alone.
    std::thread worker ([&] { trees.state.setQuantize (LumoMode::Bass, LumoQuantize::kQuantizeGroove); });
    worker.join();
    drainMessages();
    EXPECT_EQ (selectedButton (content->getSelector()), 0);
    EXPECT_FALSE (content->getExplanationLabel().isVisible());

    // Lead was given 1 at the start, so the selection has to move from 0 to 1 together with the
    // title.
    std::thread partChange ([&] { trees.state.setValue (3, P::ActiveModePropertyId, false); });
    partChange.join();
    drainMessages();
    EXPECT_EQ (content->getTitleLabel().getText(), "Lead Quantization");
    EXPECT_EQ (selectedButton (content->getSelector()), 1);
}

TEST (QuantizationSettingsDialog, TitlesAndLayout)
{
    // Numbers outside the known parts, on either side, give "Invalid" rather than an empty title.
    const std::pair<int, const char*> titles[] = { { -1, "Invalid Quantization" }, { 0, "Drum Quantization" },
                                                   { 1, "Bass Quantization" },     { 3, "Lead Quantization" },
                                                   { 4, "Mixer Quantization" },    { 9, "Invalid Quantization" } };
    for (const auto& [part, title] : titles)
        EXPECT_EQ (QuantizationSettingsDialogContent::titleFor (part), title) << part;

    PartDialogTrees trees;
    auto content = trees.make<QuantizationSettingsDialogContent>();
    // 410 + 255 = 665, so the sheet rests on the bottom edge. The selector is centred: (975 - 335)
    // / 2 = 320.
    EXPECT_EQ (content->getOpaqueBounds(), juce::Rectangle<float> (0, 410, 975, 255));
    EXPECT_EQ (content->getSelector().getBounds(), juce::Rectangle<int> (320, 478, 335, 70));
    // 335 does not divide by three: 3 * 111 leaves 2, and the last button takes them, giving 113.
    EXPECT_EQ (content->getSelector().getButton (2)->getWidth(), 113);

    content->setSize (975, 100); // lower than the sheet: the lower strips shrink to nothing
    // The sheet wants 255 but gets only the 100 there are, and so starts at 0 instead of at a
    // negative position.
    EXPECT_EQ (content->getOpaqueBounds().getHeight(), 100.0f);
    EXPECT_EQ (content->getOpaqueBounds().getY(), 0.0f);
    EXPECT_EQ (content->getExplanationLabel().getY(), 100 - 16);
}
} // namespace
