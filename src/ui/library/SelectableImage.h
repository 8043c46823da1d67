#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One stock cover picture of the cover picker: a button that draws the
    picture in a rounded square, lighter while hovered or pressed. */
class SelectableImage : public juce::Button
{
public:
    explicit SelectableImage (const juce::File& pictureFile);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    const juce::File file;
    const juce::Image image;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectableImage)
};
