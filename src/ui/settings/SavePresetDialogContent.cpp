/*
 * Lets the user name a preset, choose its part and hear it. The name goes from the editor to the
 * context through takeName(), on each announced change and once more before saving. A part button
 * writes the active mode, and the listener brings the change back to showPart(), which sets the
 * toggles; the tree thus decides what is selected. Updates from the part and connection listeners
 * go through the poster.
 */
#include "ui/settings/SavePresetDialogContent.h"

#include "foundation/DebugLog.h"
#include "ui/framework/GlyphSet.h"
#include "ui/framework/UiHelpers.h"

void SavePresetDialogContent::TextEditorLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                                               juce::TextEditor& editor)
{
    // The colour comes from the editor itself, so the background set on nameEditor in the
    // constructor is the one drawn.
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 8.0f);
}

SavePresetDialogContent::SavePresetDialogContent (const juce::ValueTree& viewTree,
                                                  const juce::ValueTree& persistentTree,
                                                  const juce::ValueTree& runtimeTree, VoidFunction okClose,
                                                  VoidFunction cancelClose)
    : OkCancelDialogWithContextContent (viewTree, persistentTree, runtimeTree, std::move (okClose),
                                        std::move (cancelClose))
{
    auto choose = [this] (const juce::String& modeName) {
        partProperties.setValue ((int) LumoMode::getModeId (modeName), LumoDeviceProperties::ActiveModePropertyId,
                                 true);
    };
    // Drums gets a button too, although only Bass to Lead are added to the card: showPart() uses
    // the Drums entry, so it must not be null. The part numbers index the array directly and have
    // to stay below 4.
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
        partButtons[part] = std::make_unique<ModeButton> ((LumoMode::ModeId) part, choose, [] (const juce::String&) {});

    messageText.setVisible (false);

    UiHelpers::setupButtonBase (*this, previewButton, TRANS ("Preview"), {});
    auto play = GlyphSet::createDrawable ("Glyphs/PlaybackPlay");
    auto stop = GlyphSet::createDrawable ("Glyphs/PlaybackStop");
    previewButton.setImages (play.get(), nullptr, stop.get());
    previewButton.setEdgeIndent (0);

    context.wrap (viewTree);
    previewFunction = context.getPreviewFunction();
    // A state change is reported for hovering as well as pressing, so the function gets true on
    // the press and false for any other state, possibly several times in a row. If the context
    // gives no function, the button does nothing.
    if (previewFunction)
        previewButton.onStateChange = [this]
        { previewFunction (previewButton.getState() == juce::Button::buttonDown); };

    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setLookAndFeel (&textEditorLookAndFeel);
    // TextEditor applies a new font to text added afterwards, so the font is set before the text.
    nameEditor.setFont (BrenvikLookAndFeel::getRegularFont().withHeight (17.0f));
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff414141));
    nameEditor.setText (context.getDescription(), true);
    nameEditor.onTextChange = [this] { takeName(); };
    // The editor announces a change a message later: a SAVE right after
    // typing must still save what the field shows.
    if (auto save = okButton.onClick)
        okButton.onClick = [this, save]
        {
            takeName();
            // This is the handler the button had before, copied before the replacement, so the new
            // handler does not call itself.
            save();
        };

    addAndMakeVisible (nameEditor);
    for (int part = LumoMode::Bass; part <= LumoMode::Lead; ++part)
        addAndMakeVisible (*partButtons[part]);

    partProperties.wrap (runtimeTree);
    partProperties.onActiveMode = [this] (LumoMode::ModeId part)
    { poster.runOrPost ([this, part] { showPart ((int) part); }); };
    // The listener is attached before the first showPart(): if the stored part is Drums, that call
    // writes Bass and relies on hearing the change.
    if (partProperties.isBound())
        partProperties.valueTree.addListener (&partProperties);
    showPart ((int) partProperties.valueTree.getProperty (LumoDeviceProperties::ActiveModePropertyId, -1));

    linkProperties.wrap (runtimeTree);
    linkProperties.onConnectedStatus = [this] (CommProperties::ConnectionStatus status)
    {
        // Only Connected enables the part buttons; every other status disables them.
        poster.runOrPost (
            [this, status]
            {
                for (int part = LumoMode::Bass; part <= LumoMode::Lead; ++part)
                    partButtons[part]->setEnabled (status == CommProperties::Connected);
            });
    };
    if (linkProperties.isBound())
        linkProperties.valueTree.addListener (&linkProperties);
}

SavePresetDialogContent::~SavePresetDialogContent()
{
    // Both removals repeat the isBound() tests under which the constructor added the listeners.
    if (partProperties.isBound())
        partProperties.valueTree.removeListener (&partProperties);
    if (linkProperties.isBound())
        linkProperties.valueTree.removeListener (&linkProperties);
    nameEditor.setLookAndFeel (nullptr);
}

void SavePresetDialogContent::takeName()
{
    // Setting the initial text also announces a change, though the name is the same. Returning
    // here avoids writing and logging it again.
    if (context.getDescription() == nameEditor.getText())
        return;
    context.setDescription (nameEditor.getText());
    DebugLog ("SavePresetDialogContent", "preset name: " + nameEditor.getText());
}

void SavePresetDialogContent::showPart (int part)
{
    if (part == LumoMode::Drums)
    {
        // Samples become melodic presets: keep the instrument off the drum part.
        partProperties.setValue ((int) LumoMode::Bass, LumoDeviceProperties::ActiveModePropertyId, true);
        // The toggles are left alone on this path. The write is expected to come back as a change
        // of part, which calls this method again with Bass.
        return;
    }
    // An unknown part, such as the -1 of a missing property, leaves the buttons as they are.
    if (part < LumoMode::Bass || part > LumoMode::Lead)
        return;
    partButtons[LumoMode::Drums]->setToggleState (false, juce::dontSendNotification);
    // Exactly one of the three ends up on. Notifications are off because this only displays the
    // part and must not act like a click.
    for (int p = LumoMode::Bass; p <= LumoMode::Lead; ++p)
        partButtons[p]->setToggleState (p == part, juce::dontSendNotification);
}

void SavePresetDialogContent::resizedDerived()
{
    // The base layout has to run first, because everything below is placed relative to the title's
    // bounds.
    OkCancelDialogWithContextContent::resizedDerived();
    const auto title = titleLabel.getBounds();
    nameEditor.setBounds (title.getX(), title.getBottom() + 10, title.getWidth(), 40);
    const int previewWidth = juce::jmin (title.getWidth(), 150);
    // The preview button covers the right end of the title row: with a title 320 wide it starts
    // 170 from the left, and a title of 150 or less is covered entirely.
    previewButton.setBounds (title.getRight() - previewWidth, title.getY(), previewWidth, title.getHeight());
    // Integer division may leave up to two pixels unused at the right: a width of 320 gives cells
    // of 106.
    const int third = nameEditor.getWidth() / 3;
    for (int i = 0; i < 3; ++i)
    {
        auto cell = juce::Rectangle<int> (nameEditor.getX() + i * third, nameEditor.getBottom() + 10, third, 56);
        // Relies on Bass, Chords and Lead having consecutive numbers. The button stays 56 square
        // even in a narrower cell; in a cell 106 wide it sits 25 from the left.
        partButtons[LumoMode::Bass + i]->setBounds (cell.withSizeKeepingCentre (56, 56));
    }
}
