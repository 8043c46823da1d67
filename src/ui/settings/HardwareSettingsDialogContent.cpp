/*
 * Builds the page around one scrolling list: title and viewport are children of the page, while
 * the list hangs inside the viewport and stays owned by this class. The list works out its own
 * height, so the page has to be laid out again whenever that changes.
 */
#include "ui/settings/HardwareSettingsDialogContent.h"

HardwareSettingsDialogContent::HardwareSettingsDialogContent (VoidFunction close, const juce::ValueTree& viewTree,
                                                              const juce::ValueTree& persistentTree,
                                                              const juce::ValueTree& runtimeTree)
    : DarkBrenvikDialogContent (close, viewTree, persistentTree, runtimeTree),
      list (close, viewTree, persistentTree, runtimeTree)
{
    title.setBorderSize (juce::BorderSize<int> (0));
    title.setText ("Lumo", juce::dontSendNotification);
    addAndMakeVisible (title);
    title.setJustificationType (juce::Justification::topLeft);

    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false, true, false);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::nonHover);
    addAndMakeVisible (viewport);
}

HardwareSettingsDialogContent::~HardwareSettingsDialogContent()
{
    // The list is declared after the viewport and is destroyed first, so the viewport lets go of
    // it here.
    viewport.setViewedComponent (nullptr, false);
}

void HardwareSettingsDialogContent::resizedDerived()
{
    title.setBounds (62, 13, juce::jmax (0, getWidth() - 62), 45);
    viewport.setBounds (0, 58, getWidth(), juce::jmax (0, getHeight() - 58));
    // The full list height, not the viewport's, is set here; the excess is what scrolls.
    list.setBounds (0, 0, juce::jmax (0, viewport.getWidth() - 8), list.getListHeight());
}
