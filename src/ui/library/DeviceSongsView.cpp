/*
 * Shows the view's own name as a centred caption: the constructor fills the label once and each
 * layout pass only places it.
 */
#include "ui/library/DeviceSongsView.h"

const juce::String DeviceSongsView::BrenvikViewName ("Device Songs");

DeviceSongsView::DeviceSongsView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentTree,
                                  const juce::ValueTree& runtimeTree)
    : BrenvikFullViewWithBack (viewPropertiesTree, persistentTree, runtimeTree)
{
    setTitle (viewProperties.getViewName());
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setBorderSize ({});
    titleLabel.setText (getTitle(), juce::dontSendNotification);
    addAndMakeVisible (titleLabel);
}

void DeviceSongsView::resizedDerived()
{
    // Integer division drops the remainder: a page 768 px high gives a caption of 153 px.
    titleLabel.setBounds (0, 0, getWidth(), getHeight() / 5);
}
