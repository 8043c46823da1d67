/*
 * Keeps a stack of views built by registered factories and moves between them with animated or
 * instant transitions. navigateTo builds a view, starts its transition and pushes it; goBack plays
 * the top view's transition in reverse and deletes the view in the completion. closeNow takes a
 * view out of any place in the stack, together with those it opened. Completions and posted calls
 * can run later, so they hold guarded pointers; openers, progressDialogs and leaving hold bare
 * addresses, which forget clears before deleteView or deleteViewsOtherThan drops a view.
 */
#include "ui/framework/ViewController.h"

#include "foundation/DebugLog.h"
#include "platform/AnimationEaseIn.h"
#include "platform/AnimationEaseOut.h"
#include "ui/framework/BrenvikDialogLayers.h"

#include <algorithm>

namespace
{
const char* const logTag = "ViewController.cpp";

// Gives null for a null view as well as for one that is no dialog, so callers need only the one
// test.
BrenvikDialogLayers* asDialog (juce::Component* view)
{
    return dynamic_cast<BrenvikDialogLayers*> (view);
}
} // namespace

// selfReference is made once here; the callbacks carry copies of it and do nothing to the
// controller once it has gone.
ViewController::ViewController() : selfReference (this)
{
    lookAndFeel.setColourScheme (juce::LookAndFeel_V4::getDarkColourScheme());
    lookAndFeel.colourMode = 1;
    setLookAndFeel (&lookAndFeel);
}

ViewController::~ViewController()
{
    // The look is a member, so the component has to let go of it before the members are destroyed.
    setLookAndFeel (nullptr);
    while (! viewStack.empty())
        viewStack.pop_back();
}

// Registering a name again replaces its factory.
void ViewController::registerView (const juce::String& viewName, ViewFactory factory)
{
    viewRegistry[viewName] = std::move (factory);
}

// An empty factory also counts as registered here, although navigateTo refuses it.
bool ViewController::isViewRegistered (const juce::String& viewName) const
{
    return viewRegistry.find (viewName) != viewRegistry.end();
}

void ViewController::navigateTo (const juce::ValueTree& viewPropertiesTree, const BrenvikView* opener)
{
    BrenvikViewProperties properties (viewPropertiesTree);
    const auto viewName = properties.getViewName();

    const auto found = viewRegistry.find (viewName);
    if (found == viewRegistry.end() || ! found->second)
    {
        DebugLog (logTag, "ERROR --- no view registered under the name \"" + viewName + "\"");
        return;
    }

    std::unique_ptr<BrenvikView> view = found->second (viewPropertiesTree, persistentDeviceTree, runtimeDeviceTree);
    if (view == nullptr)
    {
        DebugLog (logTag, "ERROR --- the factory of \"" + viewName + "\" built no view");
        return;
    }

    DebugLog (logTag, "navigating to " + view->viewProperties.getViewName());
    // Added as a child but still hidden; the transition shows it after placing it at its starting
    // position.
    addChildComponent (view.get());

    auto self = selfReference;
    // Both views are guarded because either may be deleted before an animated transition
    // completes.
    juce::Component::SafePointer<BrenvikView> previousTop (getTopView());
    juce::Component::SafePointer<BrenvikView> newView (view.get());
    const juce::ValueTree tree = viewPropertiesTree;
    const auto transition = properties.getTransition();

    view->onNavigationStart();

    auto completion = [self, previousTop, newView, tree, transition, viewName]
    {
        if (self != nullptr)
        {
            const BrenvikViewProperties description (tree);
            // A home view, or one that cannot go back, makes everything beneath it unreachable, so
            // the rest of the stack is deleted. Otherwise an opaque view only hides the previous
            // top, and a transparent one leaves it visible.
            if (description.isHome() || (newView != nullptr && ! newView->canGoBack()))
                self->deleteViewsOtherThan (newView.getComponent());
            else if (! description.isTransparent() && previousTop != nullptr && newView != nullptr)
                previousTop->setVisible (false);
        }

        // Without a transition this runs before the view is on the stack, so onNavigationEnd is
        // left to the end of navigateTo.
        if (newView != nullptr && transition != TransitionProperty::noTransition)
            newView->onNavigationEnd();

        DebugLog (logTag, "shown " + viewName);
    };

    auto* raw = view.get();
    switch (transition)
    {
        case TransitionProperty::easeLeft:
            doEaseLeftAnimation (raw, completion, false);
            break;
        case TransitionProperty::easeRight:
            doEaseRightAnimation (raw, completion, false);
            break;
        case TransitionProperty::fade:
            doEaseFadeAnimation (raw, completion, false);
            break;
        case TransitionProperty::easeBottom:
            doBottomDialogAnimation (raw, previousTop.getComponent(), completion, false);
            break;
        case TransitionProperty::noTransition:
        default:
            raw->setBounds (0, 0, getWidth(), getHeight());
            raw->setVisible (true);
            if (auto* dialog = asDialog (raw))
            {
                dialog->getBackdrop().setVisible (true);
                dialog->getBackdrop().setAlpha (backdropOpacity);
            }
            // Runs before the push below, so a home view clears the old stack while it is not yet
            // part of it.
            completion();
            break;
    }

    // Checked after the transition has started, since an instant home view has just deleted the
    // old stack and perhaps the opener with it. indexOf only compares addresses, so a deleted
    // opener is simply not found.
    if (opener != nullptr && indexOf (opener) >= 0)
        openers[raw] = opener;
    viewStack.push_back (std::move (view));

    // view was moved into the stack, so the guarded pointer is used; it is also null if the view
    // has been deleted meanwhile.
    if (transition == TransitionProperty::noTransition && newView != nullptr)
        newView->onNavigationEnd();

    focusTopDialog();
}

