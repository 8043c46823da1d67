#pragma once

#include "ui/framework/ValueTreeButton.h"

#include <functional>
#include <memory>
#include <vector>

/** An image button that shows an entry's cover picture with a rounded black
    frame and calls back with the entry's tree when clicked. */
class ValueTreeImageButton : public juce::ImageButton, public ValueTreeButton
{
public:
    /** Masks the image's corners to a rounded shape in black and gives it a
        black edge. */
    class RoundedRectangleImageButtonLnF : public juce::LookAndFeel_V4
    {
    public:
        void drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
                              const juce::Colour& overlayColour, float imageOpacity,
                              juce::ImageButton& button) override;

        /** Draws the framed picture into the area, as drawImageButton does. */
        void drawFramedImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area,
                              juce::Colour overlayColour, float imageOpacity) const;

        float cornerSize = 0.0f;
        float frameThickness = 0.0f;

        /** With it, each framed picture (picture, size, frame and shade) is
            drawn once and kept, and drawn again as a copy of what was kept:
            for a look the covers of a whole list share. */
        bool keepsDrawnPictures = false;

        /** How many framed pictures the look has drawn afresh. */
        int getNumPicturesDrawn() const { return numPicturesDrawn; }

    protected:
        /** What a kept picture was drawn from: the source image's pixels (or
            none), the area and the shade, and for a swatch its colour and
            marks; with the look's frame at the time. */
        struct PictureKey
        {
            const void* source = nullptr;
            juce::Rectangle<int> area;
            juce::uint32 colour = 0;
            float opacity = 1.0f;
            int marks = -1;
            float corner = 0.0f, frame = 0.0f;

            bool operator== (const PictureKey& other) const
            {
                return source == other.source && area == other.area && colour == other.colour &&
                       opacity == other.opacity && marks == other.marks && corner == other.corner &&
                       frame == other.frame;
            }
        };

        /** Draws the picture kept by its key into the area, drawing it
            first with draw when none is kept; at most a few dozen are kept,
            the oldest dropped first. A picture drawn from an image keeps
            that image (whose address the key holds) while it is kept. */
        void drawKept (juce::Graphics& g, juce::Rectangle<int> area, PictureKey key, const juce::Image& source,
                       const std::function<void (juce::Graphics&)>& draw);

    private:
        struct Kept
        {
            PictureKey key;
            juce::Image picture;
            juce::Image source;
        };
        std::vector<Kept> kept;
        int numPicturesDrawn = 0;
    };

    /** With a look of its own, buffered to an image. */
    ValueTreeImageButton();
    /** With a look many buttons share, which must outlive the button; not
        buffered, as the look keeps what it drew. */
    explicit ValueTreeImageButton (RoundedRectangleImageButtonLnF& sharedLook);
    ~ValueTreeImageButton() override;

    /** Shows the cover scaled to the button with its proportions kept,
        lightened under the mouse and darkened while pressed. */
    void setCoverImage (const juce::Image& cover);

protected:
    /** With that look, its own. */
    explicit ValueTreeImageButton (std::unique_ptr<RoundedRectangleImageButtonLnF> ownLook);

private:
    std::unique_ptr<RoundedRectangleImageButtonLnF> ownLookAndFeel;

public:
    RoundedRectangleImageButtonLnF& roundedLookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeImageButton)
};
