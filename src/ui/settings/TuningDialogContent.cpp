/*
 * Combines a note menu and a scale pair into one key choice. Each side needs the other's state:
 * the menu gets a function that reads the major button, and a scale click looks up the lit note.
 * The click hands both to SongLibraryInterface, and a change of the tuning's name comes back
 * through onName to light the scale button.
 */
#include "ui/settings/TuningDialogContent.h"

#include "content/editbuffer/SongEditBufferManager.h"
#include "content/library/SongLibraryInterface.h"
#include "content/records/MusicalNotes.h"
#include "ui/library/SongEntryContext.h"

// The function given to noteMenu reads scaleButtons, which is declared later and so not yet built
// at that point; it may be called only once construction is past both.
TuningDialogContent::TuningDialogContent (VoidFunction closeFunction, const juce::ValueTree& viewTree,
                                          const juce::ValueTree& persistentTree, const juce::ValueTree& runtimeTree)
    : BrenvikDialogContent (std::move (closeFunction), viewTree, persistentTree, runtimeTree),
      noteMenu (SongEntryContext::getSongTree (viewTree), runtimeTree, MusicalNotes::getNotes(),
                [this] { return scaleButtons.majorButton.getToggleState(); })
{
    // Without a song the records stay on a detached song: choices retune nothing of the library.
    const auto songTree = SongEntryContext::getSongTree (viewTree);
    if (songTree.isValid())
        song.wrap (songTree);
    // Must follow the wrap of the song, since it takes whichever tree the song holds by then.
    tuning.wrap (song.valueTree);
    tuning.onName = [this] (const juce::String&) { poster.runOrPost ([this] { showScale(); }); };
    if (tuning.isBound())
        tuning.valueTree.addListener (&tuning);
    tuningLibrary.wrap (runtimeTree);

    titleLabel.setText ("Edit Key", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setBorderSize ({});
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (noteMenu);
    addAndMakeVisible (scaleButtons);

    showScale();
    scaleButtons.majorButton.onClick = [this] { scaleClicked (0); };
    scaleButtons.minorButton.onClick = [this] { scaleClicked (1); };
}

TuningDialogContent::~TuningDialogContent()
{
    if (tuning.isBound())
        tuning.valueTree.removeListener (&tuning);
}

void TuningDialogContent::showScale()
{
    // Index 0 lights Major, any other index Minor.
    auto& on = tuning.getScaleIndex() != 0 ? scaleButtons.minorButton : scaleButtons.majorButton;
    on.setToggleState (true, juce::dontSendNotification);
}

void TuningDialogContent::scaleClicked (juce::int8 scale)
{
    juce::String selected;
    for (auto& b : noteMenu.list.noteButtons)
        if (b->getToggleState())
        {
            selected = b->getButtonText();
            break;
        }
    // Goes from the button's text to an index and back to a name, so the name passed on is spelled
    // as in getNotes(). An index outside the list leaves it empty.
    const int index = MusicalNotes::getNote (selected);
    const auto& notes = MusicalNotes::getNotes();
    const auto name = index >= 0 && index < notes.size() ? notes[index] : juce::String();
    SongLibraryInterface::updateSongTuning (song, scale, name, tuningLibrary.valueTree,
                                            SongEditBufferManager::getEditBufferPresetVTs (runtimeDeviceTree));
}

juce::Rectangle<float> TuningDialogContent::getOpaqueBounds() const
{
    auto area = getLocalBounds().toFloat();
    return area.removeFromBottom (juce::jmin (235.0f, area.getHeight()));
}

void TuningDialogContent::resizedDerived()
{
    auto panel = getOpaqueBounds();
    // Strips come off the top in call order, cut to what is left: title at 16..38, notes at
    // 68..118, scale buttons at 130..180 of the 235.
    auto take = [&panel] (float amount) { return panel.removeFromTop (juce::jmin (amount, panel.getHeight())); };
    auto place = [] (juce::Component& c, juce::Rectangle<float> r)
    { c.setBounds (roundToIntBounds (r.getX(), r.getY(), r.getWidth(), r.getHeight())); };
    take (16.0f);
    place (titleLabel, take (22.0f));
    take (30.0f);
    place (noteMenu, take (50.0f));
    take (12.0f);
    place (scaleButtons, take (50.0f).reduced (juce::jmin (20.0f, panel.getWidth() / 2.0f), 0.0f));
}