// With the home mark and no transition, the old stack is deleted within this call, before the new
// view is pushed.
void ViewController::navigateHome (const juce::String& viewName)
{
    BrenvikViewProperties properties (viewName);
    properties.setTransition (TransitionProperty::noTransition, true);
    properties.setValue (true, BrenvikViewProperties::HomePropertyId, true);
    navigateTo (properties.valueTree);
}

void ViewController::goBack (bool fromInput)
{
    // Only input can be turned down by the view in this way; closeNow passes false and skips the
    // question.
    if (fromInput && ! viewStack.empty() && getTopView()->shouldIgnoreGoBackInputEvent())
        return;
    // The last view stays, as there would be nothing to show beneath it.
    if (viewStack.size() < 2)
        return;

    auto* top = getTopView();
    if (! top->canGoBack())
        return;

    const auto transition = top->viewProperties.getTransition();
    auto* below = viewStack[viewStack.size() - 2].get();

    DebugLog (logTag, "going back from " + top->viewProperties.getViewName());
    // Shown before the animation starts, because navigateTo hides a view once an opaque one covers
    // it, and it has to be seen while the top moves away.
    below->setVisible (true);
    // Marks the view as on its way out, so that closeNow does not close it a second time during
    // the animation; forget removes the mark.
    leaving.push_back (top);

    auto self = selfReference;
    // From here on this guarded pointer hides the member list of the same name.
    juce::Component::SafePointer<BrenvikView> leaving (top);
    auto completion = [self, leaving, name = top->viewProperties.getViewName()]
    {
        if (self == nullptr || leaving == nullptr)
            return;

        if (auto* dialog = asDialog (leaving.getComponent()))
            dialog->getBackdrop().setVisible (false);

        self->removeChildComponent (leaving.getComponent());
        // A view that went back leaves the stack even when others were pushed
        // above it meanwhile; left behind, it would sit there without a parent.
        self->deleteView (leaving.getComponent());

        // Asked for only after the deletion: it may be a view pushed during the animation rather
        // than the one that was below.
        if (auto* newTop = self->getTopView())
            newTop->setVisible (true);

        self->resized();
        self->repaint();
        self->focusTopDialog();
        DebugLog (logTag, "gone back from " + name);
    };

    switch (transition)
    {
        case TransitionProperty::easeLeft:
            doEaseLeftAnimation (top, completion, true);
            break;
        case TransitionProperty::easeRight:
            doEaseRightAnimation (top, completion, true);
            break;
        case TransitionProperty::fade:
            doEaseFadeAnimation (top, completion, true);
            break;
        case TransitionProperty::easeBottom:
            doBottomDialogAnimation (top, below, completion, true);
            break;
        case TransitionProperty::noTransition:
        default:
            top->setVisible (false);
            // Deleted on a later turn: the caller may be a callback of the view
            // that leaves.
            if (! poster.post (completion))
                completion();
            break;
    }
}

