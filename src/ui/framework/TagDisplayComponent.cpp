/*
 * Builds a chip for each tag, sized to its text, and lets a flex box place the chips. setTags
 * discards the old labels, measures the new texts and adds a label and a flex item per tag;
 * resized repeats the placement without measuring again. The look and feel paints the chips and
 * holds both of their colours.
 */
#include "ui/framework/TagDisplayComponent.h"

#include <cmath>

void TagDisplayComponent::TagLabelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Looked up in this look and feel, where the constructor set it; a colour set on the label
    // itself has no effect.
    g.setColour (findColour (juce::Label::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) label.getWidth(), (float) label.getHeight(), 3.0f);

    // The chips were measured in the label's own font, so the text is drawn in it too.
    const auto font = label.getFont();
    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (font);
    // A height of 40 leaves 30 inside the borders, which is two lines at a font height of 15. A
    // very low label still gets one line.
    const int lines = juce::jmax (1, (int) ((float) (label.getHeight() - 10) / font.getHeight()));
    g.drawFittedText (label.getText(), 5, 5, label.getWidth() - 10, label.getHeight() - 10,
                      label.getJustificationType(), lines, label.getMinimumHorizontalScale());
}

TagDisplayComponent::TagDisplayComponent()
{
    lookAndFeel.setColour (juce::Label::backgroundColourId, juce::Colour (0xff323232));
    lookAndFeel.setColour (juce::Label::textColourId, juce::Colours::white);

    flexBox.flexDirection = juce::FlexBox::Direction::column;
    flexBox.flexWrap = juce::FlexBox::Wrap::wrap;
    flexBox.alignContent = juce::FlexBox::AlignContent::flexStart;
    flexBox.alignItems = juce::FlexBox::AlignItems::flexStart;
    flexBox.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    setLookAndFeel (&lookAndFeel);
}

TagDisplayComponent::~TagDisplayComponent()
{
    setLookAndFeel (nullptr);
    // The flex items refer to the labels, so they go before the labels are deleted.
    flexBox.items.clear();
    while (! tagLabels.isEmpty())
        tagLabels.removeLast();
    tags.clear();
}

void TagDisplayComponent::setTags (const juce::StringArray& newTags)
{
    tags = newTags;
    // Same order as in the destructor: no flex item may be left pointing at a deleted label.
    flexBox.items.clear();
    tagLabels.clear();

    for (const auto& tag : tags)
    {
        auto* label = tagLabels.add (new juce::Label (tag, tag));
        label->setInterceptsMouseClicks (false, false);
        label->setJustificationType (juce::Justification::centred);
        // A scale of 1 keeps the text from being squeezed horizontally.
        label->setMinimumHorizontalScale (1.0f);

        juce::AttributedString text;
        text.append (tag, label->getFont());
        juce::TextLayout layout;
        layout.createLayoutWithBalancedLineLengths (text, maxChipTextWidth);
        const auto border = lookAndFeel.getLabelBorderSize (*label);

        // Rounded up so the text is not given less room than it measured: 61.2 becomes 62, and the
        // borders of 5 on both sides make 72.
        const float w = std::ceil (layout.getWidth()) + (float) border.getLeftAndRight();
        const float h = std::ceil (layout.getHeight()) + (float) border.getTopAndBottom();
        // A grow factor of 0 keeps chips from stretching into spare height. The margin of 10 on
        // the right separates the columns.
        flexBox.items.add (juce::FlexItem (*label)
                               .withWidth (w)
                               .withHeight (h)
                               .withFlex (0.0f, 1.0f)
                               .withMargin (juce::FlexItem::Margin (0.0f, 10.0f, 0.0f, 0.0f)));
        addAndMakeVisible (label);
    }

    // New tags do not change the component's size, so resized would not run for them.
    flexBox.performLayout (juce::Rectangle<int> (0, 0, getWidth(), getHeight()));
}

void TagDisplayComponent::resized()
{
    flexBox.performLayout (juce::Rectangle<int> (0, 0, getWidth(), getHeight()));
}
