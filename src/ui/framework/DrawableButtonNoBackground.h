#pragma once

#include "foundation/MessageThreadPoster.h"
#include "ui/framework/BrenvikLookAndFeel.h"

#include <memory>

/** A drawable button that draws only its drawing, recoloured for the colour
    mode of the enclosing view controller (black turns white in the dark
    mode). It shows nothing until the first recolouring inside a view
    controller, which runs once after construction (posted), on every change
    of visibility and on every change of look-and-feel; that first pass
    installs the drawings, later ones only when they changed colour. */
class DrawableButtonNoBackground : public juce::DrawableButton
{
public:
    /** Draws no button background. */
    class LookAndFeel : public BrenvikLookAndFeel
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    };

    DrawableButtonNoBackground (const juce::String& name, std::unique_ptr<juce::Drawable> image,
                                std::unique_ptr<juce::Drawable> onImage = nullptr);
    ~DrawableButtonNoBackground() override;

    void visibilityChanged() override;
    void lookAndFeelChanged() override;

private:
    LookAndFeel lookAndFeel;
    std::unique_ptr<juce::Drawable> image;
    std::unique_ptr<juce::Drawable> onImage;
    bool installed = false;
    MessageThreadPoster poster; // last: the look's refresh still queued is dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawableButtonNoBackground)
};