ViewController::ProgressHandle ViewController::showProgressDialog (const juce::String& viewName,
                                                                   NavigateOutProperty::Id navigateOut)
{
    // Said at once, on the asking thread: the dialog itself may come a turn later.
    DebugLog (logTag, "asked for " + viewName);
    // The handle is given out before the dialog exists, so the caller can hide the dialog even if
    // its showing is still queued.
    const auto handle = ++lastProgressHandle;
    auto self = selfReference;
    poster.runOrPost (
        [self, viewName, navigateOut, handle]
        {
            if (self == nullptr)
                return;
            BrenvikViewProperties properties (viewName, TransitionProperty::easeBottom, true);
            properties.setNavigateOut (navigateOut, true);
            self->navigateTo (properties.valueTree);
            // A dialog that was built is on top, on this very tree.
            auto* shown = self->getTopView();
            // If navigateTo built nothing, the top view has another tree and the handle stays
            // unrecorded; hiding it later then does nothing.
            if (shown != nullptr && shown->viewProperties.valueTree == properties.valueTree)
                self->progressDialogs[handle] = shown;
        });
    return handle;
}

void ViewController::hideProgressDialog (ProgressHandle handle)
{
    auto self = selfReference;
    auto close = [self, handle]
    {
        if (self == nullptr)
            return;
        // An unknown handle, one already hidden, or one whose dialog was deleted by other means is
        // not found here.
        const auto found = self->progressDialogs.find (handle);
        if (found == self->progressDialogs.end())
            return;
        const auto* dialog = found->second;
        // Erased before closing, as closeNow can reach forget, which walks and changes the same
        // map.
        self->progressDialogs.erase (found);
        self->closeNow (dialog, dialog->viewProperties.getNavigateOut());
    };
    // Always on a later turn: on the message thread the caller may be a
    // callback of the very view that the close deletes. Behind the show,
    // which came first.
    poster.post (std::move (close));
}

void ViewController::closeView (const BrenvikView* view, NavigateOutProperty::Id rule)
{
    auto self = selfReference;
    // Guarded, so a view deleted before the posted call runs is left alone; the const_cast is
    // needed because the guard holds a non-const pointer.
    juce::Component::SafePointer<BrenvikView> target (const_cast<BrenvikView*> (view));
    poster.post (
        [self, target, rule]
        {
            if (self != nullptr && target != nullptr)
                self->closeNow (target.getComponent(), rule);
        });
}

// Closes a view wherever it sits: first the views above that it opened go, then under goBackTwice
// the one directly below, then the view itself, by an animated goBack if it is now on top and by
// plain deletion if not. Nothing happens for dontGoBack, a view not on the stack, one already
// leaving or one that cannot go back.
void ViewController::closeNow (const BrenvikView* view, NavigateOutProperty::Id rule)
{
    const auto index = indexOf (view);
    if (rule == NavigateOutProperty::dontGoBack || index < 0 ||
        std::find (leaving.begin(), leaving.end(), view) != leaving.end())
        return;
    auto* closing = viewStack[(size_t) index].get();
    if (! closing->canGoBack())
        return;

    // Top down, so that a chain of openers is still whole when it is asked.
    for (auto i = (int) viewStack.size() - 1; i > index; --i)
        if (wasOpenedBy (viewStack[(size_t) i].get(), closing))
            deleteView (viewStack[(size_t) i].get());

    if (rule == NavigateOutProperty::goBackTwice)
    {
        // The index is looked up again after the deletions. At least one view must remain to
        // return to: with three views and the third closing, index 2, the second is deleted and
        // goBack reveals the first; at index 1 the bottom view is kept.
        const auto at = indexOf (closing);
        if (at >= 2)
            deleteView (viewStack[(size_t) at - 1].get());
    }

    if (getTopView() == closing)
    {
        // An opaque view above may have hidden it, and goBack animates it without showing it
        // first.
        closing->setVisible (true);
        goBack (false);
        return;
    }

    // Views it did not open stay above it; it leaves from under them.
    auto* above = viewStack[(size_t) indexOf (closing) + 1].get();
    deleteView (closing);
    // Deleting the closed view moved those above it down by one. If the next one is transparent,
    // the view now beneath it shows through and has to be visible.
    const auto aboveIndex = indexOf (above);
    if (aboveIndex >= 1 && above->viewProperties.isTransparent())
        viewStack[(size_t) aboveIndex - 1]->setVisible (true);
}

