#pragma once

#include "ui/framework/ButtonComponent.h"

#include <memory>

/** A button with a drawing above a caption; the owner gives it both. */
class IconAndTextButton : public ButtonComponent
{
public:
    IconAndTextButton();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void resized() override;

    std::unique_ptr<juce::Drawable> icon;
    juce::Rectangle<float> iconArea;
    juce::Label label;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconAndTextButton)
};
