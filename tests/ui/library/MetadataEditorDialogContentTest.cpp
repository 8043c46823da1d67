/*
 * Follows an edit from the typed text to the saved file, the index and the library, and checks
 * what remains when a step fails. Typed text goes from the field into a copy of the item when the
 * field's timer runs, and Save carries that copy on to the other three. The tests call timers by
 * hand instead of waiting for them and let the controller settle after each navigation. Before an
 * action that must change nothing, they take copies of the index and often of the file's bytes or
 * the library too.
 */
#include "MetadataTestSupport.h"
#include "foundation/Pathfinder.h"
#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>

using namespace MetadataTestSupport;

namespace
{
/** Types into a field as the user does and lets its timer write the text. */
void type (MetadataEditorDialogContent& editor, const juce::Identifier& property, const juce::String& text)
{
    // Null when the editor has no field for the property. The assertion below then leaves only
    // this helper, not the test that called it.
    auto* field = editor.getField (property);
    ASSERT_NE (field, nullptr);
    field->setText (text, true);
    // Calling the timer directly moves the text into the copy now, with no wait.
    field->timerCallback();
}
} // namespace

TEST (MetadataEditorDialogContent, SaveWritesTheFileTheIndexCrcAndTheLibraryInOrder)
{
    Fixture f;
    const auto preset = f.addPreset ("Mellow");
    // A second preset to sort against: "Mellow" comes after "Deep", "Alpha" comes before it.
    f.addPreset ("Deep");
    const auto file = f.common.getChildFile ("Presets/Bass/Mellow.nuvrapreset");
    // Renaming leaves the uuid alone, so it finds the item in the library and in the index after
    // the save.
    const juce::Uuid uuid (preset.getProperty (MediaEntry::uuidId).toString());
    f.prepare();

    auto* editor = f.open<Editor> (preset);
    ASSERT_NE (editor, nullptr);
    type (*editor, MediaEntry::nameId, "Alpha");
    // Tags are split at spaces, given a hash where it is missing and kept once each, in order of
    // first use: "warm  #dark warm" becomes "#warm #dark".
    type (*editor, MediaEntry::tagListId, "warm  #dark warm");
    EXPECT_EQ (preset.getProperty (MediaEntry::nameId).toString(), "Mellow"); // the library waits for Save
    EXPECT_TRUE (editor->isDirty());
    LibraryTestSupport::click (editor->saveButton);
    f.settle();

    // A successful save closes the editor and shows the screen it was opened from.
    EXPECT_EQ (DialogTestSupport::topName (f.controller), "A");
    // Looked up again by uuid instead of using the tree from before the save, so the checks see
    // what the library holds now.
    const auto saved = f.presets.getPreset (uuid);
    EXPECT_EQ (saved.getProperty (MediaEntry::nameId).toString(), "Alpha");
    EXPECT_EQ (saved.getProperty (MediaEntry::tagListId).toString(), "#warm #dark");
    EXPECT_EQ (saved.getParent().getChild (0), saved); // sorted before "Deep"

    // The file holds what the library writes for that tree, and the index its CRC.
    const auto expectedFile = f.home.getFolder().getChildFile ("expected.nuvrapreset");
    // Written from a copy, so that producing the expected file can't touch the library's tree.
    MediaEntry (saved.createCopy()).saveToDisk (expectedFile);
    EXPECT_EQ (bytesOf (file), bytesOf (expectedFile));
    // Two equal files could both lack the edit, so the new name is looked for as well. The file
    // keeps its old name; only the name inside it changes.
    EXPECT_TRUE (bytesOf (file).toString().contains ("name=\"Alpha\""));
    const auto location = f.presetLocations.getEntry (uuid).getChild (0);
    EXPECT_EQ ((int) location.getProperty (MediaLocations::crcId), (int) crcOf (file));
    // The existing location was updated and no second one added.
    EXPECT_EQ (f.presetLocations.getEntry (uuid).getNumChildren(), 1);
}

