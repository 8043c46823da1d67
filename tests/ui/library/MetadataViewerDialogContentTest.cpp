/*
 * Checks the viewer sheet from its button texts to its layout and its ways out to other views. The
 * static helpers are tested directly, the rest on a live sheet: a fixture adds items, the
 * controller opens a viewer for one of them, and the test changes data or clicks buttons and
 * settles before it looks at the result. Since clicks and navigation need messages to run, a check
 * made without settling could still see the old state. Closing is judged by which view is then on
 * top of the stack.
 */
#include "MetadataTestSupport.h"
#include "foundation/Pathfinder.h"
#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>

using namespace MetadataTestSupport;

TEST (MetadataViewerDialogContent, IsRegisteredUnderItsContentsTypeName)
{
    // The names have the form typeid gives under GCC and Clang, the length of the class name
    // followed by the name itself. Both class names have 27 letters. Renaming a content class
    // therefore changes its view name, and the constants in MetadataContentBase have to follow.
    EXPECT_EQ (Viewer::BrenvikViewName, "27MetadataViewerDialogContent");
    EXPECT_EQ (Editor::BrenvikViewName, "27MetadataEditorDialogContent");
    EXPECT_EQ (Viewer::BrenvikViewName, MetadataContentBase::viewerViewName);
    EXPECT_EQ (Editor::BrenvikViewName, MetadataContentBase::editorViewName);
}

TEST (MetadataViewerDialogContent, TheActionButtonIsLabelledAndEnabledByTheTransferCode)
{
    struct Case
    {
        int code;
        const char* text;
        bool enabled;
    };
    // The codes are plain integers so that 99, which has no text, can stand in the table too. Such
    // a code gives an empty label but leaves the button enabled: 0 to 2 are the disabled ones.
    const Case cases[] = {
        { 0, "PLEASE CONNECT", false },
        { 1, "PLEASE CONNECT VIA USB", false },
        { 2, "FILES MISSING", false },
        { 3, "PLEASE SELECT VERSION", true },
        { 4, "SEND TO LUMO", true },
        { 5, "COPY FROM LUMO", true },
        { 6, "PLAY", true },
        { 99, "", true },
    };
    for (const auto& c : cases)
    {
        const auto code = (MediaLocations::TransferCode) c.code;
        EXPECT_EQ (MetadataViewerDialogContent::getActionText (code), c.text) << c.code;
        EXPECT_EQ (MetadataViewerDialogContent::isActionEnabled (code), c.enabled) << c.code;
    }

    // On the sheet: no connection, then a local preset the instrument lacks.
    Fixture f;
    // No device CRC is passed, so the index holds just the local file for this preset.
    const auto preset = f.addPreset ("Deep");
    f.prepare();
    f.device.comm.setConnectionStatus (CommProperties::NotConnected, true);
    auto* viewer = f.open<Viewer> (preset);
    ASSERT_NE (viewer, nullptr);
    EXPECT_EQ (viewer->content->actionButton.getButtonText(), "PLEASE CONNECT");
    EXPECT_FALSE (viewer->content->actionButton.isEnabled());
    // The status changes while the sheet is open, so the button has to follow without the sheet
    // being opened again.
    f.device.comm.setConnectionStatus (CommProperties::Connected, true);
    f.settle();
    // The expected text is worked out from the sheet's own transfer code, so this checks that
    // label and code agree, not which code it is.
    EXPECT_EQ (viewer->content->actionButton.getButtonText(),
               MetadataViewerDialogContent::getActionText (viewer->getTransferCode().toDevice));
    EXPECT_TRUE (viewer->content->actionButton.isEnabled());
}

