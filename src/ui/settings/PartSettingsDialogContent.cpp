/*
 * Shows a column of actions for one part, which is fixed at construction. The content listens to
 * three trees: that part's loop data, the device state and the connection. A new loop checksum
 * shows or hides the clear row, whereas a lost connection or another active part closes the menu;
 * both reactions go through the poster. The panel height and the row layout depend on the
 * visibility of the clear row, so a change of visibility has to be followed by a new layout.
 */
#include "ui/settings/PartSettingsDialogContent.h"

#include "ui/framework/GlyphSet.h"
#include "ui/framework/UiHelpers.h"

namespace
{
// A missing property reads as -1, for which capturedLoop() takes its default branch.
int readActiveMode (const juce::ValueTree& state)
{
    return (int) state.getProperty (LumoDeviceProperties::ActiveModePropertyId, -1);
}
} // namespace

PartSettingsDialogContent::PartSettingsDialogContent (VoidFunction closeFunction, const juce::ValueTree& viewTree,
                                                      const juce::ValueTree& persistentTree,
                                                      const juce::ValueTree& runtimeTree, VoidFunction openQuantization,
                                                      VoidFunction openAudioSettings)
    : BrenvikDialogContent (std::move (closeFunction), viewTree, persistentTree, runtimeTree),
      capturedPart (readActiveMode (deviceProperties.valueTree))
{
    // ValueTree listeners belong to the ValueTree object they were added to, not to the shared
    // data. The trees are therefore kept as members, so that the destructor can remove the
    // listener from the same objects.
    loopTree = capturedLoop().valueTree;
    stateTree = deviceProperties.valueTree;
    linkTree = commProperties.valueTree;
    for (auto* tree : { &loopTree, &stateTree, &linkTree })
        if (tree->isValid())
            tree->addListener (this);

    const auto partName = LumoMode::getShortName (capturedPart);
    struct Row
    {
        TextButtonWithDrawableOnRight& button;
        const char* text;
        const char* glyph;
        VoidFunction click;
    };
    const Row rows[] = {
        { quantizationButton, "XYZ Quantization", "Glyphs/Quantization", std::move (openQuantization) },
        { audioSettingsButton, "XYZ Settings", "Glyphs/Effects", std::move (openAudioSettings) },
        { clearLoopButton, "Clear XYZ Loop", "Glyphs/Delete",
          [this]
          {
              deviceProperties.toggleValue (LumoDeviceProperties::EraseActiveLoopPropertyId, false);
              closeOnce();
          } },
    };
    for (const auto& row : rows)
    {
        row.button.textColour = juce::Colours::white;
        row.button.drawBottomLine = false;
        // The placeholder is replaced after translation, so a translated text has to keep "XYZ".
        // For part 2, "Clear XYZ Loop" becomes "Clear Chord Loop".
        UiHelpers::setupButtonBase (*this, row.button, juce::String (TRANS (row.text)).replace ("XYZ", partName),
                                    row.click);
        auto glyph = GlyphSet::createDrawable (row.glyph, juce::Colours::white);
        if (juce::String (row.glyph) == "Glyphs/Delete")
            glyph = GlyphSet::createDrawable (row.glyph, juce::Colour (0xffff2d55));
        row.button.setImages (glyph.get());
        row.button.setEdgeIndent (0);
        row.button.textX = 0;
        row.button.repaint();
    }

    closeButton.setLookAndFeel (&xButtonLnf);
    closeButton.setButtonStyle (juce::DrawableButton::ImageOnButtonBackgroundOriginalSize);

    // Sets the initial visibility of the clear row. While the component has no size yet, this does
    // no layout.
    updateClearLoopRow();
}

PartSettingsDialogContent::~PartSettingsDialogContent()
{
    // No validity check is needed here: removing a listener that was never added does nothing.
    for (auto* tree : { &loopTree, &stateTree, &linkTree })
        tree->removeListener (this);
    // xButtonLnf is destroyed before the inherited close button, so the button must be pointed at
    // another look while both still exist.
    closeButton.setLookAndFeel (&closeButtonLookAndFeel);
}

// Chooses by the captured part, not the currently active one, so the menu keeps watching the same
// loop until it closes. Bass shares the default branch with unknown parts.
LumoLoopData& PartSettingsDialogContent::capturedLoop()
{
    switch (capturedPart)
    {
        case LumoMode::Drums:
            return deviceProperties.drumsLoopData;
        case LumoMode::Chords:
            return deviceProperties.chordsLoopData;
        case LumoMode::Lead:
            return deviceProperties.leadLoopData;
        default:
            return deviceProperties.bassLoopData;
    }
}

