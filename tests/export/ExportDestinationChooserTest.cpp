/*
 * Drives the dialog that ExportDestinationChooser opens through its buttons and checks that a file
 * already there is answered only after the replace question is accepted. The helpers take the
 * window on top of the modal stack, find a button in it by its text, click it and let the message
 * loop deliver what the click posted. The test saves, declines, saves again and then overwrites.
 */
#include "export/ExportDestinationChooser.h"

#include "support/MessageLoopWait.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
/** The modal window on top, of the type; nullptr when another is there. */
template <typename WindowType>
WindowType* topModal()
{
    // Index 0 is the frontmost modal component, so a question opened over the dialog hides the
    // dialog from this lookup.
    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    return dynamic_cast<WindowType*> (modal);
}

/** The text button below the component that shows the text. */
juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* found = findButton (*child, text))
            return found;
    }
    return nullptr;
}

bool press (juce::Component* window, const juce::String& text)
{
    auto* button = window != nullptr ? findButton (*window, text) : nullptr;
    if (button == nullptr)
        return false;
    // The click is posted, not run at once, so its effect shows only after the message loop has
    // turned.
    button->triggerClick();
    return MessageLoopWait::runPostedMessages (5000);
}
} // namespace

TEST (ExportDestinationChooser, AnExistingFileIsChosenOnlyWhenTheUserAgreesToReplaceIt)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own save dialog would open, which a test cannot answer";

    juce::TemporaryFile existing (".wav");
    ASSERT_TRUE (existing.getFile().replaceWithText ("the user's file"));
    ExportDestinationChooser chooser;
    // Tells "not answered yet" apart from an answer that is an empty file.
    std::optional<juce::File> answer;
    chooser.choose ("Export Song", existing.getFile(), "*.wav", [&answer] (const juce::File& f) { answer = f; });

    juce::FileChooserDialogBox* dialog = nullptr;
    ASSERT_TRUE (
        MessageLoopWait::until ([&] { return (dialog = topModal<juce::FileChooserDialogBox>()) != nullptr; }, 10000));

    // Saving onto it asks first; declining keeps the dialog open and answers nothing.
    ASSERT_TRUE (press (dialog, "Save"));
    auto* question = topModal<juce::AlertWindow>();
    ASSERT_NE (question, nullptr) << "no question before replacing";
    EXPECT_EQ (question->getName(), "File already exists");
    ASSERT_TRUE (press (question, "Cancel"));
    EXPECT_FALSE (answer.has_value());
    // The same pointer as before shows that the first dialog stayed open.
    EXPECT_EQ (topModal<juce::FileChooserDialogBox>(), dialog);

    ASSERT_TRUE (press (dialog, "Save"));
    ASSERT_TRUE (press (topModal<juce::AlertWindow>(), "Overwrite"));
    ASSERT_TRUE (MessageLoopWait::until ([&] { return answer.has_value(); }, 10000));
    EXPECT_EQ (*answer, existing.getFile());
    EXPECT_EQ (existing.getFile().loadFileAsString(), "the user's file") << "choosing writes nothing";
}
