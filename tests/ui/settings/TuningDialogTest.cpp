/*
 * Checks that the key sheet shows its song's key and scale, follows changes to them, and retunes
 * both the song and the edit buffer's preset when a note or scale is clicked. The fixture writes
 * the key and scale into the song and then opens the sheet on it. Clicks go through the message
 * queue, so the helper that makes them also drains it. Results are read back from the song's and
 * the preset's tuning trees and from the lit buttons.
 */
#include "support/PartDialogsTestSupport.h"

#include "content/library/PresetEntry.h"
#include "content/library/SongLibraryInterface.h"
#include "support/DeviceContentTrees.h"
#include "ui/library/SongEntryContext.h"
#include "ui/settings/TuningDialogContent.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using T = TuningEntry;

/** The key sheet over a library song, with a Bass preset in the edit buffer. */
struct KeySheet
{
    KeySheet (const juce::String& key, const juce::String& scaleName)
    {
        // The song's tuning is written before the content is built, since the sheet takes its
        // first selection from it.
        tuningTree().setProperty (T::KeyPropertyId, key, nullptr);
        tuningTree().setProperty (T::NamePropertyId, scaleName, nullptr);
        // The preset must sit under the runtime tree to be among those the sheet retunes; the song
        // stays outside, which makes it a library song.
        device.runtime.appendChild (bassPreset.valueTree, nullptr);
        auto view = SongEntryContext::getKvpWithSongEntryContext ("Edit Key", {}, song.valueTree,
                                                                  NavigateOutProperty::goBackOnce);
        content = std::make_unique<TuningDialogContent> ([] {}, view, juce::ValueTree ("PavonaType"), device.runtime);
        content->setBounds (0, 0, 975, 665);
    }

    // The returned tree is a handle on the song's own data, so setting a property on it changes
    // the song.
    juce::ValueTree tuningTree() const { return song.valueTree.getChildWithName (T::TuningId); }
    juce::String key() const { return tuningTree()[T::KeyPropertyId].toString(); }
    juce::String presetNotes() const
    {
        return bassPreset.valueTree.getChildWithName (T::TuningId)[T::TuningPropertyId].toString();
    }

    juce::TextButton& note (const juce::String& name)
    {
        for (auto& b : content->noteMenu.list.noteButtons)
            if (b->getButtonText() == name)
                return *b;
        // A misspelt name ends the test here. Names must match the button texts, which use flats
        // such as "Db" and not "C#".
        throw std::runtime_error ("no such note");
    }

    // Joins the names of all lit notes, so a comparison with "D" also fails if a second note is
    // lit by mistake. Nothing lit gives an empty text.
    juce::String noteOn() const
    {
        juce::StringArray on;
        for (auto& b : content->noteMenu.list.noteButtons)
            if (b->getToggleState())
                on.add (b->getButtonText());
        return on.joinIntoString (",");
    }

    void click (juce::Button& b)
    {
        // JUCE delivers a triggered click later, as a message; without the drain the checks would
        // run before the click.
        b.triggerClick();
        drainMessages();
    }

    DeviceContentTrees::Device device { true };
    SongEntry song;
    PresetEntry bassPreset { LumoMode::Bass };
    // Declared last, so the sheet is destroyed before the song, preset and trees it was opened on.
    std::unique_ptr<TuningDialogContent> content;
};

TEST (TuningDialog, OpensOnTheSongsKeyAndScale)
{
    struct Case
    {
        const char* key;
        const char* scale;
        const char* noteOn;
        bool majorOn;
    };
    // "C#" lights the button of the same pitch, "Db"; an empty key counts as C; "H" is no known
    // note and lights nothing. "Major Pentatonic" selects the major button, while the three minor
    // names share the minor one.
    const Case cases[] = { { "Db", "Major", "Db", true },
                           { "C#", "Major Pentatonic", "Db", true },
                           { "", "Natural Minor", "C", false },
                           { "A", "Harmonic Minor", "A", false },
                           { "H", "Minor", "", false } };
    for (const auto& c : cases)
    {
        KeySheet sheet (c.key, c.scale);
        EXPECT_EQ (sheet.noteOn(), c.noteOn) << c.key;
        EXPECT_EQ (sheet.content->scaleButtons.majorButton.getToggleState(), c.majorOn) << c.scale;
        // The minor button must be the opposite of the major one, so exactly one of the two is on.
        EXPECT_NE (sheet.content->scaleButtons.minorButton.getToggleState(), c.majorOn) << c.scale;
    }
}

