/*
 * Shows a drawing in black or white according to the colour mode of the view controller around it.
 * Construction, visibility changes and look changes all lead to lookAndFeelChanged(), which
 * recolours the drawings in place and hands them to the base button. Without a controller above
 * the button or without a normal drawing, that method recolours and installs nothing.
 */
#include "ui/framework/DrawableButtonNoBackground.h"

#include "ui/framework/ViewController.h"

DrawableButtonNoBackground::DrawableButtonNoBackground (const juce::String& name,
                                                        std::unique_ptr<juce::Drawable> normalImage,
                                                        std::unique_ptr<juce::Drawable> toggledImage)
    : juce::DrawableButton (name, juce::DrawableButton::ImageFitted), image (std::move (normalImage)),
      onImage (std::move (toggledImage))
{
    setLookAndFeel (&lookAndFeel);
    if (onImage != nullptr)
        setButtonStyle (juce::DrawableButton::ImageOnButtonBackground);

    // Posted because the button has no parent yet, so a direct call here would find no controller.
    poster.post ([this] { lookAndFeelChanged(); });
}

DrawableButtonNoBackground::~DrawableButtonNoBackground()
{
    // The look is a member and dies before the base button, so the base must let go of it first.
    setLookAndFeel (nullptr);
}

void DrawableButtonNoBackground::visibilityChanged()
{
    juce::DrawableButton::visibilityChanged();
    lookAndFeelChanged();
}

void DrawableButtonNoBackground::lookAndFeelChanged()
{
    juce::DrawableButton::lookAndFeelChanged();

    auto* controller = findParentComponentOfClass<ViewController>();
    if (controller == nullptr || image == nullptr)
        return;

    juce::Colour from, to;
    switch (controller->getBrenvikLookAndFeel().colourMode)
    {
        case 1:
            from = juce::Colour (0xff000000);
            to = juce::Colour (0xffffffff);
            break;
        case 0:
            from = juce::Colour (0xffffffff);
            to = juce::Colour (0xff000000);
            break;
        default:
            return;
    }

    // The first pass inside a view controller always installs the drawings,
    // also when they hold no black to replace (drawings made only of white
    // strokes); later passes install them only when the colours changed.
    const bool firstPass = ! installed;
    const bool changed = image->replaceColour (from, to);
    if (! changed && ! firstPass)
        return;

    if (onImage == nullptr)
    {
        // The base button keeps its own copies of the drawings, so a recoloured one shows only
        // after being set again.
        setImages (image.get());
        installed = true;
    }
    else if (onImage->replaceColour (from, to) || firstPass)
    {
        setImages (image.get(), nullptr, nullptr, nullptr, onImage.get());
        installed = true;
    }
}
