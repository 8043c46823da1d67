#pragma once

#include "ui/framework/ViewController.h"


/** The table of the views an instrument flavour can open: each view name with
    the factory that builds its class from the three trees. It stands above the
    feature folders, so the framework beneath them never names a view. */
class LumoViewRegistry
{
public:
    LumoViewRegistry() = delete;

    /** The names the first-generation flavour registers, in registration order. */
    static const juce::StringArray firstGenerationViewNames;

    /** The factory of one of the names: the view's own class, or no factory
        for a name the table does not know. */
    static ViewController::ViewFactory factoryFor (const juce::String& viewName);

    /** Registers each name with its view's class on the controller; a name
        without one is logged and left unregistered. */
    static void registerViews (ViewController& controller, const juce::StringArray& viewNames);
};