TEST (MetadataEditorDialogContent, SaveTakesTextTypedJustBeforeTheClickAndWritesInTheUsersOwnFolder)
{
    const struct
    {
        bool usersFolder;   // the preset's file is in the user's content folder, not the shared one
        bool fieldTimerRan; // the field has written its text into the copy before the click
        bool linked;        // the index names a link in the user's folder to the file in the shared one
    } cases[] = { { false, false, false }, { true, true, false }, { false, true, true } };
    for (const auto& c : cases)
    {
        const bool usersFolder = c.usersFolder;
        // A new fixture for each case, since each moves or links files and changes the index.
        Fixture f;
        auto preset = f.addPreset ("Mellow");
        const juce::Uuid uuid (preset.getProperty (MediaEntry::uuidId).toString());
        auto file = f.common.getChildFile ("Presets/Bass/Mellow.nuvrapreset");
        // Moves the file to the user's folder and then points the index and the preset's url at
        // it. All three must agree, or the editor would be opened on a path that no longer exists.
        if (usersFolder)
        {
            const auto own = Pathfinder (Pathfinder::userDocuments, "Common")
                                 .getFolder()
                                 .getChildFile ("Presets/Bass/Mellow.nuvrapreset");
            ASSERT_TRUE (own.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.moveFileTo (own));
            f.presetLocations.removeLocation (uuid, juce::URL (file));
            f.presetLocations.addOrUpdateEntry (uuid, juce::URL (own), crcOf (own));
            preset.setProperty (MediaEntry::urlId, juce::URL (own).toString (false), nullptr);
            // The checks at the end read through this variable, so it has to follow the move.
            file = own;
        }
        if (c.linked)
        {
            const auto link = Pathfinder (Pathfinder::userDocuments, "Common")
                                  .getFolder()
                                  .getChildFile ("Presets/Bass/Linked.nuvrapreset");
            ASSERT_TRUE (link.getParentDirectory().createDirectory());
            // Here the variable file keeps naming the real file in the shared folder, while the
            // index and the url name the link. The checks below therefore require the save to
            // write through the link.
            ASSERT_TRUE (file.createSymbolicLink (link, true));
            f.presetLocations.removeLocation (uuid, juce::URL (file));
            f.presetLocations.addOrUpdateEntry (uuid, juce::URL (link), crcOf (link));
            preset.setProperty (MediaEntry::urlId, juce::URL (link).toString (false), nullptr);
        }
        f.prepare();
        auto* editor = f.open<Editor> (preset);
        ASSERT_NE (editor, nullptr);
        auto* field = editor->getField (MediaEntry::nameId);
        field->setText ("Quick", true);
        // When this is skipped, the text exists only in the field at the moment of the click, and
        // Save has to fetch it from there.
        if (c.fieldTimerRan)
            field->timerCallback();
        LibraryTestSupport::click (editor->saveButton);
        f.settle();

        EXPECT_EQ (DialogTestSupport::topName (f.controller), "A") << usersFolder;
        EXPECT_TRUE (bytesOf (file).toString().contains ("name=\"Quick\"")) << usersFolder;
        EXPECT_EQ (f.presets.getPreset (uuid).getProperty (MediaEntry::nameId).toString(), "Quick") << usersFolder;
        // The CRC is taken from the bytes now on disk, so an index written from the old contents
        // would not match.
        EXPECT_EQ ((int) f.presetLocations.getEntry (uuid).getChild (0).getProperty (MediaLocations::crcId),
                   (int) crcOf (file))
            << usersFolder;
    }
}

TEST (MetadataEditorDialogContent, ClosingWithoutSaveOrSavingWithoutEditsChangesNothing)
{
    Fixture f;
    const auto song = f.addSong ("Late Train");
    const auto file = f.common.getChildFile ("Songs/Late Train.nuvrasong");
    // Deep copies, as a second handle to the same tree would change along with it and prove
    // nothing.
    const auto libraryBefore = f.device.songs.valueTree.createCopy();
    const auto indexBefore = f.songLocations.valueTree.createCopy();
    const auto bytesBefore = bytesOf (file);
    f.prepare();

    {
        auto* editor = f.open<Editor> (song);
        ASSERT_NE (editor, nullptr);
        type (*editor, MediaEntry::nameId, "Renamed");
        type (*editor, MediaEntry::artistId, "Someone");
        // The title follows the typed name at once, before any save.
        EXPECT_EQ (editor->titleLabel.getText(), "Edit Renamed");
        // Shares the node with the editor and keeps it alive, so it can still be read once the
        // editor has closed.
        const auto copy = editor->getItemTree();
        LibraryTestSupport::click (editor->getCloseButton());
        f.settle();
        EXPECT_EQ (copy.getProperty (MediaEntry::nameId).toString(), "Late Train"); // restored
    }
    {
        auto* editor = f.open<Editor> (song);
        ASSERT_NE (editor, nullptr);
        // An old time set after opening. Writing the file would renew it even with identical
        // bytes, which comparing contents couldn't show. Months count from 0, so this is the first
        // of January.
        file.setLastModificationTime (juce::Time (2001, 0, 1, 0, 0));
        LibraryTestSupport::click (editor->saveButton); // nothing typed
        f.settle();
        EXPECT_EQ (file.getLastModificationTime(), juce::Time (2001, 0, 1, 0, 0));
    }
    EXPECT_EQ (DialogTestSupport::topName (f.controller), "A");
    // Checked after both rounds, the closed edit and the empty save.
    EXPECT_TRUE (f.device.songs.valueTree.isEquivalentTo (libraryBefore));
    EXPECT_TRUE (f.songLocations.valueTree.isEquivalentTo (indexBefore));
    EXPECT_EQ (bytesOf (file), bytesBefore);
}