bool PartSettingsDialogContent::holdsLoop (const juce::String& crc)
{
    return ! crc.equalsIgnoreCase ("ffffffff");
}

void PartSettingsDialogContent::updateClearLoopRow()
{
    // Visibility comes first because the layout below reads it through getOpaqueBounds(). The
    // component's own size does not change, so JUCE would not call resized() by itself.
    clearLoopButton.setVisible (holdsLoop (loopTree.getProperty (LumoLoopData::EventDataCrcPropertyId).toString()));
    if (getWidth() > 0 && getHeight() > 0)
        resized();
}

void PartSettingsDialogContent::closeLater()
{
    poster.runOrPost ([this] { closeOnce(); });
}

// A listener also hears changes in child trees, so each branch tests the tree as well as the
// property. ValueTree equality means the same shared data, which lets the stored copies match.
void PartSettingsDialogContent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == linkTree && property == CommProperties::ConnectionStatusPropertyId)
    {
        if ((int) tree.getProperty (property) != CommProperties::Connected)
            closeLater();
    }
    else if (tree == stateTree && property == LumoDeviceProperties::ActiveModePropertyId)
    {
        // Writing the captured part again keeps the menu open: captured part 1 ignores a new 1 and
        // closes on 2.
        if ((int) tree.getProperty (property) != capturedPart)
            closeLater();
    }
    else if (tree == loopTree && property == LumoLoopData::EventDataCrcPropertyId)
    {
        // The checksum is read when the lambda runs, so an update that had to wait shows the
        // latest state.
        poster.runOrPost ([this] { updateClearLoopRow(); });
    }
}

// Finds the panel from the bottom right of a centred column at most 550 wide. At 800 by 600 the
// side margin is (800 - 550) / 2 = 125 and 133 is left free below, so the panel spans x 475 to 675
// and ends at y 467. The limits keep each removed amount within the space there is.
juce::Rectangle<float> PartSettingsDialogContent::getOpaqueBounds() const
{
    auto area = getLocalBounds().toFloat();
    const float column = juce::jmin (550.0f, area.getWidth() - 70.0f);
    area.removeFromRight (juce::jlimit (0.0f, area.getWidth(), (area.getWidth() - column) / 2.0f));
    area.removeFromBottom (juce::jmin (133.0f, area.getHeight()));
    // These heights must match resizedDerived(): each row takes 28 plus a gap of 35, and the close
    // button 60. Three rows give 3 * 63 + 60 = 249, two give 186.
    const float height = clearLoopButton.isVisible() ? 249.0f : 186.0f;
    area = area.removeFromRight (juce::jmin (200.0f, area.getWidth()));
    return area.removeFromBottom (juce::jmin (height, area.getHeight()));
}

void PartSettingsDialogContent::resizedDerived()
{
    auto panel = getOpaqueBounds();
    // Takes at most what is left, so in a panel that is too low the last items shrink, down to
    // zero height.
    auto take = [&panel] (float amount) { return panel.removeFromTop (juce::jmin (amount, panel.getHeight())); };
    auto place = [] (juce::Component& c, juce::Rectangle<float> r)
    { c.setBounds (roundToIntBounds (r.getX(), r.getY(), r.getWidth(), r.getHeight())); };

    place (quantizationButton, take (28.0f));
    take (35.0f);
    place (audioSettingsButton, take (28.0f));
    take (35.0f);
    if (clearLoopButton.isVisible())
    {
        place (clearLoopButton, take (28.0f));
        take (35.0f);
    }
    // In a panel of full height a strip 60 high remains here, which makes the button a 60 by 60
    // square at the right edge.
    place (closeButton, panel.removeFromRight (juce::jmin (60.0f, panel.getWidth())));
}

void PartSettingsDialogContent::XButtonLnf::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                  const juce::Colour&, bool, bool)
{
    // The height is the diameter and the disc is centred across the width: a button 80 wide and 60
    // high draws it from x 10 to 70.
    const float d = (float) button.getHeight();
    g.setColour (juce::Colour (0xff1ebeff));
    g.fillEllipse (((float) button.getWidth() - d) / 2.0f, 0.0f, d, d);
}
