/*
 * Lays out and wires an onboarding page whose picture, background and extra controls come from the
 * derived class through virtual methods. The constructor styles the shared controls, setupLabels()
 * and setupArrow() fill them, and resized() stacks them by cutting bands off the top of the
 * remaining area, then the arrows off the bottom. Because resized() calls the pure virtual
 * getDrawable(), neither it nor setupLabels() may run from this class's constructor.
 */
#include "ui/home/OnboardingView.h"

#include "ui/framework/GlyphSet.h"
#include "ui/framework/UiHelpers.h"
#include "ui/framework/ViewController.h"

#include <cmath>

const juce::String OnboardingView::homeViewName ("Slider");

namespace
{
/** Cuts a band of the height (or what is left) from the top of the area. */
juce::Rectangle<int> cutTop (juce::Rectangle<int>& area, int height)
{
    // Once the height is used up the bands come back shorter, then empty: with 30 pixels left, a
    // band of 90 gets 30 and the next gets 0.
    return area.removeFromTop (juce::jmin (height, area.getHeight()));
}

/** An element of fixed size centred in the band (horizontally in the first
    spanWidth pixels of the view), snapped to whole pixels; it may stick out
    of a band that is too small. */
juce::Rectangle<int> centredIn (juce::Rectangle<int> band, int spanWidth, int width, int height)
{
    // Halves round up, the same way on every page and in every band.
    const auto snap = [] (float v) { return (int) std::floor (v + 0.5f); };
    // The span starts at x = 0, not at the band's own x. A 325 wide column in a 400 wide view
    // gives 37.5, which snaps to 38.
    const auto x = (float) (spanWidth - width) / 2.0f;
    const auto y = (float) band.getY() + (float) (band.getHeight() - height) / 2.0f;
    return { snap (x), snap (y), width, height };
}
} // namespace

OnboardingView::OnboardingView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                                const juce::ValueTree& runtimeDeviceTree)
    : BrenvikFullView (viewPropertiesTree, persistentDeviceTree, runtimeDeviceTree)
{
    stepLookAndFeel.fontHeight = stepFontHeight;
    titleLookAndFeel.fontHeight = titleFontHeight;
    textLookAndFeel.fontHeight = textFontHeight;

    textBox.setJustification (juce::Justification::topLeft);
    textBox.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textBox.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    textBox.setFont (BrenvikLookAndFeel::getRegularFont().withHeight (textFontHeight));
    textBox.setMultiLine (true, true);
    textBox.setReadOnly (true);
    textBox.setCaretVisible (false);
    // A paragraph, not a field: it lines up with the title and shows no
    // scroll bar where the text runs longer than its band.
    textBox.setBorder (juce::BorderSize<int> (0));
    textBox.setIndents (0, 0);
    textBox.setScrollbarsShown (false);

    UiHelpers::setupButton (*this, xButton, "X", [this] { goHome(); });

    // The arrows get only their look here; their glyph and action come from setupArrow().
    for (auto* button : { &xButton, &prevButton, &nextButton })
        button->setLookAndFeel (&buttonLookAndFeel);
    stepLabel.setLookAndFeel (&stepLookAndFeel);
    titleLabel.setLookAndFeel (&titleLookAndFeel);
    textBox.setLookAndFeel (&textLookAndFeel);
}

OnboardingView::~OnboardingView()
{
    // Components don't own their look-and-feel, so each one is detached before the members are
    // destroyed.
    for (auto* button : { &xButton, &prevButton, &nextButton })
        button->setLookAndFeel (nullptr);
    stepLabel.setLookAndFeel (nullptr);
    titleLabel.setLookAndFeel (nullptr);
    textBox.setLookAndFeel (nullptr);
}

void OnboardingView::paintDerived (juce::Graphics& g)
{
    g.fillAll (getBackgroundColour());
}

