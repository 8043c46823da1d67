#pragma once

#include "ui/framework/BrenvikFullView.h"
#include "ui/framework/DrawableButtonNoBackground.h"
#include "ui/framework/FontLabelLookAndFeel.h"
#include "ui/framework/RegularFontLabelLookAndFeel.h"
#include "ui/home/TransparentReadOnlyTextEditor.h"

/** The layout shared by the onboarding pages: a close cross, a large round
    picture, the step label, a title, a paragraph, an optional settings block
    and a pair of previous / next arrows, all on the page's colour. Leaving
    the onboarding always goes home to the slider. */
class OnboardingView : public BrenvikFullView
{
public:
    static const juce::String homeViewName; // "Slider"

    // Band heights and element sizes of the page, top to bottom.
    static constexpr int topBand = 56, closeCell = 39, closeSize = 38;
    static constexpr int imageGap = 25, imageBand = 235;
    static constexpr int stepGap = 48, stepBand = 16;
    static constexpr int titleGap = 16, titleBand = 38;
    static constexpr int textGap = 15, textBand = 90;
    static constexpr int blockGap = 35, blockBand = 60;
    static constexpr int columnWidth = 325;
    static constexpr int bottomMargin = 25, arrowRow = 50, arrowSize = 50;

    static constexpr float stepFontHeight = 16.0f, titleFontHeight = 38.0f, textFontHeight = 20.0f;
    static constexpr juce::uint8 stepAlpha = 0x78;

    OnboardingView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                    const juce::ValueTree& runtimeDeviceTree);
    ~OnboardingView() override;

    void paintDerived (juce::Graphics& g) override;
    void resized() override;

    virtual bool isBlockButtonVisible() { return false; }
    virtual void resizedDerived() {}
    virtual juce::Colour getBackgroundColour() = 0;
    virtual juce::Component& getDrawable() = 0;

    /** Fills the step label ("STEP " + step), the title and the paragraph in
        the colour, makes the close cross black on a black-text page, and lays
        the page out again. */
    void setupLabels (const juce::String& step, const juce::String& title, const juce::String& text,
                      juce::Colour colour);

    juce::DrawableButton& getCloseButton() { return xButton; }
    juce::DrawableButton& getPrevButton() { return prevButton; }
    juce::DrawableButton& getNextButton() { return nextButton; }
    juce::Label& getStepLabel() { return stepLabel; }
    juce::Label& getTitleLabel() { return titleLabel; }
    juce::TextEditor& getTextBox() { return textBox; }
    juce::Rectangle<float> getBlockArea() const { return blockArea; }

protected:
    /** Gives an arrow its glyph in the colour and its action. */
    void setupArrow (juce::DrawableButton& arrow, const juce::String& text, const juce::String& glyph,
                     juce::Colour colour, std::function<void()> action);

    /** Home to the slider, without a transition. */
    void goHome();

    /** Back to the page below, when this page may go back. */
    void goBackOnePage();

    DrawableButtonNoBackground::LookAndFeel buttonLookAndFeel;
    juce::DrawableButton xButton { "xButton", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton prevButton { "prevButton", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton nextButton { "nextButton", juce::DrawableButton::ImageOnButtonBackground };
    juce::Rectangle<float> blockArea;
    FontLabelLookAndFeel stepLookAndFeel;
    RegularFontLabelLookAndFeel titleLookAndFeel;
    RegularFontLabelLookAndFeel textLookAndFeel;
    juce::Label stepLabel, titleLabel;
    TransparentReadOnlyTextEditor textBox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnboardingView)
};
