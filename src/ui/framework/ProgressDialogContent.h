#pragma once

#include "device/state/LumoDeviceProperties.h"
#include "foundation/MessageThreadPoster.h"
#include "platform/DisplayFrameClock.h"
#include "ui/framework/BrenvikDialogContent.h"
#include "ui/framework/LumoWaitingAnimation.h"

/** The progress dialog's content: the spinner centred in the window with the
    progress text under it, following every change of "progressMessage". It
    paints no panel; the backdrop is its only background. The progress steps
    on a clock that stands still while the dialog is not on screen. */
class ProgressDialogContent : public BrenvikDialogContent
{
public:
    static constexpr float maximumSpinnerSide = 130.0f;

    ProgressDialogContent (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                           const juce::ValueTree& runtimeDeviceTree, VoidFunction closeFunction);
    ~ProgressDialogContent() override;

    void paint (juce::Graphics& g) override;
    void resizedDerived() override;
    juce::Rectangle<float> getOpaqueBounds() const override;

    const juce::String& getShownMessage() const { return shownMessage; }
    const juce::Rectangle<int>& getTextArea() const { return textArea; }
    LumoWaitingAnimation& getWaitingAnimation() { return waitingAnimation; }
    float getProgress() const { return progress; }

    /** One step of the spinner's progress (the content clock's tick). */
    void tick();

private:
    void showMessage (const juce::String& message);

    LumoWaitingAnimation waitingAnimation;
    LumoDeviceProperties progressProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    float progressLimit = 1.0f;
    float progressStep = 0.005f;
    float progress = 0.1f;
    juce::String shownMessage;
    juce::Rectangle<int> textArea;
    juce::AttributedString text;
    juce::AttributedString shadowText;
    juce::TextLayout textLayout;
    juce::TextLayout shadowLayout;
    DisplayFrameClock clock { *this, 30, [this] { tick(); } };
    MessageThreadPoster poster; // last: updates still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressDialogContent)
};
