#pragma once

#include "ui/framework/BlueRoundedCornersButton.h"
#include "ui/framework/BrenvikDialogContent.h"
#include "ui/framework/BrenvikLookAndFeel.h"
#include "ui/framework/DragScrollableText.h"

/** A dialog content laid out as a centred card: a bold title, a message and
    a row with a left "CANCEL" and a right "OK" button. The buttons run their
    callbacks directly, every time they are clicked. */
class BrenvikOkCancelDialogContent : public BrenvikDialogContent
{
public:
    static constexpr float cardWidth = 305.0f;

    /** The title's look: the bold house font at height 22. */
    class LabelLnF : public BrenvikLookAndFeel
    {
    public:
        juce::Font getLabelFont (juce::Label&) override { return BrenvikLookAndFeel::getBoldFont().withHeight (22.0f); }
    };

    BrenvikOkCancelDialogContent (const juce::ValueTree& viewPropertiesTree,
                                  const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree,
                                  VoidFunction okFunction, VoidFunction cancelFunction);
    ~BrenvikOkCancelDialogContent() override;

    void resizedDerived() override;
    juce::Rectangle<float> getOpaqueBounds() const override;

    /** Height reserved for the message. */
    virtual float getDragScrollableTextHeight() const { return 32.0f; }

    juce::Label& getTitleLabel() { return titleLabel; }
    DragScrollableText& getMessageText() { return messageText; }
    BlueRoundedCornersButton& getOkButton() { return okButton; }
    BlueRoundedCornersButton& getCancelButton() { return cancelButton; }

protected:
    LabelLnF titleLookAndFeel;
    juce::Label titleLabel;
    DragScrollableText messageText;
    BlueRoundedCornersButton cancelButton;
    BlueRoundedCornersButton okButton;
    VoidFunction okCallback;
    VoidFunction cancelCallback;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrenvikOkCancelDialogContent)
};
