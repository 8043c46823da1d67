/*
 * Connects a view to its property records and to the controller that encloses it. Both navigateTo
 * overloads build a fresh description and pass it, along with this view, to the controller.
 * Navigation works only while the view has a controller among its parents.
 */
#include "ui/framework/BrenvikView.h"

#include "foundation/DebugLog.h"
#include "ui/framework/ViewController.h"

BrenvikView::BrenvikView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentTree,
                          const juce::ValueTree& runtimeTree)
    : viewProperties (viewPropertiesTree), persistentDeviceTree (persistentTree), runtimeDeviceTree (runtimeTree)
{
    appProperties.wrap (persistentDeviceTree);
    // The record listens to its own tree, which is how property changes reach its callbacks. The
    // destructor undoes this registration.
    viewProperties.valueTree.addListener (&viewProperties);
}

BrenvikView::~BrenvikView()
{
    viewProperties.valueTree.removeListener (&viewProperties);
}

ViewController* BrenvikView::findViewController() const
{
    return findParentComponentOfClass<ViewController>();
}

void BrenvikView::navigateTo (const juce::String& viewName, TransitionProperty::Id transition)
{
    BrenvikViewProperties properties (viewName);
    properties.setTransition (transition, true);
    navigateWith (properties.valueTree);
}

void BrenvikView::navigateTo (const juce::String& viewName, TransitionProperty::Id transition, bool transparent)
{
    BrenvikViewProperties properties (viewName, transition, transparent);
    navigateWith (properties.valueTree);
}

void BrenvikView::navigateWith (const juce::ValueTree& properties)
{
    if (auto* controller = findViewController())
    {
        controller->navigateTo (properties, this);
        return;
    }
    // A view outside a controller logs the request and drops it, so nothing opens and the caller
    // gets no error back.
    DebugLog ("BrenvikView", "ERROR --- cannot open \"" +
                                 properties.getProperty (BrenvikViewProperties::ViewNamePropertyId).toString() +
                                 "\": view \"" + viewProperties.getViewName() + "\" is not inside a view controller");
}
