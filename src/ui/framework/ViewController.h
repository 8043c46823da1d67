#pragma once

#include "foundation/MessageThreadPoster.h"
#include "platform/Animator.h"
#include "ui/framework/BrenvikLookAndFeel.h"
#include "ui/framework/BrenvikView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

/** Holds every view the user sees: a registry of view factories by name, the
    stack of live views (bottom first, top in front), the animator of the view
    transitions and the house look-and-feel that every view inherits. Views are
    opened from a view-properties tree, animated in, and stacked by the rules
    of their description; goBack animates the top view out with the reverse of
    its transition and deletes it. */
class ViewController : public juce::Component
{
public:
    using ViewFactory = std::function<std::unique_ptr<BrenvikView> (const juce::ValueTree& viewProperties,
                                                                    const juce::ValueTree& persistentDeviceTree,
                                                                    const juce::ValueTree& runtimeDeviceTree)>;
    using Completion = std::function<void()>;
    /** Names one progress dialog that showProgressDialog opened; 0 names none. */
    using ProgressHandle = juce::uint64;

    static constexpr int framesPerSecond = 30;
    static constexpr float transitionTolerance = 0.01f;
    static constexpr float entrySlew = 0.5f;
    static constexpr float exitSlew = 1.5f;
    static constexpr float backdropOpacity = 0.8f;

    ViewController();
    ~ViewController() override;

    /** Stores the factory under the name, replacing any earlier one. */
    void registerView (const juce::String& viewName, ViewFactory factory);
    bool isViewRegistered (const juce::String& viewName) const;

    /** Builds the view the tree names, stacks it and starts its transition.
        A name without a factory is logged and changes nothing. The opener,
        when given, is the view that asked for it: closing the opener takes
        the new view along. */
    void navigateTo (const juce::ValueTree& viewPropertiesTree, const BrenvikView* opener = nullptr);

    /** Shows the named view without a transition as the only view. */
    void navigateHome (const juce::String& viewName);

    /** Leaves the top view; fromInput marks the platform's back request.
        Without a transition the view leaves on a later turn of the message
        loop, so that a view may go back from inside its own callbacks. */
    void goBack (bool fromInput);

    /** Opens the named progress dialog; callable from any thread. The
        handle it returns names this dialog alone, for hideProgressDialog. */
    ProgressHandle showProgressDialog (const juce::String& viewName, NavigateOutProperty::Id navigateOut);

    /** Closes the dialog that the handle's showProgressDialog opened, by its
        navigate-out rule, as closeView does: never another dialog of the
        same name. A dialog already gone, or a handle already hidden, changes
        nothing. Callable from any thread, and always handled on a later turn
        of the message loop. */
    void hideProgressDialog (ProgressHandle handle);

    /** The controller's poster, for code of the views' layer that has no
        view of its own to post from (launchers, prompts): what it posts
        runs in order with the controller's own posts and is dropped when
        the controller goes. */
    MessageThreadPoster& getPoster() { return poster; }

    /** Closes the view by a navigate-out rule on a later turn of the message
        loop, so that a view may ask for its own close from inside its
        callbacks. The views it opened above itself leave at once; with
        goBackTwice so does the view directly under it, unless that is the
        bottom view; then the view leaves with the reverse of its transition,
        or at once while views it did not open stay above it. dontGoBack, a
        view off the stack, already leaving or refusing to go back change
        nothing. */
    void closeView (const BrenvikView* view, NavigateOutProperty::Id rule);

    /** Takes the view out of the stack and deletes it at once, without a
        transition; a view not on the stack changes nothing. */
    void deleteView (const BrenvikView* view);

    void resized() override;
    virtual void keyboardStateChanged (bool keyboardShown);

    void doEaseLeftAnimation (BrenvikView* view, Completion completion, bool reverse);
    void doEaseRightAnimation (BrenvikView* view, Completion completion, bool reverse);
    void doEaseFadeAnimation (BrenvikView* view, Completion completion, bool reverse);
    void doBottomDialogAnimation (BrenvikView* view, BrenvikView* viewBelow, Completion completion, bool reverse);
    void doEaseAnimation (float from, float to, AnimationSequence::UpdateFunction update,
                          AnimationSequence::CompletionFunction completion, bool reverse);

    const std::vector<std::unique_ptr<BrenvikView>>& getViewStack() const { return viewStack; }
    BrenvikView* getTopView() const { return viewStack.empty() ? nullptr : viewStack.back().get(); }
    Animator& getAnimator() { return animator; }
    BrenvikLookAndFeel& getBrenvikLookAndFeel() { return lookAndFeel; }

    juce::ValueTree persistentDeviceTree;
    juce::ValueTree runtimeDeviceTree;

private:
    void slide (BrenvikView* view, float offscreenX, Completion completion, bool reverse);
    void deleteViewsOtherThan (const BrenvikView* keep);
    void closeNow (const BrenvikView* view, NavigateOutProperty::Id rule);
    int indexOf (const BrenvikView* view) const;
    bool wasOpenedBy (const BrenvikView* view, const BrenvikView* opener) const;
    void forget (const BrenvikView* view);
    void focusTopDialog();

    std::vector<std::unique_ptr<BrenvikView>> viewStack;
    // Who asked for each stacked view, where known; and the views whose
    // reverse transition runs.
    std::unordered_map<const BrenvikView*, const BrenvikView*> openers;
    std::vector<const BrenvikView*> leaving;
    // The progress dialogs shown and not yet hidden, by handle.
    std::unordered_map<ProgressHandle, const BrenvikView*> progressDialogs;
    std::atomic<ProgressHandle> lastProgressHandle { 0 };
    std::unordered_map<juce::String, ViewFactory> viewRegistry;
    Animator animator { framesPerSecond };
    BrenvikLookAndFeel lookAndFeel;

    // Made on the message thread; copies of it are safe to hand to other threads.
    const juce::Component::SafePointer<ViewController> selfReference;
    MessageThreadPoster poster; // last: closes still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewController)
};
