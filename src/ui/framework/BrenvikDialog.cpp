#include "ui/framework/BrenvikDialog.h"

#include "ui/framework/ViewController.h"

BrenvikDialog::BrenvikDialog (const juce::ValueTree& viewPropertiesTree,
                              const juce::ValueTree& persistentTree, const juce::ValueTree& runtimeTree)
    : BrenvikView (viewPropertiesTree, persistentTree, runtimeTree)
{
    backdrop.setVisible (true);
    addAndMakeVisible (backdrop);
    backdrop.setAlpha (0.0f);
}

BrenvikDialog::~BrenvikDialog()
{
    content.reset();
}

juce::Component& BrenvikDialog::getContent()
{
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
        resized();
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
    juce::Component::SafePointer<BrenvikDialog> self (this);

    switch (rule)
    {
        case NavigateOutProperty::dontGoBack:
            return [] {};

        case NavigateOutProperty::goBackTwice:
            return [self]
            {
                if (self == nullptr || ! self->canGoBack())
                    return;

                if (auto* controller = self->findViewController())
                {
                    const auto& stack = controller->getViewStack();
                    if (stack.size() >= 3)
                        controller->deleteView (stack[stack.size() - 2].get());
                    controller->goBack (false);
                }
            };

        case NavigateOutProperty::goBackOnce:
        default:
            return [self]
            {
                if (self == nullptr || ! self->canGoBack())
                    return;

                if (auto* controller = self->findViewController())
                    controller->goBack (false);
            };
    }
}