TEST (MetadataEditorDialogContent, AFailedSaveShowsAnErrorAndKeepsTheEditorOpenAndDirty)
{
    struct Case
    {
        // Each target is a function because it prepares files inside the fixture of its own case
        // and then returns the path to save to.
        const char* what;
        std::function<juce::File (Fixture&)> target;
    };
    const Case cases[] = {
        { "a folder that cannot be made (a file in its place)",
          [] (Fixture& f)
          {
              // A plain file where the folder would have to be, so the folder can't be created.
              f.common.getChildFile ("Presets/Blocked").replaceWithText ("not a folder");
              return f.common.getChildFile ("Presets/Blocked/Mellow.nuvrapreset");
          } },
        { "a folder as the target", [] (Fixture& f) { return f.common.getChildFile ("Presets/Bass"); } },
        { "outside the content folder",
          [] (Fixture& f) { return f.home.getFolder().getChildFile ("Elsewhere/Mellow.nuvrapreset"); } },
        { "a link in the content folder to a file outside",
          [] (Fixture& f)
          {
              const auto outside = f.home.getFolder().getChildFile ("Elsewhere");
              outside.createDirectory();
              const auto link = f.common.getChildFile ("Presets/Bass/Linked.nuvrapreset");
              // The link's own path lies inside the content folder, but it leads to a path
              // outside. The check has to look at where a link ends, not at how the path is
              // spelled.
              outside.getChildFile ("Mellow.nuvrapreset").createSymbolicLink (link, true);
              return link;
          } },
        { "a link in the content folder to a folder outside",
          [] (Fixture& f)
          {
              const auto outside = f.home.getFolder().getChildFile ("Elsewhere");
              outside.createDirectory();
              // Here a parent folder is the link and the last part of the path is ordinary, so the
              // parents have to be resolved too.
              outside.createSymbolicLink (f.common.getChildFile ("Presets/Away"), true);
              return f.common.getChildFile ("Presets/Away/Mellow.nuvrapreset");
          } },
    };
    for (const auto& c : cases)
    {
        Fixture f;
        const auto preset = f.addPreset ("Mellow");
        const juce::Uuid uuid (preset.getProperty (MediaEntry::uuidId).toString());
        // Runs before the index is changed, so the obstacles are in place when the editor opens.
        const auto target = c.target (f);
        f.presetLocations.removeLocation (uuid, juce::URL (f.common.getChildFile ("Presets/Bass/Mellow.nuvrapreset")));
        // Replaces the good location by the target. CRC 7 has no relation to any contents; it only
        // has to be still there after the failed save.
        f.presetLocations.addOrUpdateEntry (uuid, juce::URL (target), 7);
        // The sheet needs the item local to offer editing; the save then meets the target.
        f.prepare();
        auto* editor = f.open<Editor> (preset);
        ASSERT_NE (editor, nullptr) << c.what;
        type (*editor, MediaEntry::nameId, "Alpha");
        // Taken after the location was replaced, so it compares only what the save itself does.
        const auto indexBefore = f.presetLocations.valueTree.createCopy();
        editor->save();
        f.settle();

        EXPECT_EQ (DialogTestSupport::topName (f.controller), MessageDialog::BrenvikViewName) << c.what;
        // The message lies on top of the editor, which is still in the stack, so the typed text
        // isn't lost.
        EXPECT_EQ (DialogTestSupport::stackNames (f.controller).joinIntoString (","),
                   "Slider,A,27MetadataEditorDialogContent,MessageDialog")
            << c.what;
        EXPECT_TRUE (editor->isDirty()) << c.what;
        EXPECT_FALSE (editor->isClosed()) << c.what;
        EXPECT_EQ (preset.getProperty (MediaEntry::nameId).toString(), "Mellow") << c.what;
        // Still the same node, so the library didn't swap in the edited copy.
        EXPECT_EQ (f.presets.getPreset (uuid), preset) << c.what;
        EXPECT_TRUE (f.presetLocations.valueTree.isEquivalentTo (indexBefore)) << c.what;
        // Follows links, so a file written through one to the outside would be noticed. A folder
        // as the target isn't a file either and gives false as well.
        EXPECT_FALSE (target.existsAsFile()) << c.what;
    }
}