// Compares addresses without touching the view, so a pointer to a deleted view is allowed; null
// gives -1 too.
int ViewController::indexOf (const BrenvikView* view) const
{
    for (size_t i = 0; i < viewStack.size(); ++i)
        if (viewStack[i].get() == view)
            return (int) i;
    return -1;
}

// Follows the chain of openers, not just the direct one: if A opened B and B opened C, then C
// leads to B, B to A, and C counts as opened by A. The walk ends with false at a view without a
// recorded opener.
bool ViewController::wasOpenedBy (const BrenvikView* view, const BrenvikView* opener) const
{
    for (auto found = openers.find (view); found != openers.end(); found = openers.find (found->second))
        if (found->second == opener)
            return true;
    return false;
}

void ViewController::forget (const BrenvikView* view)
{
    // Nothing may name a view that went: a later view at its address is
    // another view.
    openers.erase (view);
    // Views opened by the one that goes lose their opener, which breaks the chain at this point;
    // that is why closeNow deletes from the top down.
    for (auto i = openers.begin(); i != openers.end();)
        i = i->second == view ? openers.erase (i) : std::next (i);
    for (auto i = progressDialogs.begin(); i != progressDialogs.end();)
        i = i->second == view ? progressDialogs.erase (i) : std::next (i);
    leaving.erase (std::remove (leaving.begin(), leaving.end(), view), leaving.end());
}

// Takes the focus only for a dialog that wants it and is on screen, and leaves it alone when the
// dialog or one of its children already has it, so a field being typed in does not lose it.
void ViewController::focusTopDialog()
{
    auto* top = getTopView();
    if (top != nullptr && asDialog (top) != nullptr && top->getWantsKeyboardFocus() && top->isShowing() &&
        ! top->hasKeyboardFocus (true))
        top->grabKeyboardFocus();
}

void ViewController::resized()
{
    juce::BorderSize<int> insets;
    // Without a display the insets stay zero and the views fill the controller. With 400 by 800
    // pixels and a bottom inset of 300, each view gets 400 by 500.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        insets = display->keyboardInsets;

    for (auto& view : viewStack)
        view->setBounds (insets.getLeft(), insets.getTop(), getWidth() - insets.getLeftAndRight(),
                         getHeight() - insets.getTopAndBottom());
}

// The insets are read afresh in resized, so the argument is not needed.
void ViewController::keyboardStateChanged (bool)
{
    resized();
}

void ViewController::deleteViewsOtherThan (const BrenvikView* keep)
{
    // Walks backwards so that an erase does not shift the entries still to be visited; with null
    // for keep, the whole stack goes.
    for (auto i = (int) viewStack.size() - 1; i >= 0; --i)
        if (viewStack[(size_t) i].get() != keep)
        {
            forget (viewStack[(size_t) i].get());
            viewStack.erase (viewStack.begin() + i);
        }
}

// Does nothing for a view that is not on the stack, so a completion may call it for one already
// gone.
void ViewController::deleteView (const BrenvikView* view)
{
    for (auto i = (int) viewStack.size() - 1; i >= 0; --i)
        if (viewStack[(size_t) i].get() == view)
        {
            forget (view);
            viewStack.erase (viewStack.begin() + i);
            return;
        }
}

// Animates one value from start to end for the transitions, entering with one curve and leaving
// with the other. The animator's lock is held from the check to the add, so the animation being
// ended and the new one being added cannot be interleaved with another holder of the lock.
void ViewController::doEaseAnimation (float from, float to, AnimationSequence::UpdateFunction update,
                                      AnimationSequence::CompletionFunction completion, bool reverse)
{
    std::unique_ptr<AnimationCurve> curve;
    if (reverse)
        curve = std::make_unique<AnimationEaseOut> (exitSlew);
    else
        curve = std::make_unique<AnimationEaseIn> (entrySlew);

    auto sequence = std::make_unique<AnimationSequence>();
    sequence->then (std::make_unique<AnimatedValue> (from, to, transitionTolerance, std::move (curve)));
    sequence->onUpdate (std::move (update));
    sequence->onCompletion (std::move (completion));

    const juce::ScopedLock sl (animator.getLock());
    if (animator.isAnimating())
    {
        // Must come before the new sequence is added, or that one would be cancelled as well.
        animator.cancelAllToEnd();
        animator.removeDone();
    }
    animator.addAnimation (std::move (sequence));
}

