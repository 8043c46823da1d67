/*
 * Builds the page as a fixed header, the settings button with the title below it, over a viewport
 * that scrolls a taller content component. The constructor gives the settings button and three of
 * the content's buttons their click actions, each of which navigates to a view by its name. The
 * viewport only points to the content, so the destructor has to part the two.
 */
#include "ui/home/ExploreView.h"

#include "ui/framework/UiHelpers.h"
#include "ui/home/TutorialsView.h"
#include "ui/home/UserSettingsView.h"
#include "ui/home/WhatsNewView.h"

const juce::String ExploreView::BrenvikViewName ("EXPLORE");
const juce::String ExploreView::songLibraryViewName ("SONGS");

ExploreView::ExploreView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                          const juce::ValueTree& runtimeDeviceTree)
    : BrenvikFullView (viewPropertiesTree, persistentDeviceTree, runtimeDeviceTree)
{
    // viewName is captured by copy, so the click handler still has the name after opener's
    // argument is gone.
    const auto opener = [this] (const juce::String& viewName)
    { return [this, viewName] { navigateTo (viewName, TransitionProperty::easeLeft); }; };
    content.whatsNewButton.onClick = opener (WhatsNewView::BrenvikViewName);
    // The button says songs: it opens the song library.
    content.viewAllSongsButton.onClick = opener (songLibraryViewName);
    content.tutorialsButton.onClick = opener (TutorialsView::BrenvikViewName);

    setTitle (BrenvikViewName);
    title.setBorderSize (juce::BorderSize<int> (0));
    title.setText (getTitle(), juce::dontSendNotification);
    addAndMakeVisible (title);
    title.setJustificationType (juce::Justification::left);

    UiHelpers::setupButton (*this, userSettingsButton, "User settings", opener (UserSettingsView::BrenvikViewName));

    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false, true, false);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::nonHover);
    addAndMakeVisible (viewport);
}

ExploreView::~ExploreView()
{
    // content is declared after viewport and so is destroyed before it; the viewport has to let go
    // first.
    viewport.setViewedComponent (nullptr, false);
}

void ExploreView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    auto area = getLocalBounds();

    userSettingsButton.setBounds (0, 0, w / 3, juce::jmin (h / 12, h));
    area.removeFromTop (juce::jmin (h / 12, area.getHeight()));
    title.setBounds (area.removeFromTop (juce::jmin (h / 12, area.getHeight())));
    viewport.setBounds (area);
    // A height of 600 gives a viewport of 500 over 1200 of content. Eight pixels of width stay
    // free beside it.
    content.setSize (w < 9 ? 0 : w - 8, 2 * h);
}