TEST (MetadataEditorDialogContent, SaveRightAfterEmptyingTheTitleOrArtistWritesNothing)
{
    // Title and artist are both required, and each is emptied on its own while the other keeps its
    // value.
    for (const auto* property : { &MediaEntry::nameId, &MediaEntry::artistId })
    {
        SCOPED_TRACE (property->toString());
        Fixture f;
        const auto preset = f.addPreset ("Mellow");
        const auto file = f.common.getChildFile ("Presets/Bass/Mellow.nuvrapreset");
        const auto bytesBefore = bytesOf (file);
        const auto indexBefore = f.presetLocations.valueTree.createCopy();
        f.prepare();
        auto* editor = f.open<Editor> (preset);
        ASSERT_NE (editor, nullptr);
        // The button has to be enabled at first, or the click below would do nothing and the test
        // would pass without reaching the save.
        ASSERT_TRUE (editor->saveButton.isEnabled());

        // Emptied and clicked before the button's timer runs.
        editor->getField (*property)->setText ("", true);
        // The button still shows the state from before the text was emptied, so the save must
        // check the fields itself and not rely on the button.
        LibraryTestSupport::click (editor->saveButton);
        f.settle();

        EXPECT_EQ (bytesOf (file), bytesBefore);
        EXPECT_TRUE (f.presetLocations.valueTree.isEquivalentTo (indexBefore));
        const juce::Uuid uuid (preset.getProperty (MediaEntry::uuidId).toString());
        // The library keeps its earlier text for the emptied property.
        EXPECT_TRUE (f.presets.getPreset (uuid).getProperty (*property).toString().isNotEmpty());
        EXPECT_FALSE (editor->isClosed());
        // By now the button has caught up with the empty field.
        EXPECT_FALSE (editor->saveButton.isEnabled());
    }
}

TEST (MetadataEditorDialogContent, ASavedFileThatCannotBeReadBackKeepsItsIndexCrcAndShowsAnError)
{
    Fixture f;
    const auto preset = f.addPreset ("Mellow");
    const juce::Uuid uuid (preset.getProperty (MediaEntry::uuidId).toString());
    f.prepare();
    auto* editor = f.open<Editor> (preset);
    ASSERT_NE (editor, nullptr);
    // Replaces the step that reads the written file back, so the failure comes after writing and
    // before there are bytes to take a CRC from.
    editor->readSavedFile = [] (const juce::File&, juce::MemoryBlock&) { return false; };
    type (*editor, MediaEntry::nameId, "Alpha");
    const auto indexBefore = f.presetLocations.valueTree.createCopy();
    editor->save();
    f.settle();

    // Index and library both stay as they were, and the editor stays open and dirty, so the user
    // can save again.
    EXPECT_TRUE (f.presetLocations.valueTree.isEquivalentTo (indexBefore));
    EXPECT_EQ (DialogTestSupport::topName (f.controller), MessageDialog::BrenvikViewName);
    EXPECT_FALSE (editor->isClosed());
    EXPECT_TRUE (editor->isDirty());
    EXPECT_EQ (f.presets.getPreset (uuid).getProperty (MediaEntry::nameId).toString(), "Mellow");
}

