#pragma once

#include "HomeTestSupport.h"
#include "foundation/LumoAppProperties.h"
#include "support/MessageLoopWait.h"
#include "support/PresetTestSupport.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/framework/ViewController.h"
#include "ui/home/PerformView.h"
#include "ui/home/SliderView.h"

/** Test support of the play page and the home slider: a device's trees with
    the connection kind and port, and a view controller of the main window's
    size whose frames are stepped by hand, with the dialogs the page opens. */
namespace PlayPageTestSupport
{
using PresetTestSupport::registerView;

/** Stands in for the views the play page opens: the page's tests check
    which view it asks for, not what that view does. */
class StandInView : public BrenvikView
{
public:
    using BrenvikView::BrenvikView;
    bool canGoBack() override { return true; }
};

struct PlayRig
{
    explicit PlayRig (bool connected = true, CommType kind = SerialCommType, const juce::String& port = {})
        : device (connected)
    {
        app.wrapOrCreate (persistent);
        app.setCommType (kind);
        device.comm.setValue (port, CommProperties::midiPortNameId, false);
        controller.persistentDeviceTree = persistent;
        controller.runtimeDeviceTree = device.runtime;
        controller.setSize (600, 800);
        controller.getAnimator().setManualFrameStep (true);
        registerView<PerformView> (controller, PerformView::BrenvikViewName);
        registerView<SliderView> (controller, SliderView::BrenvikViewName);
        registerView<ProgressDialog> (controller, ProgressDialog::BrenvikViewName);
        for (auto name : { "Hardware Settings", "Part Settings", "Edit Tempo", "Edit Key", "Share Song",
                           "27MetadataViewerDialogContent", "27MetadataEditorDialogContent", "PRESETS", "SAMPLE" })
            registerView<StandInView> (controller, name);
    }

    /** Steps every transition to its end and runs what was posted. */
    void settle()
    {
        for (int round = 0; round < 3; ++round)
        {
            for (int i = 0; i < 1000 && controller.getAnimator().isAnimating(); ++i)
                controller.getAnimator().stepFrame();
            MessageLoopWait::runPostedMessages (5000);
        }
    }

    template <typename View>
    View& home (const juce::String& name)
    {
        controller.navigateHome (name);
        settle();
        auto* view = dynamic_cast<View*> (controller.getTopView());
        jassert (view != nullptr);
        return *view;
    }

    juce::String topName() const
    {
        auto* top = controller.getTopView();
        return top != nullptr ? top->viewProperties.getViewName() : juce::String();
    }

    juce::ValueTree persistent { "PavonaType" };
    LumoAppProperties app;
    DeviceContentTrees::Device device;
    ViewController controller;
};
} // namespace PlayPageTestSupport
