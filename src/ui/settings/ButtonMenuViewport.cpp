/*
 * Wraps the note row in a viewport with hidden scroll bars that scrolls by dragging.
 */
#include "ui/settings/ButtonMenuViewport.h"

ButtonMenuViewport::ButtonMenuViewport (const juce::ValueTree& songTree, const juce::ValueTree& runtimeTree,
                                        const juce::Array<juce::String>& noteNames,
                                        std::function<bool()> isMajorSelected)
    : list (songTree, runtimeTree, noteNames, std::move (isMajorSelected))
{
    // The list is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (false, false, true, false);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    addAndMakeVisible (viewport);
}

void ButtonMenuViewport::resized()
{
    viewport.setBounds (getLocalBounds());
    // At least as wide as the viewport, so that a short row can centre itself.
    list.setBounds (0, 0, juce::jmax (getWidth(), ButtonMenuList::buttonWidth * (int) list.noteButtons.size()),
                    getHeight());
}