TEST (MetadataEditorDialogContent, NamesAreLimitedTo62BytesAndSaveNeedsANameAndAnArtist)
{
    Fixture f;
    const auto preset = f.addPreset ("Mellow");
    f.prepare();
    auto* editor = f.open<Editor> (preset);
    ASSERT_NE (editor, nullptr);

    struct Case
    {
        juce::Identifier property;
        juce::String typed;
        bool accepted;
    };
    const auto e = juce::String::charToString ((juce::juce_wchar) 0xe9); // two bytes in UTF-8
    // The limit counts bytes, not characters: 62 times "a" fits and 63 doesn't, while 31 times a
    // two-byte letter is exactly 62. One more "a" makes 63 bytes in only 32 characters and is
    // refused. The description, with 200, doesn't have this limit.
    const Case cases[] = {
        { MediaEntry::nameId, juce::String::repeatedString ("a", 62), true },
        { MediaEntry::nameId, juce::String::repeatedString ("a", 63), false },
        { MediaEntry::artistId, juce::String::repeatedString (e, 31), true },
        { MediaEntry::artistId, juce::String::repeatedString (e, 31) + "a", false },
        { MediaEntry::descriptionId, juce::String::repeatedString ("a", 200), true },
    };
    for (const auto& c : cases)
    {
        auto* field = editor->getField (c.property);
        ASSERT_NE (field, nullptr);
        field->setText ("", false);
        // Inserting at the caret passes through the field's input filter, as typing does; setText
        // would go around it. The field is emptied first so that the whole limit is available.
        field->insertTextAtCaret (c.typed);
        EXPECT_EQ (field->getText() == c.typed, c.accepted) << c.property.toString() << " " << c.typed.length();
    }

    // The timer re-evaluates Save; it is driven by hand here.
    struct Step
    {
        juce::Identifier property;
        const char* text;
        bool saveEnabled;
    };
    // The steps run in this order on one editor. Blanks and tabs alone count as empty, but " A "
    // is a name. The name is set back to "Alpha" before the artist is emptied, so that the artist
    // alone turns Save off in the last step.
    const Step steps[] = {
        { MediaEntry::nameId, "Alpha", true }, { MediaEntry::nameId, "", false },
        { MediaEntry::nameId, "   ", false },  { MediaEntry::nameId, " \t ", false },
        { MediaEntry::nameId, " A ", true },   { MediaEntry::nameId, "Alpha", true },
        { MediaEntry::artistId, "", false },
    };
    for (const auto& s : steps)
    {
        type (*editor, s.property, s.text);
        // The editor's own timer, separate from the field's timer that type has already run: first
        // the text reaches the copy, then the button is judged.
        editor->timerCallback();
        EXPECT_EQ (editor->saveButton.isEnabled(), s.saveEnabled) << s.property.toString() << "=" << s.text;
    }
}

TEST (MetadataEditorDialogContent, APickedCoverGoesIntoTheCopyAndIsSavedWithIt)
{
    Fixture f;
    const auto folder = f.common.getChildFile ("Images");
    // Written before the folder is given to the fixture, so the picker finds the picture as its
    // first image.
    writePicture (folder.getChildFile ("StockArtSea_2.png"), juce::Colours::blue);
    const auto preset = f.addPreset ("Mellow");
    const auto file = f.common.getChildFile ("Presets/Bass/Mellow.nuvrapreset");
    f.prepare (folder);

    auto* editor = f.open<Editor> (preset);
    ASSERT_NE (editor, nullptr);
    // The click is posted, not carried out at once, so the picker is there only after settling.
    editor->coverButton->triggerClick();
    f.settle();
    auto* picker = dynamic_cast<ImageSelectorView*> (f.controller.getTopView());
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->titleLabel.getText(), "Edit Mellow");
    LibraryTestSupport::click (*picker->imageList.images[0]);
    f.settle();

    // Picking an image closes the picker and returns to the editor that opened it.
    EXPECT_EQ (f.controller.getTopView()->viewProperties.getViewName(), Editor::BrenvikViewName);
    // The picture is recorded by its file name in the editor's copy, which also makes the editor
    // dirty.
    EXPECT_EQ (coverOf (editor->getItemTree()), "StockArtSea_2.png");
    EXPECT_EQ (coverOf (preset), ""); // not in the library before Save
    EXPECT_TRUE (editor->isDirty());
    editor->save();
    f.settle();
    // After saving, the picture's name is in the file and in the library's entry.
    EXPECT_TRUE (bytesOf (file).toString().contains ("StockArtSea_2.png"));
    const auto saved = f.presets.getPreset (juce::Uuid (preset.getProperty (MediaEntry::uuidId).toString()));
    EXPECT_EQ (coverOf (saved), "StockArtSea_2.png");
}

TEST (MetadataEditorDialogContent, AMouseClickOnTheCoverOpensThePicker)
{
    Fixture f;
    const auto preset = f.addPreset ("Mellow");
    f.prepare (f.common.getChildFile ("Images"));
    auto* editor = f.open<Editor> (preset);
    ASSERT_NE (editor, nullptr);

    // What the window finds under the pointer, as a user's click reaches it.
    auto& cover = *editor->coverButton;
    // Converts the centre of the cover to the editor's coordinates and asks which component lies
    // on top there. A label or overlay covering the button would be returned instead and would
    // take the user's click, which a click sent straight to the button couldn't reveal.
    auto* underPointer = editor->getComponentAt (editor->getLocalPoint (&cover, cover.getLocalBounds().getCentre()));
    ASSERT_EQ (underPointer, &cover);
    LibraryTestSupport::click (*underPointer);
    f.settle();
    EXPECT_NE (dynamic_cast<ImageSelectorView*> (f.controller.getTopView()), nullptr);
}