TEST (MetadataViewerDialogContent, ShowsWhatTheItemHasAndOffersWhatItAllows)
{
    Fixture f;
    const auto song = f.addSong ("Late Train");
    const auto readOnlySong = f.addSong ("Template", true);
    const auto preset = f.addPreset ("Deep");
    auto remoteSong = f.addSong ("Remote");
    f.common.getChildFile ("Songs/Remote.nuvrasong").deleteFile(); // only elsewhere now
    f.prepare();

    // One row for each kind of item, with the parts its sheet should show. The preset has no
    // description or tags because addPreset sets none, and it gets neither key and tempo buttons
    // nor a navigation tab. The song without its file still has its artist and tags in the tree,
    // yet they are not expected on the sheet.
    struct Case
    {
        const char* what;
        juce::ValueTree item;
        bool artist, description, tags, details, keyAndBpm, keyEnabled, tab, deleteEnabled;
    };
    const Case cases[] = {
        { "user song", song, true, true, true, true, true, true, true, true },
        { "read-only song", readOnlySong, true, true, true, false, true, false, true, false },
        { "user preset", preset, true, false, false, true, false, false, false, false },
        { "song without its file", remoteSong, false, false, false, false, false, false, true, false },
    };
    for (const auto& c : cases)
    {
        auto* viewer = f.open<Viewer> (c.item);
        ASSERT_NE (viewer, nullptr) << c.what;
        // With the 80 high tab at the bottom, a height of 665 puts the tab's top at 585, as
        // checked below.
        viewer->setBounds (0, 0, 975, 665);
        auto& content = *viewer->content;
        // A component's visible flag says nothing about whether it was added to a parent, so both
        // are checked. An item left out of the column counts as not shown either way.
        const auto shown = [&content] (juce::Component& item)
        { return item.isVisible() && item.getParentComponent() == &content; };

        EXPECT_EQ (viewer->titleLabel.getText(), c.item.getProperty (MediaEntry::nameId).toString()) << c.what;
        EXPECT_TRUE (viewer->cover.getImage().isValid()) << c.what;
        EXPECT_EQ (shown (content.artistLabel), c.artist) << c.what;
        if (c.artist)
        {
            EXPECT_EQ (content.artistLabel.getText(), "BY SAM") << c.what;
        }
        EXPECT_EQ (content.descriptionBounds.getHeight() > 0.0f, c.description) << c.what;
        EXPECT_EQ (shown (content.tags), c.tags) << c.what;
        EXPECT_EQ (shown (content.detailsButton), c.details) << c.what;
        EXPECT_EQ (shown (content.keyButton) && shown (content.bpmButton), c.keyAndBpm) << c.what;
        EXPECT_TRUE (shown (content.actionButton)) << c.what;
        EXPECT_EQ (viewer->navigationTab != nullptr, c.tab) << c.what;
        if (c.keyAndBpm)
        {
            // A read-only song still shows its key and tempo, but its key button is disabled.
            EXPECT_EQ (content.keyButton.isEnabled(), c.keyEnabled) << c.what;
            EXPECT_EQ (content.keyButton.upperLabel.getText(), "D") << c.what;
            EXPECT_EQ (content.bpmButton.upperLabel.getText(), "92.5") << c.what;
        }
        if (c.tab)
        {
            EXPECT_EQ (viewer->navigationTab->deleteButton.isEnabled(), c.deleteEnabled) << c.what;
            EXPECT_FALSE (viewer->navigationTab->shareButton.isEnabled()) << c.what;
            EXPECT_EQ (viewer->navigationTab->getBounds(), juce::Rectangle<int> (0, 585, 975, 80)) << c.what;
        }
        else
        {
            EXPECT_EQ (viewer->viewport.getBottom(), 665) << c.what; // reaches the sheet's bottom
        }
        // Closes the sheet so that the next row starts from screen "A" again instead of stacking
        // viewers.
        viewer->closeOnce();
        f.settle();
    }
    // A whole tempo loses its decimals, while the 92.5 above keeps its one.
    EXPECT_EQ (MetadataViewerDialogContent::formatTempo (120.0), "120");
}

