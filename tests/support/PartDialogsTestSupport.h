#pragma once

#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/MessageLoopWait.h"

#include <memory>

/** Runs what is posted to the message thread, and what that posts in turn
    (an asynchronous knob notification triggers the write pass). */
inline void drainMessages()
{
    for (int i = 0; i < 3; ++i)
        MessageLoopWait::runPostedMessages (5000);
}

/** The runtime tree of a connected instrument with every part's records,
    a state record of its own standing for the command layer, and a counter
    of the close function handed to a dialog content. */
struct PartDialogTrees
{
    explicit PartDialogTrees (int activePart = LumoMode::Bass)
    {
        state.wrapOrCreate (runtime);
        link.wrapOrCreate (runtime);
        link.setConnectionStatus (CommProperties::Connected, true);
        state.setValue (activePart, LumoDeviceProperties::ActiveModePropertyId, true);
    }

    juce::ValueTree modeSettings (int part) const { return state.getModeChild ((LumoMode::ModeId) part); }

    /** Builds a content over the trees, sized like the main window. */
    template <typename Content>
    std::unique_ptr<Content> make (int width = 975, int height = 665)
    {
        auto c =
            std::make_unique<Content> ([this] { ++closes; }, juce::ValueTree ("ViewProperties"), persistent, runtime);
        c->setBounds (0, 0, width, height);
        return c;
    }

    juce::ValueTree persistent { "PavonaType" }, runtime { "PavonaType" };
    LumoDeviceProperties state { LumoDeviceProperties::LumoDevicePropertiesId };
    CommProperties link;
    int closes = 0;
};
