/*
 * Puts a real sample page on top of a view controller and gives tests the means to drive it and
 * read what it did. The constructor opens the virtual audio device, fills the persistent tree,
 * registers the views, navigates to the page and finally takes over its delay hook. The click and
 * press helpers pump the message loop before they return, so results can be read straight
 * afterwards from the device trees or from the view on top. Helpers that go through `page` need
 * navigation to have produced a SampleView.
 */
#pragma once

#include "content/library/MediaLocations.h"
#include "content/library/PresetEntry.h"
#include "support/DeviceContentTrees.h"
#include "support/DialogTestSupport.h"
#include "support/LogLineRecorder.h"
#include "support/MessageLoopWait.h"
#include "support/SamplingTestSupport.h"
#include "support/TemporaryHome.h"
#include "support/VirtualAudioDeviceType.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/MessageDialogProperties.h"
#include "ui/framework/OkCancelDialogContext.h"
#include "ui/framework/OkCancelDialogWithContext.h"
#include "ui/home/HomeViewTestSupport.h"
#include "ui/home/SampleView.h"
#include "ui/settings/SavePresetDialog.h"
#include "ui/settings/SavePresetDialogContent.h"

#include <gtest/gtest.h>

#include <stdexcept>


/** The sample page on a view controller over a device's trees, with the
    virtual audio device current, the real save dialog, and the
    page's delayed calls and file chooser answered by the test. */
struct SamplePageFixture
{
    TemporaryHome home;
    LogLineRecorder log;
    /* Holders of this shared pointer get one and the same manager, so the device opened here is
       also the current one for code that holds its own pointer. */
    juce::SharedResourcePointer<juce::AudioDeviceManager> devices;
    /* Use it only while that device is open: closeAudioDevice() deletes the manager's current
       device, which also happens in the constructor when `withDevice` is false. */
    VirtualAudioDeviceType::Device* device = nullptr;
    DeviceContentTrees::Device trees { true };
    juce::ValueTree persistent { "PavonaType" };
    ViewController controller;
    SampleView* page = nullptr;
    /* Grows in step with `delayed`: delays[i] is the wait in milliseconds asked for delayed[i].
       Nothing runs until the test calls the stored function itself. */
    std::vector<int> delays;
    std::vector<std::function<void()>> delayed;
    juce::String chooserTitle;

    explicit SamplePageFixture (VirtualAudioDeviceType::Settings settings = {}, bool withDevice = true)
    {
        device = VirtualAudioDeviceType::open (*devices, settings);
        if (! withDevice)
            devices->closeAudioDevice();

        MediaLocations locations (MediaLocations::PresetLocationsId);
        locations.wrapOrCreate (persistent);
        /* A ValueTree copy refers to the same underlying data, so what the views write through the
           controller can be read from `persistent` and `trees`. */
        controller.persistentDeviceTree = persistent;
        controller.runtimeDeviceTree = trees.runtime;
        DialogTestSupport::prepare (controller);
        HomeViewTestSupport::registerView<SampleView> (controller, SampleView::BrenvikViewName);
        HomeViewTestSupport::registerView<SavePresetDialog> (controller, SavePresetDialog::BrenvikViewName);
        HomeViewTestSupport::registerView<MessageDialog> (controller, MessageDialog::BrenvikViewName);
        HomeViewTestSupport::registerView<OkCancelDialogWithContext> (controller,
                                                                      OkCancelDialogWithContext::BrenvikViewName);
        controller.navigateHome (SampleView::BrenvikViewName);
        page = dynamic_cast<SampleView*> (controller.getTopView());
        /* The hook captures `this`, so the fixture has to stay at its address while the page
           lives. It is set after navigation, so a delay asked for while the page is being built
           does not land in the lists. */
        if (page != nullptr)
            page->afterDelay = [this] (int ms, std::function<void()> f)
            {
                delays.push_back (ms);
                delayed.push_back (std::move (f));
            };
    }

    /* The shared manager can outlive this fixture if something else holds it, so the device is
       closed by hand. This runs before the members go, while controller and page still exist. */
    ~SamplePageFixture() { devices->closeAudioDevice(); }