// Moves the view between offscreenX and 0. At a width of 400, doEaseLeftAnimation enters from -400
// to 0 and leaves from 0 to -400. Only an entering view is placed first; a leaving one is already
// there.
void ViewController::slide (BrenvikView* view, float offscreenX, Completion completion, bool reverse)
{
    const int w = getWidth();
    const int h = getHeight();
    if (! reverse)
    {
        view->setBounds ((int) offscreenX, 0, w, h);
        view->setVisible (true);
    }

    juce::Component::SafePointer<BrenvikView> target (view);
    doEaseAnimation (
        reverse ? 0.0f : offscreenX, reverse ? offscreenX : 0.0f,
        [target] (int, float value)
        {
            // Takes the view's current size, so a resize during the slide is kept.
            if (target != nullptr)
                target->setBounds ((int) value, 0, target->getWidth(), target->getHeight());
        },
        [completion] (int)
        {
            if (completion)
                completion();
        },
        reverse);
}

void ViewController::doEaseLeftAnimation (BrenvikView* view, Completion completion, bool reverse)
{
    slide (view, -(float) getWidth(), std::move (completion), reverse);
}

void ViewController::doEaseRightAnimation (BrenvikView* view, Completion completion, bool reverse)
{
    slide (view, (float) getWidth(), std::move (completion), reverse);
}

void ViewController::doEaseFadeAnimation (BrenvikView* view, Completion completion, bool reverse)
{
    if (! reverse)
    {
        view->setBounds (0, 0, getWidth(), getHeight());
        view->setVisible (true);
        // Set ahead of the first frame, so the view does not flash up fully opaque.
        view->setAlpha (0.0f);
    }

    juce::Component::SafePointer<BrenvikView> target (view);
    doEaseAnimation (
        reverse ? 1.0f : 0.0f, reverse ? 0.0f : 1.0f,
        [target] (int, float value)
        {
            if (target != nullptr)
                target->setAlpha (value);
        },
        [completion] (int)
        {
            if (completion)
                completion();
        },
        reverse);
}

// Slides a view up from the bottom edge, or back down in reverse. For a dialog only the content
// moves, while the view covers the whole area so that its backdrop can fade in place; any other
// view moves as a whole.
void ViewController::doBottomDialogAnimation (BrenvikView* view, BrenvikView* viewBelow, Completion completion,
                                              bool reverse)
{
    const int w = getWidth();
    const int h = getHeight();

    if (! reverse)
    {
        if (auto* dialog = asDialog (view))
        {
            view->setBounds (0, 0, w, h);
            dialog->getContent().setBounds (0, h, w, h);
            dialog->getBackdrop().setVisible (true);
        }
        else
        {
            view->setBounds (0, h, w, h);
        }
        view->setVisible (true);
    }

    juce::Component::SafePointer<BrenvikView> target (view);
    juce::Component::SafePointer<BrenvikView> below (viewBelow);
    doEaseAnimation (
        reverse ? 0.0f : (float) h, reverse ? (float) h : 0.0f,
        [target, below, h] (int, float value)
        {
            if (target == nullptr)
                return;

            auto* dialog = asDialog (target.getComponent());
            if (dialog == nullptr)
            {
                target->setBounds (target->getX(), (int) value, target->getWidth(), target->getHeight());
                return;
            }

            auto& content = dialog->getContent();
            content.setBounds (0, (int) value, content.getWidth(), content.getHeight());

            // Share of the way up; a controller without height counts as fully up.
            const float up = h > 0 ? ((float) h - value) / (float) h : 1.0f;
            // With a height of 800 and value at 200, up is 0.75: this backdrop gets 0.75 of
            // backdropOpacity and that of a dialog below gets 0.25, so one dims as the other
            // clears instead of both adding up.
            dialog->getBackdrop().setAlpha (backdropOpacity * up);

            if (below != nullptr)
                if (auto* lower = asDialog (below.getComponent()))
                    lower->getBackdrop().setAlpha (backdropOpacity * (1.0f - up));
        },
        [completion] (int)
        {
            if (completion)
                completion();
        },
        reverse);
}
