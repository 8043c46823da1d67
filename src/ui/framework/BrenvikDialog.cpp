/*
 * Layers a dialog content over a backdrop and turns the ways of leaving into calls to the view
 * controller. A concrete dialog hands its content to setDialogContent, which lays it out and hooks
 * its text fields. Escape goes to the content's closeOnce, while the functions from
 * makeNavigateOut ask the controller to close this view.
 */
#include "ui/framework/BrenvikDialog.h"

#include "ui/framework/ViewController.h"

BrenvikDialog::BrenvikDialog (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentTree,
                              const juce::ValueTree& runtimeTree)
    : BrenvikView (viewPropertiesTree, persistentTree, runtimeTree)
{
    backdrop.setVisible (true);
    addAndMakeVisible (backdrop);
    backdrop.setAlpha (0.0f);
    setWantsKeyboardFocus (true);
}

BrenvikDialog::~BrenvikDialog()
{
    content.reset();
}

juce::Component& BrenvikDialog::getContent()
{
    // Before a content is set, the backdrop stands in, so the returned reference is valid at any
    // time.
    if (content != nullptr)
        return *content;
    return backdrop;
}

void BrenvikDialog::setDialogContent (std::unique_ptr<BrenvikDialogContent> newContent)
{
    content = std::move (newContent);

    if (content != nullptr)
    {
        content->setVisible (true);
        addAndMakeVisible (*content);
        // The dialog may already have its size, and then no further resize would lay out the new
        // content.
        resized();

        // Walks the whole component tree, but only once: text fields added to the content later do
        // not get this listener.
        std::function<void (juce::Component&)> listenToTextFields = [&] (juce::Component& c)
        {
            if (dynamic_cast<juce::TextEditor*> (&c) != nullptr)
                c.addKeyListener (this);
            for (auto* child : c.getChildren())
                listenToTextFields (*child);
        };
        listenToTextFields (*content);
    }
}

void BrenvikDialog::resized()
{
    backdrop.setBounds (0, 0, getWidth(), getHeight());

    if (content != nullptr)
        content->setBounds (0, 0, getWidth(), getHeight());
}

BrenvikDialog::NavigateOutFunction BrenvikDialog::extractNavigateOut()
{
    return makeNavigateOut (viewProperties.getNavigateOut());
}

BrenvikDialog::NavigateOutFunction BrenvikDialog::makeNavigateOut (NavigateOutProperty::Id rule)
{
    // Returns a callable that does nothing, not an empty function, so callers can invoke it
    // untested.
    if (rule == NavigateOutProperty::dontGoBack)
        return [] {};

    // Any other value closes as goBackOnce does.
    if (rule != NavigateOutProperty::goBackTwice)
        rule = NavigateOutProperty::goBackOnce;

    // The function may be called after the dialog is gone, so it holds the dialog weakly and looks
    // up the controller only when called.
    juce::Component::SafePointer<BrenvikDialog> self (this);
    return [self, rule]
    {
        if (self != nullptr)
            if (auto* controller = self->findViewController())
                controller->closeView (self.getComponent(), rule);
    };
}

bool BrenvikDialog::keyPressed (const juce::KeyPress& key)
{
    if (! key.isKeyCode (juce::KeyPress::escapeKey))
        return false;
    // A dialog that ignores back requests (the progress dialog) keeps the key
    // from the views behind it too.
    if (! shouldIgnoreGoBackInputEvent() && content != nullptr)
        content->closeOnce();
    return true;
}

bool BrenvikDialog::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // A text field of the dialog would take Escape for itself.
    return key.isKeyCode (juce::KeyPress::escapeKey) && keyPressed (key);
}