TEST (MetadataViewerDialogContent, TheCoverTakesTheWidthUpTo315AndTheColumnStacksWithGaps)
{
    Fixture f;
    const auto song = f.addSong ("Late Train");
    f.prepare();
    auto* viewer = f.open<Viewer> (song);
    ASSERT_NE (viewer, nullptr);

    // The cover fills the width, and its height is the smallest of the sheet's width, its height
    // and 315: 300 by 900 gives 300, 800 by 900 gives 315, and 800 by 200 gives 200.
    struct Case
    {
        int width, height;
        juce::Rectangle<int> cover;
    };
    const Case cases[] = {
        { 300, 900, { 0, 0, 300, 300 } },
        { 800, 900, { 0, 0, 800, 315 } },
        { 800, 200, { 0, 0, 800, 200 } },
    };
    for (const auto& c : cases)
    {
        viewer->setBounds (0, 0, c.width, c.height);
        EXPECT_EQ (viewer->cover.getBounds(), c.cover) << c.width << "x" << c.height;
        // The title lies on the cover, 15 in from each edge. For the 800 by 315 cover that is 770
        // by 285 at 15, 15.
        EXPECT_EQ (viewer->titleLabel.getBounds(), c.cover.reduced (15)) << c.width << "x" << c.height;
    }

    viewer->setBounds (0, 0, 800, 900);
    auto& content = *viewer->content;
    // The column has a margin of 15 and gaps of 15. The artist line is 16 high and starts at 15,
    // so it ends at 31 and the description starts at 46.
    EXPECT_EQ (content.artistLabel.getBounds(), juce::Rectangle<int> (15, 15, 770, 16));
    EXPECT_EQ ((int) content.descriptionBounds.getY(), 46);
    // The description's height depends on its text, so the positions below are counted from its
    // bottom edge instead of being fixed numbers.
    const auto tagsTop = (int) content.descriptionBounds.getBottom() + 15;
    EXPECT_EQ (content.tags.getBounds(), juce::Rectangle<int> (15, tagsTop, 770, 15));
    // Counted from the top of the tags: 15 for the tags, a gap of 15, 70 for the row of buttons
    // and another gap of 15, then the action button with its height of 50.
    EXPECT_EQ (content.actionButton.getBounds(), juce::Rectangle<int> (15, tagsTop + 15 + 15 + 70 + 15, 770, 50));
    EXPECT_EQ (content.getHeight(), content.actionButton.getBottom() + 15);
    // The grid's buttons share its row and the tab's glyphs its strip.
    const auto gridTop = tagsTop + 15 + 15;
    for (auto* button : { (juce::Component*) &content.detailsButton, (juce::Component*) &content.keyButton,
                          (juce::Component*) &content.bpmButton })
    {
        EXPECT_EQ (button->getY(), gridTop);
        EXPECT_EQ (button->getHeight(), 70);
        EXPECT_GT (button->getWidth(), 200);
    }
    EXPECT_LT (content.detailsButton.getRight(), content.keyButton.getX());
    auto& tab = *viewer->navigationTab;
    EXPECT_EQ (tab.getBounds(), juce::Rectangle<int> (0, 820, 800, 80));
    // Position and width across are overwritten with 0 and 1, so just the top of 29 and the height
    // of 23 are compared.
    for (auto* button : { &tab.deleteButton, &tab.duplicateButton, &tab.shareButton })
        EXPECT_EQ (button->getBounds().withX (0).withWidth (1), juce::Rectangle<int> (0, 29, 1, 23));

    // Without an artist the first item starts at the top of the column.
    f.device.songs.valueTree.getChild (0).setProperty (MediaEntry::artistId, "", nullptr);
    // The artist was cleared in the device's song tree, not on the sheet, so the open viewer has
    // to lay itself out anew. The artist's 16 and the gap of 15 drop out, which moves the
    // description from 46 to 15.
    f.settle();
    EXPECT_EQ ((int) content.descriptionBounds.getY(), 15);
}