    /** Answers the page's next file chooser with the file. */
    void answerChooserWith (const juce::File& file)
    {
        /* `file` is captured by value, so the caller's object may be gone by the time the page
           asks. `done` is called before chooseFile returns, and the hook stays in place until it
           is replaced. */
        page->chooseFile =
            [this, file] (const juce::String& title, const juce::String&, std::function<void (const juce::File&)> done)
        {
            chooserTitle = title;
            done (file);
        };
    }

    void click (juce::Button& button)
    {
        /* triggerClick() only posts the click, so the loop has to run before the button's handler
           has done anything. */
        button.triggerClick();
        MessageLoopWait::runPostedMessages (5000);
        DialogTestSupport::settle (controller);
    }

    /** Presses and lets go of a button that acts on being held down. */
    void press (juce::Button& button)
    {
        /* Setting the state tells the button's listeners at once but makes no click. Down and up
           both arrive before any posted message gets to run. */
        button.setState (juce::Button::buttonDown);
        button.setState (juce::Button::buttonNormal);
        MessageLoopWait::runPostedMessages (5000);
    }

    juce::File tone (const juce::String& name)
    {
        return SamplingTestSupport::writeWav (home.getFolder().getChildFile (name), 48000.0,
                                              SamplingTestSupport::tone440());
    }

    /** A template preset of the part among the factory presets. */
    void addTemplate (LumoMode::ModeId part)
    {
        /* The Uuid in the file name lets several templates of one part lie side by side, although
           they all carry the name "Template". */
        PresetEntry entry (part);
        entry.valueTree.setProperty ("name", "Template", nullptr);
        const auto file = page->importer.sharedCommon.getPresetPath (part, true)
                              .getChildFile ("Lumo_" + juce::Uuid().toString() + ".nuvrapreset");
        EXPECT_TRUE (entry.saveToDisk (file).wasOk());
    }

    void setActiveMode (LumoMode::ModeId part)
    {
        trees.state.setValue ((int) part, LumoDeviceProperties::ActiveModePropertyId, true);
    }
    int activeMode() const
    {
        /* Without the properties record the lookup gives a void var, which converts to 0, so 0 can
           also mean that nothing is stored. */
        return trees.runtime.getChildWithName (
            LumoDeviceProperties::LumoDevicePropertiesId)[LumoDeviceProperties::ActiveModePropertyId];
    }
    juce::var speakerEnable() const
    {
        return trees.runtime.getChildWithName (
            LumoDeviceProperties::LumoDevicePropertiesId)[LumoDeviceProperties::SpeakerEnablePropertyId];
    }

    juce::String topName() const { return DialogTestSupport::topName (controller); }
    juce::ValueTree topContext() const
    {
        /* The result is an invalid tree both when there is no view and when the top view carries
           no context, so check isValid() before relying on it. */
        auto* top = controller.getTopView();
        return top != nullptr
                   ? top->viewProperties.valueTree.getChildWithName (OkCancelDialogContext::OkCancelDialogContextId)
                   : juce::ValueTree();
    }
    juce::String topMessage() const
    {
        auto* top = controller.getTopView();
        return top != nullptr
                   ? top->viewProperties.valueTree
                         .getChildWithName (
                             MessageDialogProperties::MessageDialogId)[MessageDialogProperties::MessagePropertyId]
                         .toString()
                   : juce::String();
    }
    /** The card of the save dialog on top; fails the test when another view is there. */
    SavePresetDialogContent& saveDialog() const
    {
        auto* dialog = dynamic_cast<SavePresetDialog*> (controller.getTopView());
        auto* content =
            dialog != nullptr ? dynamic_cast<SavePresetDialogContent*> (dialog->getDialogContent()) : nullptr;
        /* A reference has to be returned, so an EXPECT would not do. The exception ends the test,
           and gtest reports it with the name of the view found instead. */
        if (content == nullptr)
            throw std::runtime_error ("no save dialog on top but " + topName().toStdString());
        return *content;
    }
};
