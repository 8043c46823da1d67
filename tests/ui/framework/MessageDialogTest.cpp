/*
 * Follows a message from its stored record to the screen: the defaults of a new record, the title
 * chosen from it, and the full dialog on a view controller. The view's value tree is the link
 * between the steps: a test writes the record into it, and content built later from the same tree
 * shows it.
 */
#include "ui/framework/MessageDialog.h"
#include "support/DialogTestSupport.h"
#include "ui/framework/MessageDialogContent.h"
#include "ui/framework/MessageDialogProperties.h"

#include <gtest/gtest.h>

using namespace DialogTestSupport;

namespace
{
juce::String titleShownFor (const std::function<void (MessageDialogProperties&)>& fill)
{
    BrenvikViewProperties view ("MessageDialog", TransitionProperty::easeBottom, true);
    // With no function the tree gets no record at all. That differs from a function that does
    // nothing, where wrapOrCreate still adds a record with default values.
    if (fill)
    {
        MessageDialogProperties record;
        record.wrapOrCreate (view.valueTree);
        fill (record);
    }
    // Built only after the record is filled, so the title comes from what is stored in the tree.
    MessageDialogContent content (
        view.valueTree, {}, {}, [] {}, [] {});
    return content.getTitleLabel().getText();
}
} // namespace

TEST (MessageDialogProperties, NewRecordIsAnEmptyPlainMessage)
{
    BrenvikViewProperties view ("MessageDialog");
    MessageDialogProperties record;
    record.wrapOrCreate (view.valueTree);

    // Reads the stored node directly, so the defaults are checked as they are written and not as a
    // getter might report them.
    const auto node = view.valueTree.getChildWithName (MessageDialogProperties::MessageDialogId);
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ (node.getProperty (MessageDialogProperties::MessagePropertyId).toString(), "");
    EXPECT_EQ (node.getProperty (MessageDialogProperties::DialogTypePropertyId).toString(), "message");
    EXPECT_FALSE (node.hasProperty (MessageDialogProperties::CustomHeaderPropertyId));
}

TEST (MessageDialogContent, TitleFollowsTheStoredKind)
{
    using R = MessageDialogProperties;
    // Setting header text is enough to show it, but a later error kind wins over it. The last two
    // rows store raw text with setValue, going round setDialogType: the match is case-sensitive,
    // and unknown text falls back to the plain title.
    const struct
    {
        const char* what;
        std::function<void (R&)> fill;
        juce::String title;
    } cases[] = {
        { "no record", nullptr, "Information" },
        { "plain", [] (R&) {}, "Information" },
        { "error", [] (R& r) { r.setDialogType (R::error); }, "ERROR" },
        { "custom", [] (R& r) { r.setHeaderText ("Lumo (1) Connected"); }, "Lumo (1) Connected" },
        { "custom then error",
          [] (R& r)
          {
              r.setHeaderText ("Head");
              r.setDialogType (R::error);
          },
          "ERROR" },
        { "custom without header", [] (R& r) { r.setDialogType (R::custom); }, "" },
        { "capital Error", [] (R& r) { r.setValue ("Error", R::DialogTypePropertyId, false); }, "Information" },
        { "unknown text", [] (R& r) { r.setValue ("warning", R::DialogTypePropertyId, false); }, "Information" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (titleShownFor (c.fill), c.title) << c.what;
}

TEST (MessageDialog, ShowsTheMessageAndLeavesOnlyByOk)
{
    ViewController controller;
    prepare (controller);
    // The factory has to be registered before navigateTo can open the dialog by name.
    controller.registerView (MessageDialog::BrenvikViewName,
                             [] (const juce::ValueTree& p, const juce::ValueTree& a,
                                 const juce::ValueTree& b) -> std::unique_ptr<BrenvikView>
                             { return std::make_unique<MessageDialog> (p, a, b); });
    // Gives the stack a view below the dialog to return to after OK.
    controller.navigateHome ("Slider");

    BrenvikViewProperties view (MessageDialog::BrenvikViewName, TransitionProperty::easeBottom, true);
    MessageDialogProperties record;
    record.wrapOrCreate (view.valueTree);
    record.setDialogType (MessageDialogProperties::error);
    record.setMessage ("Something broke.");
    controller.navigateTo (view.valueTree);
    settle (controller);

    auto* dialog = dynamic_cast<MessageDialog*> (controller.getTopView());
    ASSERT_NE (dialog, nullptr);
    auto* content = dynamic_cast<MessageDialogContent*> (dialog->getDialogContent());
    ASSERT_NE (content, nullptr);

    EXPECT_EQ (content->getMessageText().getText(), "Something broke.");
    EXPECT_FALSE (content->getCancelButton().isVisible());
    EXPECT_TRUE (content->getOkButton().isVisible());
    // The margins are equal on both sides: 335 + 305 + 335 is 975 and 215 + 235 + 215 is 665, so
    // the card is centred in an area of that size.
    EXPECT_EQ (content->getOpaqueBounds(), juce::Rectangle<float> (335.0f, 215.0f, 305.0f, 235.0f));
    EXPECT_EQ (content->getMessageText().getHeight(), 100);

    // A click outside the card closes the content but the dialog stays.
    content->closeOnce();
    settle (controller);
    EXPECT_EQ (stackNames (controller), juce::StringArray ("Slider", "MessageDialog"));

    // The handler is called directly, without a mouse event, and must still take the dialog off
    // the stack after the content was closed above.
    content->getOkButton().onClick();
    settle (controller);
    EXPECT_EQ (stackNames (controller), juce::StringArray ("Slider"));
}

TEST (MessageDialogContent, EveryOkPressRunsTheOkFunction)
{
    int presses = 0;
    BrenvikViewProperties view ("MessageDialog", TransitionProperty::easeBottom, true);
    MessageDialogContent content (
        view.valueTree, {}, {}, [&] { ++presses; }, [] {});
    for (int i = 0; i < 3; ++i)
        content.getOkButton().onClick();
    // OK has no once-only guard in the content, so three presses make three calls.
    EXPECT_EQ (presses, 3);
}
