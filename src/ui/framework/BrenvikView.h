#pragma once

#include "foundation/LumoAppProperties.h"
#include "ui/framework/BrenvikViewProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ViewController;

/** Base of every screen and dialog. A view is built by its registered factory
    from three trees: its own description and the persisted and runtime device
    trees of its device type. It binds the records most views need (never
    creating nodes), answers the controller's go-back questions and can open
    further views through the enclosing view controller. */
class BrenvikView : public juce::Component
{
public:
    BrenvikView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                 const juce::ValueTree& runtimeDeviceTree);
    ~BrenvikView() override;

    /** Whether the view may be left with goBack. A view that cannot go back
        becomes the only view on the stack once shown. */
    virtual bool canGoBack() = 0;

    /** Whether a go-back request from user input is ignored while on top. */
    virtual bool shouldIgnoreGoBackInputEvent() { return ! canGoBack(); }

    /** Called once the view has been added, just before its entry transition. */
    virtual void onNavigationStart() {}

    /** Called when the entry transition has finished. */
    virtual void onNavigationEnd() {}

    /** Opens a view with all default properties and the given transition. */
    void navigateTo (const juce::String& viewName, TransitionProperty::Id transition);

    /** Opens a view with the dialog form of the properties. */
    void navigateTo (const juce::String& viewName, TransitionProperty::Id transition, bool transparent);

    /** The enclosing view controller, looked for from the parent upwards. */
    ViewController* findViewController() const;

    BrenvikViewProperties viewProperties;
    juce::ValueTree persistentDeviceTree;
    juce::ValueTree runtimeDeviceTree;
    LumoAppProperties appProperties;

private:
    void navigateWith (const juce::ValueTree& properties);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrenvikView)
};
