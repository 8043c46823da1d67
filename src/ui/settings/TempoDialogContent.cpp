/*
 * Edits a tempo through one property of the song's tree, which links the text field and the step
 * buttons. commit() and step() write the property, the tree's listener answers a change with
 * refreshTempo(), and that bounds the value and rewrites the field. Tree callbacks touch the
 * controls through the poster. The metronome button is wired and shown only if the song is the
 * very one in the runtime tree; it then follows and writes the metronome mode there.
 */
#include "ui/settings/TempoDialogContent.h"

#include "ui/framework/GlyphSet.h"
#include "ui/framework/UiHelpers.h"
#include "ui/library/SongEntryContext.h"

#include <cstdio>

float TempoDialogContent::BrenvikTempoEditor::readTempo (const juce::String& text)
{
    const auto value = (float) text.getDoubleValue();
    return juce::jlimit (lowestTempo, highestTempo, value);
}

float TempoDialogContent::BrenvikTempoEditor::getAndValidateTempo()
{
    const float tempo = readTempo (getText());
    // The field must be rewritten here too: with 208 stored, typing 300 writes 208 again, which is
    // no change to the tree, so refreshTempo() is not called and 300 would stay on show.
    setText (juce::String ((int) tempo), true);
    return tempo;
}

TempoDialogContent::TempoDialogContent (VoidFunction closeFunction, const juce::ValueTree& viewTree,
                                        const juce::ValueTree& persistentTree, const juce::ValueTree& runtimeTree)
    : BrenvikDialogContent (std::move (closeFunction), viewTree, persistentTree, runtimeTree),
      metronomeButton ("metronomeButton", GlyphSet::createDrawable ("Glyphs/Tempo"),
                       GlyphSet::createDrawable ("Glyphs/TempoActive", juce::Colour (0xff1ebeff))),
      plusButton ("plusButton", GlyphSet::createDrawable ("Glyphs/Add"), juce::DrawableButton::ImageOnButtonBackground),
      minusButton ("minusButton", GlyphSet::createDrawable ("Glyphs/Minus"),
                   juce::DrawableButton::ImageOnButtonBackground),
      plusTenButton ("10", GlyphSet::createDrawable ("Glyphs/Add"), juce::DrawableButton::ImageAboveTextLabel),
      minusTenButton ("-10", GlyphSet::createDrawable ("Glyphs/Minus"), juce::DrawableButton::ImageAboveTextLabel)
{
    tempoEditor.setScrollbarsShown (false);
    tempoEditor.setPopupMenuEnabled (false);
    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                     juce::TextEditor::focusedOutlineColourId })
        tempoEditor.setColour (id, juce::Colour (0x00000000));

    // A missing song leaves the record on a detached song: edits reach no library song.
    const auto songTree = SongEntryContext::getSongTree (viewTree);
    if (songTree.isValid())
        song.wrap (songTree);
    song.valueTree.addListener (this);

    SongEntry editBufferSong (runtimeTree);
    // ValueTree's == asks whether both refer to the same underlying node, not whether their
    // contents match; a copy of the current song gets no metronome button.
    if (songTree.isValid() && editBufferSong.valueTree == song.valueTree)
    {
        metronomeProperties.wrap (runtimeTree);
        metronomeProperties.onMetronomeMode = [this] (e_metronome_mode mode)
        {
            // Without notification, onClick does not run: mode 2 also lights the button, and an
            // echoed click would overwrite it with 1.
            poster.runOrPost (
                [this, mode]
                { metronomeButton.setToggleState (showsMetronomeOn ((int) mode), juce::dontSendNotification); });
        };
        if (metronomeProperties.isBound())
            metronomeProperties.valueTree.addListener (&metronomeProperties);

        // JUCE flips the toggle before it calls onClick, so the handler below reads the new state
        // and writes 1 for on, 0 for off.
        metronomeButton.setClickingTogglesState (true);
        metronomeButton.onClick = [this]
        {
            metronomeProperties.setValue (metronomeButton.getToggleState() ? 1 : 0,
                                          LumoDeviceProperties::MetronomeModePropertyId, false);
        };
        addAndMakeVisible (metronomeButton);
        // The listener reports later changes only, so the present mode is shown by hand; a missing
        // property counts as 0, off.
        metronomeButton.setToggleState (showsMetronomeOn ((int) metronomeProperties.valueTree.getProperty (
                                            LumoDeviceProperties::MetronomeModePropertyId, 0)),
                                        juce::dontSendNotification);
    }

    tempoEditor.onReturnKey = [this] { commit(); };
    tempoEditor.onFocusLost = [this] { commit(); };
    tempoEditor.setFont (BrenvikLookAndFeel::getLightFont().withHeight (60.0f));

    const std::pair<PlusMinusButton*, int> steps[] = {
        { &plusButton, 1 }, { &minusButton, -1 }, { &plusTenButton, 10 }, { &minusTenButton, -10 }
    };
    for (const auto& [button, amount] : steps)
    {
        // A structured binding cannot be captured by a lambda in C++17, hence the plain copy.
        const int by = amount;
        button->onClick = [this, by] { step (by); };
        addAndMakeVisible (*button);
    }
    plusTenButton.setEdgeIndent (7);

    titleLabel.setText ("Edit Tempo", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setBorderSize ({});
    addAndMakeVisible (titleLabel);

    const float tempo = (float) song.valueTree.getProperty (SongEntry::tempoId, 120.0);
    char shown[32];
    // "%g" shows 120 as "120" but keeps a fraction, as in "120.5". If the user leaves the field
    // untouched, commit() then writes 120.5 back and not 120.
    std::snprintf (shown, sizeof (shown), "%g", (double) tempo);
    UiHelpers::setupTextEditor (*this, tempoEditor, shown, {}, juce::Justification::centred);

    bpmLabel.setText ("BPM", juce::dontSendNotification);
    bpmLabel.setJustificationType (juce::Justification::centred);
    bpmLabel.setBorderSize ({});
    bpmLabel.setLookAndFeel (&bpmLabelLookAndFeel);
    bpmLabel.setColour (juce::Label::textColourId, juce::Colour (0x78ffffff));
    addAndMakeVisible (bpmLabel);
}

