#pragma once

#include "support/DialogTestSupport.h"
#include "support/MessageLoopWait.h"
#include "ui/framework/OkCancelDialogWithContext.h"
#include "ui/framework/ViewFactoryOf.h"
#include "ui/settings/HardwareSettingsDialog.h"
#include "ui/settings/HardwareSettingsDialogContent.h"

/** A view controller over a home screen that opens "Hardware Settings" and
    the dialogs it opens in turn, on device trees the test supplies. */
struct HardwareSettingsScreen
{
    HardwareSettingsScreen (const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree)
    {
        DialogTestSupport::prepare (controller);
        controller.persistentDeviceTree = persistentDeviceTree;
        controller.runtimeDeviceTree = runtimeDeviceTree;
        registerView<HardwareSettingsDialog> (HardwareSettingsDialog::BrenvikViewName);
        registerView<OkCancelDialogWithContext> (OkCancelDialogWithContext::BrenvikViewName);
        controller.navigateHome ("Slider");
        DialogTestSupport::settle (controller);
    }

    template <typename View>
    void registerView (const juce::String& name)
    {
        controller.registerView (name, viewFactoryOf<View>());
    }

    /** Opens the page as the play page does. */
    HardwareSettingsDialogViewportContent& open()
    {
        BrenvikViewProperties view (HardwareSettingsDialog::BrenvikViewName, TransitionProperty::easeBottom, false);
        controller.navigateTo (view.valueTree);
        DialogTestSupport::settle (controller);
        return *list();
    }

    HardwareSettingsDialogContent* content() const
    {
        auto* dialog = dynamic_cast<HardwareSettingsDialog*> (controller.getTopView());
        return dialog == nullptr ? nullptr : dynamic_cast<HardwareSettingsDialogContent*> (dialog->getDialogContent());
    }

    HardwareSettingsDialogViewportContent* list() const
    {
        auto* c = content();
        return c == nullptr ? nullptr : &c->list;
    }

    juce::String topName() const { return DialogTestSupport::topName (controller); }

    ViewController controller;
};

/** A press and release on a component's centre with these modifier keys held,
    the shift key read live as the rows read it. */
inline void clickWithModifiers (juce::Component& c, juce::ModifierKeys mods)
{
    const auto saved = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = mods;
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    c.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, mods, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &c, &c, now, centre, now, 1, false));
    juce::ModifierKeys::currentModifiers = saved;
}