TEST (MetadataViewerDialogContent, DetailsOpensTheEditorAndKeyAndBpmTheSongDialogsByName)
{
    Fixture f;
    const auto song = f.addSong ("Late Train");
    f.prepare();
    auto* viewer = f.open<Viewer> (song);
    ASSERT_NE (viewer, nullptr);

    LibraryTestSupport::click (viewer->content->keyButton);
    f.settle();
    EXPECT_EQ (DialogTestSupport::topName (f.controller), "Edit Key");
    // Going back leaves the viewer on top again, which the next click needs, as the same viewer
    // pointer is used throughout.
    f.controller.goBack (false);
    f.settle();
    LibraryTestSupport::click (viewer->content->bpmButton);
    f.settle();
    EXPECT_EQ (DialogTestSupport::topName (f.controller), "Edit Tempo");
    f.controller.goBack (false);
    f.settle();

    LibraryTestSupport::click (viewer->content->detailsButton);
    f.settle();
    auto* editor = dynamic_cast<Editor*> (f.controller.getTopView());
    ASSERT_NE (editor, nullptr);
    // The editor is opened from the viewer with goBackTwice, so closing it once takes both sheets
    // off the stack.
    EXPECT_EQ (editor->viewProperties.getNavigateOut(), NavigateOutProperty::goBackTwice);
    EXPECT_EQ (editor->getMetadataContent()->getItemTree().getProperty (MediaEntry::nameId).toString(), "Late Train");
    editor->getMetadataContent()->closeOnce();
    f.settle();
    EXPECT_EQ (DialogTestSupport::topName (f.controller), "A"); // the viewer went with it
}

TEST (MetadataViewerDialogContent, ThePresetActionRunsTheHookAndDuplicateClosesOnce)
{
    Fixture f;
    const auto preset = f.addPreset ("Deep");
    const auto song = f.addSong ("Late Train");
    f.prepare();

    int calls = 0;
    LumoMode::ModeId part = LumoMode::Invalid;
    auto* viewer = f.open<Viewer> (preset);
    ASSERT_NE (viewer, nullptr);
    // The hook captures the test's locals by reference, so it must not run after the test has
    // ended. It stands in for the real transfer and records how often and for which part it was
    // called.
    viewer->presetAction = [&] (MetadataViewerDialogContent& v, LumoMode::ModeId p, const juce::Uuid& uuid,
                                MediaLocations::TransferCodeDirections)
    {
        ++calls;
        part = p;
        EXPECT_EQ (uuid.toString(), preset.getProperty (MediaEntry::uuidId).toString());
        // Closing may delete the viewer, so the second call goes through a SafePointer, which
        // turns null when its component is deleted.
        juce::Component::SafePointer<MetadataViewerDialogContent> alive (&v);
        v.closeOnce();
        if (alive != nullptr)
            alive->closeOnce(); // a second close request does nothing
    };
    // Enabled by hand so that the click works whatever transfer code the preset has here.
    viewer->content->actionButton.setEnabled (true);
    viewer->content->actionButton.triggerClick();
    // triggerClick posts a message instead of clicking at once, so the hook has not run until this
    // has settled.
    f.settle();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (part, LumoMode::Bass);
    // Just the viewer is gone. Had the second close request counted, "A" would have been taken off
    // as well.
    EXPECT_EQ (DialogTestSupport::stackNames (f.controller).joinIntoString (","), "Slider,A");

    // Duplicate writes a copy under a name of its own into the song folder,
    // where the library's folder watch finds it.
    const auto songFiles = []
    {
        // Reads the folder anew on each call, so the lists taken before and after the click can be
        // compared.
        return Pathfinder (Pathfinder::userDocuments, "Common")
            .getSongPath (true)
            .findChildFiles (juce::File::findFiles, false, "*.nuvrasong");
    };
    const auto filesBefore = songFiles();
    auto* songViewer = f.open<Viewer> (song);
    ASSERT_NE (songViewer, nullptr);
    LibraryTestSupport::click (songViewer->navigationTab->duplicateButton);
    f.settle();
    EXPECT_EQ (DialogTestSupport::topName (f.controller), "A");
    const auto filesAfter = songFiles();
    // The sizes are compared with an assertion that stops the test, since without a new file the
    // loop below would check nothing and pass.
    ASSERT_EQ (filesAfter.size(), filesBefore.size() + 1);
    for (const auto& file : filesAfter)
        if (! filesBefore.contains (file))
        {
            const auto copy = juce::ValueTree::fromXml (file.loadFileAsString());
            const auto name = copy.getProperty (MediaEntry::nameId).toString();
            EXPECT_TRUE (name.startsWith ("Late Train") && name != "Late Train") << name;
            // The copy needs a uuid of its own, because items are looked up by uuid and two songs
            // sharing one could not be told apart.
            EXPECT_NE (copy.getProperty (MediaEntry::uuidId), song.getProperty (MediaEntry::uuidId));
        }
}