TempoDialogContent::~TempoDialogContent()
{
    song.valueTree.removeListener (this);
    if (metronomeProperties.isBound())
        metronomeProperties.valueTree.removeListener (&metronomeProperties);
    bpmLabel.setLookAndFeel (nullptr);
}

void TempoDialogContent::commit()
{
    // An equal value raises no callback, so a Return followed by the loss of focus does not
    // refresh twice for a whole number.
    song.valueTree.setProperty (SongEntry::tempoId, (double) tempoEditor.getAndValidateTempo(), nullptr);
}

void TempoDialogContent::step (int amount)
{
    // Steps from the whole part of the text, not from the stored tempo: "96.5" plus 1 gives 97.
    // The sum is written unbounded; refreshTempo() brings it back into range.
    const float tempo = (float) (int) BrenvikTempoEditor::readTempo (tempoEditor.getText()) + (float) amount;
    song.valueTree.setProperty (SongEntry::tempoId, (double) tempo, nullptr);
}

void TempoDialogContent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A ValueTree listener also hears changes in child trees, so the tree is compared as well as
    // the property.
    if (tree != song.valueTree || property != SongEntry::tempoId)
        return;
    poster.runOrPost ([this] { refreshTempo(); });
}

void TempoDialogContent::refreshTempo()
{
    const float tempo =
        juce::jlimit (lowestTempo, highestTempo, (float) song.valueTree.getProperty (SongEntry::tempoId, 120.0));
    tempoEditor.setText (juce::String ((int) tempo), true);
    // Writes the bounded value back. A step of 10 from 205 stores 215; this makes it 208, which
    // raises the callback once more, and that pass writes an equal value and so ends the round.
    song.valueTree.setProperty (SongEntry::tempoId, (double) tempo, nullptr);
}

juce::Rectangle<float> TempoDialogContent::getOpaqueBounds() const
{
    auto area = getLocalBounds().toFloat();
    // The sheet is the lowest 258 pixels, or the full height of a lower component.
    return area.removeFromBottom (juce::jmin (258.0f, area.getHeight()));
}

void TempoDialogContent::resizedDerived()
{
    const auto sheet = getOpaqueBounds();
    auto panel = sheet;
    // Cuts the next strip off the top of the panel. A sheet too low for the rows yields shorter
    // and finally empty strips, so the order of the calls below sets the layout: title at 16..38,
    // editor at 76..141, unit at 141..152.
    auto take = [&panel] (float amount) { return panel.removeFromTop (juce::jmin (amount, panel.getHeight())); };
    auto place = [] (juce::Component& c, juce::Rectangle<float> r)
    { c.setBounds (roundToIntBounds (r.getX(), r.getY(), r.getWidth(), r.getHeight())); };
    auto centredIn = [] (juce::Rectangle<float> row, float w, float h)
    { return juce::Rectangle<float> (w, juce::jmin (h, row.getHeight())).withCentre (row.getCentre()); };

    take (16.0f);
    const auto titleRow = take (22.0f);
    place (titleLabel, centredIn (titleRow, 155.0f, 22.0f));
    place (metronomeButton, { sheet.getRight() - 15.0f - 42.0f, titleRow.getCentreY() - 21.0f, 42.0f, 42.0f });
    take (38.0f);
    const auto editorRow = take (65.0f);
    place (tempoEditor, centredIn (editorRow, 155.0f, 65.0f));

    // The inset never exceeds half the width, so the band cannot turn negative. With a sheet 400
    // wide it spans 19..381: the minus buttons take 19..63 and 68..112, the plus buttons 288..332
    // and 337..381.
    auto band = editorRow.reduced (juce::jmin (19.0f, editorRow.getWidth() / 2.0f), 0.0f);
    const float y = editorRow.getCentreY() - 22.0f;
    place (minusTenButton, { band.getX(), y, 44.0f, 44.0f });
    place (minusButton, { band.getX() + 49.0f, y, 44.0f, 44.0f });
    place (plusTenButton, { band.getRight() - 44.0f, y, 44.0f, 44.0f });
    place (plusButton, { band.getRight() - 93.0f, y, 44.0f, 44.0f });
    place (bpmLabel, centredIn (take (11.0f), 155.0f, 11.0f));
}