TEST (TuningDialog, ScaleAndNoteClicksRetuneTheSongAndTheEditBufferPresets)
{
    KeySheet sheet ("D", "Major");

    // What the song library's retune gives for this song, minor, "D" and the edit buffer's presets.
    SongEntry expectedSong;
    // Deep copies, made before the first click. Plain assignment would share the data, and the
    // expected values would then change along with the sheet's own.
    expectedSong.valueTree.copyPropertiesAndChildrenFrom (sheet.song.valueTree, nullptr);
    PresetEntry expectedPreset (LumoMode::Bass);
    expectedPreset.valueTree.copyPropertiesAndChildrenFrom (sheet.bassPreset.valueTree, nullptr);
    SongLibraryInterface::updateSongTuning (expectedSong, 1, "D",
                                            sheet.device.runtime.getChildWithName (TuningLibrary::TuningLibraryId),
                                            { expectedPreset.valueTree });
    const auto majorNotes = sheet.presetNotes();

    sheet.click (sheet.content->scaleButtons.minorButton);
    EXPECT_EQ (sheet.key(), "D");
    EXPECT_EQ (sheet.tuningTree()[T::NamePropertyId].toString(), "Natural Minor");
    EXPECT_EQ (sheet.presetNotes(),
               expectedPreset.valueTree.getChildWithName (T::TuningId)[T::TuningPropertyId].toString());
    // Without this check the comparison above could also pass if neither retune had changed the
    // notes.
    EXPECT_NE (sheet.presetNotes(), majorNotes);

    // A note click changes the key and keeps the scale; the scale click further down does the
    // reverse.
    sheet.click (sheet.note ("E"));
    EXPECT_EQ (sheet.key(), "E");
    EXPECT_EQ (sheet.content->noteMenu.list.getSelectedNote(), "E");
    EXPECT_EQ (sheet.tuningTree()[T::NamePropertyId].toString(), "Natural Minor");

    sheet.click (sheet.content->scaleButtons.majorButton);
    EXPECT_EQ (sheet.key(), "E");
    EXPECT_EQ (sheet.tuningTree()[T::NamePropertyId].toString(), "Major");

    // The selected note again: nothing is retuned.
    sheet.tuningTree().setProperty (T::NamePropertyId, "Marker", nullptr);
    // A retune would write the scale's name over the marker, so its survival shows that the click
    // did nothing.
    sheet.click (sheet.note ("E"));
    EXPECT_EQ (sheet.tuningTree()[T::NamePropertyId].toString(), "Marker");
}

TEST (TuningDialog, FollowsKeyAndScaleWrittenByAWorker)
{
    KeySheet sheet ("C", "Major");
    std::thread instrument (
        [&]
        {
            // Key and scale arrive as two separate writes from another thread, and the sheet must
            // end up showing both.
            sheet.tuningTree().setProperty (T::KeyPropertyId, "Gb", nullptr);
            sheet.tuningTree().setProperty (T::NamePropertyId, "Natural Minor", nullptr);
        });
    instrument.join();
    drainMessages();
    EXPECT_EQ (sheet.noteOn(), "Gb");
    EXPECT_EQ (sheet.content->noteMenu.list.getSelectedNote(), "Gb");
    EXPECT_TRUE (sheet.content->scaleButtons.minorButton.getToggleState());

    // An unknown key written while the sheet is open keeps the last good note lit, unlike a sheet
    // that opens on one, where no note is lit.
    sheet.tuningTree().setProperty (T::KeyPropertyId, "nonsense", nullptr);
    drainMessages();
    EXPECT_EQ (sheet.noteOn(), "Gb");
    EXPECT_EQ (sheet.content->noteMenu.list.getSelectedNote(), "Gb");
}
} // namespace
