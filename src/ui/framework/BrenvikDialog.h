#pragma once

#include "ui/framework/BrenvikDialogContent.h"
#include "ui/framework/BrenvikDialogLayers.h"
#include "ui/framework/BrenvikView.h"

#include <functional>
#include <memory>

/** A view that covers the whole window with a black backdrop, whose opacity
    the view controller animates, and holds one dialog content above it. It
    takes the keyboard focus when it opens, and Escape, also in its text
    fields, closes its content as the close button does. */
class BrenvikDialog : public BrenvikView, public BrenvikDialogLayers, private juce::KeyListener
{
public:
    /** The black layer behind a dialog; its component alpha makes it translucent. */
    class SemiTransparentBackground : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff000000)); }
    };

    using NavigateOutFunction = std::function<void()>;

    BrenvikDialog (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                   const juce::ValueTree& runtimeDeviceTree);
    ~BrenvikDialog() override;

    void resized() override;
    bool canGoBack() override { return true; }
    bool keyPressed (const juce::KeyPress& key) override;

    juce::Component& getBackdrop() override { return backdrop; }
    juce::Component& getContent() override;

    /** How the dialog leaves itself after OK, following its "NavigateOut". */
    NavigateOutFunction extractNavigateOut();

    /** The leave function for one navigate-out rule. */
    NavigateOutFunction makeNavigateOut (NavigateOutProperty::Id rule);

    BrenvikDialogContent* getDialogContent() const { return content.get(); }

protected:
    /** Stores the concrete dialog's content (deleting any earlier one), shows
        it and adds it above the backdrop. */
    void setDialogContent (std::unique_ptr<BrenvikDialogContent> newContent);

    SemiTransparentBackground backdrop;
    std::unique_ptr<BrenvikDialogContent> content;

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrenvikDialog)
};
