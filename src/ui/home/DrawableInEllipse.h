#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A page's large round picture: the drawing in a centred square, under a
    translucent disc that fills the component. */
class DrawableInEllipse : public juce::Component
{
public:
    static constexpr float imageSize = 127.0f;

    DrawableInEllipse (std::unique_ptr<juce::Drawable> drawable, juce::Colour ellipseColour);

    void paint (juce::Graphics& g) override;

    const juce::Drawable* getDrawable() const { return drawable.get(); }
    juce::Colour getEllipseColour() const { return colour; }

    /** The square the drawing goes into. */
    juce::Rectangle<float> getImageArea() const;

private:
    std::unique_ptr<juce::Drawable> drawable;
    const juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawableInEllipse)
};
