/*
 * Builds one radio button per note name and ties the row to the song's key. A click asks the song
 * library to retune the song; the recorded selection changes only in selectCurrentKey, which runs
 * at construction and whenever the tuning reports a key.
 */
#include "ui/settings/ButtonMenuList.h"

#include "content/editbuffer/SongEditBufferManager.h"
#include "content/library/SongLibraryInterface.h"
#include "content/records/MusicalNotes.h"
#include "ui/framework/UiHelpers.h"

namespace
{
// Brings a key to the spelling of the notes table, so that it can be compared with button texts; a
// note outside the table gives an empty string.
juce::String noteNameFor (const juce::String& text)
{
    const int index = MusicalNotes::getNote (text);
    const auto& notes = MusicalNotes::getNotes();
    return index >= 0 && index < notes.size() ? notes[index] : juce::String();
}
} // namespace

ButtonMenuList::ButtonMenuList (const juce::ValueTree& songTree, const juce::ValueTree& runtimeTree,
                                const juce::Array<juce::String>& noteNames, std::function<bool()> majorSelected)
    : runtimeDeviceTree (runtimeTree), isMajorSelected (std::move (majorSelected))
{
    if (songTree.isValid())
        song.wrap (songTree);
    // Takes its tree from song, so song has to be wrapped first.
    tuning.wrap (song.valueTree);
    auto select = [this] { poster.runOrPost ([this] { selectCurrentKey(); }); };
    tuning.onKey = [select] (const juce::String&) { select(); };
    if (tuning.isBound())
        tuning.valueTree.addListener (&tuning);
    tuningLibrary.wrap (runtimeTree);

    constexpr int noteRadioGroup = 1614481672;
    for (const auto& name : noteNames)
    {
        auto button = std::make_unique<juce::TextButton> (name);
        UiHelpers::setupRadioButton (
            *this, *button, noteRadioGroup, name, buttonLookAndFeel, [this, name] { noteClicked (name); },
            ! noteButtons.empty());
        noteButtons.push_back (std::move (button));
    }
    // Comes last because selectCurrentKey searches the finished buttons.
    select();
}

ButtonMenuList::~ButtonMenuList()
{
    if (tuning.isBound())
        tuning.valueTree.removeListener (&tuning);
    // The look is destroyed before the buttons, which are declared earlier.
    for (auto& b : noteButtons)
        b->setLookAndFeel (nullptr);
}

void ButtonMenuList::selectCurrentKey()
{
    const auto name = noteNameFor (tuning.getKey());
    for (auto& b : noteButtons)
        if (b->getButtonText() == name)
        {
            selectedNote = name;
            b->setToggleState (true, juce::dontSendNotification);
            return;
        }
}

void ButtonMenuList::noteClicked (const juce::String& note)
{
    poster.runOrPost (
        [this, note]
        {
            // Compared when the posted call runs, so it sees the selection of that moment; a click
            // on the selected note does not retune.
            if (note == selectedNote)
                return;
            // The scale is 0 for major and 1 otherwise.
            const juce::int8 scale = isMajorSelected() ? 0 : 1;
            SongLibraryInterface::updateSongTuning (song, scale, noteNameFor (note), tuningLibrary.valueTree,
                                                    SongEditBufferManager::getEditBufferPresetVTs (runtimeDeviceTree));
        });
}

void ButtonMenuList::resized()
{
    const int total = buttonWidth * (int) noteButtons.size();
    // Centres the row: 12 buttons take 744 pixels, so a width of 800 starts them at x = 28.
    int x = (getWidth() - total) / 2;
    for (auto& b : noteButtons)
    {
        b->setBounds (x, 0, buttonWidth, getHeight());
        x += buttonWidth;
    }
}