void OnboardingView::setupLabels (const juce::String& step, const juce::String& title, const juce::String& text,
                                  juce::Colour colour)
{
    stepLabel.setJustificationType (juce::Justification::centredLeft);
    stepLabel.setBorderSize (juce::BorderSize<int> (0));
    stepLabel.setText ("STEP " + step, juce::dontSendNotification);
    addAndMakeVisible (stepLabel);

    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setBorderSize (juce::BorderSize<int> (0));
    titleLabel.setText (title, juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    // Must precede setText(): a TextEditor colours text as it is inserted, and a later change of
    // this colour leaves existing text as it was.
    textBox.setColour (juce::TextEditor::textColourId, colour);
    textBox.setText (text, false);
    addAndMakeVisible (textBox);

    stepLabel.setColour (juce::Label::textColourId, colour.withAlpha (stepAlpha));
    titleLabel.setColour (juce::Label::textColourId, colour);

    // The cross is drawn white; a page with black text gets a black one.
    const auto crossColour = colour == juce::Colours::black ? colour : juce::Colours::white;
    const auto cross = GlyphSet::createDrawable ("Glyphs/Close", crossColour);
    // The button keeps its own copy of the drawable, so the local one may go at the end of this
    // method.
    xButton.setImages (cross.get());
    xButton.setEdgeIndent (6);
    xButton.resized();

    // Reaches getDrawable() and resizedDerived(), so the derived page must have its picture and
    // controls ready before it calls this method.
    resized();
}

void OnboardingView::setupArrow (juce::DrawableButton& arrow, const juce::String& text, const juce::String& glyph,
                                 juce::Colour colour, std::function<void()> action)
{
    UiHelpers::setupButton (*this, arrow, text, std::move (action));
    const auto image = GlyphSet::createDrawable (glyph, colour);
    arrow.setImages (image.get());
    arrow.setEdgeIndent (0);
}

void OnboardingView::goHome()
{
    // Does nothing while the page has no view controller above it.
    if (auto* controller = findViewController())
        controller->navigateHome (homeViewName);
}

void OnboardingView::goBackOnePage()
{
    if (canGoBack())
        if (auto* controller = findViewController())
            controller->goBack (false);
}

void OnboardingView::resized()
{
    const auto width = getWidth();
    auto area = getLocalBounds();

    const auto top = cutTop (area, topBand);
    // The cross is centred in a narrow cell at the left edge: (39 - 38) / 2 = 0.5 snaps to x = 1,
    // and (56 - 38) / 2 puts it at y = 9.
    xButton.setBounds (centredIn (top, juce::jmin (closeCell, width), closeSize, closeSize));

    cutTop (area, imageGap);
    getDrawable().setBounds (centredIn (cutTop (area, imageBand), width, imageBand, imageBand));
    cutTop (area, stepGap);
    stepLabel.setBounds (centredIn (cutTop (area, stepBand), width, columnWidth, stepBand));
    cutTop (area, titleGap);
    titleLabel.setBounds (centredIn (cutTop (area, titleBand), width, columnWidth, titleBand));
    cutTop (area, textGap);
    textBox.setBounds (centredIn (cutTop (area, textBand), width, columnWidth, textBand));

    if (isBlockButtonVisible())
    {
        cutTop (area, blockGap);
        const auto band = cutTop (area, blockBand);
        // Takes the full block height even if the band was cut short. On a page without a block
        // the area is left as it was.
        blockArea = juce::Rectangle<float> ((float) (width - columnWidth) / 2.0f, (float) band.getY(),
                                            (float) columnWidth, (float) blockBand);
    }

    // Measured from the bottom, so the arrows stay put however tall the page is. The bands above
    // end at 539, or 634 with a block, and the arrows need 75 more; below 614 or 709 pixels the
    // row has less than its full height and may overlap what is above.
    area.removeFromBottom (juce::jmin (bottomMargin, area.getHeight()));
    const auto row =
        centredIn (area.removeFromBottom (juce::jmin (arrowRow, area.getHeight())), width, columnWidth, arrowRow);
    prevButton.setBounds (row.getX(), row.getY(), arrowSize, arrowSize);
    // Flush with the column's right edge: in a 375 wide view the row starts at 25 and this arrow
    // at 300.
    nextButton.setBounds (row.getX() + columnWidth - arrowSize, row.getY(), arrowSize, arrowSize);

    // Runs last, so a derived page can place its controls by the finished bounds and blockArea.
    resizedDerived();
}
