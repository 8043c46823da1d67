#pragma once

#include "support/MessageLoopWait.h"
#include "ui/framework/BrenvikDialog.h"
#include "ui/framework/BrenvikView.h"
#include "ui/framework/ViewController.h"

#include <memory>

namespace DialogTestSupport
{
/** A plain screen; home screens refuse to go back. */
class TestScreen : public BrenvikView
{
public:
    TestScreen (const juce::ValueTree& p, const juce::ValueTree& a, const juce::ValueTree& b, bool mayGoBack)
        : BrenvikView (p, a, b), goBackAllowed (mayGoBack)
    {
    }
    bool canGoBack() override { return goBackAllowed; }
    const bool goBackAllowed;
};

/** A dialog without content, standing in for dialogs built elsewhere. */
class TestDialog : public BrenvikDialog
{
public:
    using BrenvikDialog::BrenvikDialog;
};

inline void registerScreen (ViewController& controller, const juce::String& name, bool mayGoBack)
{
    controller.registerView (name,
                             [mayGoBack] (const juce::ValueTree& p, const juce::ValueTree& a,
                                          const juce::ValueTree& b) -> std::unique_ptr<BrenvikView>
                             { return std::make_unique<TestScreen> (p, a, b, mayGoBack); });
}

/** Sizes the controller like the main window, steps its frames by hand and
    registers test views under the names the application navigates to. */
inline void prepare (ViewController& controller)
{
    controller.setSize (975, 665);
    controller.getAnimator().setManualFrameStep (true);

    for (auto name : { "PowerOnView", "Slider" })
        registerScreen (controller, name, false);
    for (auto name : { "A", "B", "C" })
        registerScreen (controller, name, true);

    controller.registerView ("Progress Dialog",
                             [] (const juce::ValueTree& p, const juce::ValueTree& a,
                                 const juce::ValueTree& b) -> std::unique_ptr<BrenvikView>
                             { return std::make_unique<TestDialog> (p, a, b); });
}

/** Runs what is posted to the message thread (a close waits for it) and
    animation frames until neither is left. */
inline void settle (ViewController& controller)
{
    for (int round = 0; round < 4; ++round)
    {
        MessageLoopWait::runPostedMessages (5000);
        for (int i = 0; i < 1000 && controller.getAnimator().isAnimating(); ++i)
            controller.getAnimator().stepFrame();
    }
}

/** Opens a view without a transition (a dialog: transparent). */
inline void open (ViewController& controller, const juce::String& name, bool dialog = false)
{
    BrenvikViewProperties properties (name, TransitionProperty::noTransition, dialog);
    controller.navigateTo (properties.valueTree);
    settle (controller);
}

/** A mouse-up at a point of the component, for the outside-click rule. */
inline juce::MouseEvent mouseUpAt (juce::Component& c, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, { x, y },
                             now, 1, false);
}

inline juce::StringArray stackNames (const ViewController& controller)
{
    juce::StringArray names;
    for (const auto& view : controller.getViewStack())
        names.add (view->viewProperties.getViewName());
    return names;
}

inline juce::String topName (const ViewController& controller)
{
    auto* top = controller.getTopView();
    return top != nullptr ? top->viewProperties.getViewName() : juce::String();
}
} // namespace DialogTestSupport
