/*
 * Gives tests a ViewController they can drive by hand: ControllerFixture registers view factories
 * under fixed names, open() navigates to one of them, and finishTransitions() steps the animator
 * until it rests. A factory call makes a new ViewRecord, keeps one reference in records and hands
 * another to the view, which counts its navigation hooks there and marks its own destruction. A
 * test can therefore still read what happened once the view is gone. pumpUntil() is for conditions
 * that depend on the message loop instead.
 */
#pragma once

#include "support/LogLineRecorder.h"
#include "ui/framework/BrenvikDialogLayers.h"
#include "ui/framework/BrenvikView.h"
#include "ui/framework/ViewController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace frameworktest
{
/** Pumps the message loop until the condition holds or the time is up. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // The condition is tested before the clock, so one that already holds returns true without
    // dispatching anything, even with a timeout of 0.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

/** What a test view saw, shared with the test after the view is gone. */
struct ViewRecord
{
    int starts = 0;
    int ends = 0;
    bool deleted = false;
};

/** A plain view whose answers and hooks the test controls. */
class TestView : public BrenvikView
{
public:
    TestView (const juce::ValueTree& props, const juce::ValueTree& persistent, const juce::ValueTree& runtime,
              std::shared_ptr<ViewRecord> r, bool mayGoBack)
        : BrenvikView (props, persistent, runtime), record (std::move (r)), goBackAllowed (mayGoBack)
    {
    }
    ~TestView() override { record->deleted = true; }

    bool canGoBack() override { return goBackAllowed; }
    void onNavigationStart() override { ++record->starts; }
    void onNavigationEnd() override
    {
        // Counted before the hook runs, so onEnd already sees this end included.
        ++record->ends;
        if (onEnd)
            onEnd();
    }

    std::shared_ptr<ViewRecord> record;
    bool goBackAllowed;
    std::function<void()> onEnd;
};

/** A dialog view with a backdrop and a content panel. */
class TestDialog : public TestView, public BrenvikDialogLayers
{
public:
    TestDialog (const juce::ValueTree& props, const juce::ValueTree& persistent, const juce::ValueTree& runtime,
                std::shared_ptr<ViewRecord> r)
        : TestView (props, persistent, runtime, std::move (r), true)
    {
        // Added first so that it lies behind the content, which JUCE puts in front as the later
        // child.
        addAndMakeVisible (backdrop);
        addAndMakeVisible (content);
    }

    juce::Component& getBackdrop() override { return backdrop; }
    juce::Component& getContent() override { return content; }

    juce::Component backdrop, content;
};

/** A controller of fixed size whose animator is stepped by hand, with test
    views registered under the names the tests use. */
struct ControllerFixture
{
    static constexpr int width = 800;
    static constexpr int height = 600;

    ControllerFixture()
    {
        controller.setSize (width, height);
        controller.getAnimator().setManualFrameStep (true);
        for (auto name : { "A", "B", "C", "D" })
            registerPlain (name, true);
        registerPlain ("Locked", false);
        registerDialog ("Dialog");
        registerDialog ("Dialog2");
        registerDialog ("Progress Dialog");
    }

    void registerPlain (const juce::String& name, bool mayGoBack)
    {
        // The factory outlives this call, so it holds name by value; it also holds this, so the
        // fixture must stay at its address.
        controller.registerView (name,
                                 [this, name, mayGoBack] (auto& p, auto& pt, auto& rt)
                                 {
                                     auto r = std::make_shared<ViewRecord>();
                                     records[name].push_back (r);
                                     return std::make_unique<TestView> (p, pt, rt, r, mayGoBack);
                                 });
    }

    void registerDialog (const juce::String& name)
    {
        controller.registerView (name,
                                 [this, name] (auto& p, auto& pt, auto& rt)
                                 {
                                     auto r = std::make_shared<ViewRecord>();
                                     records[name].push_back (r);
                                     return std::make_unique<TestDialog> (p, pt, rt, r);
                                 });
    }

    void open (const juce::String& name, TransitionProperty::Id transition, bool transparent = false)
    {
        BrenvikViewProperties props (name, transition, transparent);
        controller.navigateTo (props.valueTree);
    }

    /** Steps frames until no animation is left; returns the number of frames. */
    int finishTransitions (int maxFrames = 500)
    {
        // The cap keeps an endless animation from hanging the test: a result equal to maxFrames
        // (500 by default) can mean that something is still moving.
        int frames = 0;
        while (controller.getAnimator().isAnimating() && frames < maxFrames)
        {
            controller.getAnimator().stepFrame();
            ++frames;
        }
        return frames;
    }

    juce::StringArray stackNames() const
    {
        juce::StringArray names;
        for (auto& v : controller.getViewStack())
            names.add (v->viewProperties.getViewName());
        return names;
    }

    // The index is not checked and must be below the stack's size; dialog() gives null when the
    // view there is a plain TestView.
    BrenvikView* view (int index) const { return controller.getViewStack()[(size_t) index].get(); }
    TestDialog* dialog (int index) const { return dynamic_cast<TestDialog*> (view (index)); }

    // The record of the view built most recently under this name, which must have been built at
    // least once, as back() needs a non-empty list.
    std::shared_ptr<ViewRecord> last (const juce::String& name) { return records[name].back(); }

    // Declared before the controller so that it is destroyed after it, since the registered
    // factories write here.
    std::map<juce::String, std::vector<std::shared_ptr<ViewRecord>>> records;
    ViewController controller;
};
} // namespace frameworktest
