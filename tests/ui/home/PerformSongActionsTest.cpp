/*
 * Checks what the play page's row of song buttons does, in three layers. The first tests call
 * PerformSongActions directly with small hand-made trees, the next clicks the row's buttons in a
 * rig, and the last ones save a song over a link to a simulated instrument. A save runs from the
 * button to an overwrite question, then through a pull from the instrument under a progress
 * dialog, and ends in the callback that PlaySaveRoad counts. Dialogs, animations and link traffic
 * all finish later than the click that starts them, so each step is settled before its result is
 * read.
 */
#include "PlayPageTestSupport.h"
#include "content/editbuffer/SongEditBufferInterface.h"
#include "content/library/SongEntry.h"
#include "device/protocol/LumoCommandSet.h"
#include "support/ContentLinkFixture.h"
#include "ui/library/OverwriteSongDialog.h"
#include "ui/library/OverwriteSongDialogContent.h"
#include "ui/library/SongEntryContext.h"

#include <gtest/gtest.h>

using namespace PlayPageTestSupport;

namespace
{
// Without a uuid argument the property is still set, but holds an empty string.
juce::ValueTree song (const juce::String& name, const juce::String& uuid = {})
{
    juce::ValueTree tree (SongEntry::SongEntryId);
    tree.setProperty (MediaEntry::nameId, name, nullptr);
    tree.setProperty (MediaEntry::uuidId, uuid, nullptr);
    return tree;
}

// The list takes the given trees themselves, not copies. A ValueTree can have only one parent, so
// a song passed in must not already belong to another tree.
juce::ValueTree library (std::initializer_list<juce::ValueTree> songs)
{
    juce::ValueTree list (SongLibrary::SongLibraryId);
    for (const auto& s : songs)
        list.appendChild (s, nullptr);
    return list;
}

// Both are 32 hex digits without dashes, the form that juce::Uuid::toString() returns, so they can
// be compared as plain strings.
const juce::String uuidA ("0123456789abcdef0123456789abcdef");
const juce::String uuidB ("fedcba9876543210fedcba9876543210");
} // namespace

TEST (PerformSongActions, ShareNeedsAnUnchangedNamedSongThatTheLibraryHolds)
{
    // The library also holds a song with no name. The last row therefore shows that an empty song
    // name is refused for being empty, although an entry with that name exists.
    const auto songs = library ({ song ("Night Drive", uuidA), song ("", uuidB) });
    struct Row
    {
        bool modified;
        const char* songName;
        bool enabled;
    } rows[] = { { false, "Night Drive", true },
                 { true, "Night Drive", false },
                 { false, "Elsewhere", false },
                 { false, "", false } };
    for (const auto& row : rows)
        EXPECT_EQ (PerformSongActions::isShareEnabled (row.modified, row.songName, songs), row.enabled)
            << row.songName << " " << row.modified;
}

TEST (PerformSongActions, SongDialogsGetTheSongsUuidAndTheSongByReference)
{
    const auto songs = library ({ song ("Night Drive", uuidA) });
    const juce::Uuid none ("00000000000000000000000000000000");

    // Its own UUID, else the library song's of the same name, else a new one.
    EXPECT_EQ (PerformSongActions::songViewUuid (song ("Anything", uuidB), songs).toString(), uuidB);
    EXPECT_EQ (PerformSongActions::songViewUuid (song ("Night Drive", none.toString()), songs).toString(), uuidA);
    // This song has no UUID and the library has no song of its name, so the result can only be
    // checked for being set and for not being borrowed from the library's song.
    const auto fresh = PerformSongActions::songViewUuid (song ("Unknown"), songs);
    EXPECT_FALSE (fresh.isNull());
    EXPECT_NE (fresh.toString(), uuidA);

    const auto current = song ("Night Drive", uuidA);
    for (const auto& name :
         { PerformSongActions::tempoViewName, PerformSongActions::keyViewName, PerformSongActions::shareViewName,
           PerformSongActions::metadataViewerViewName, PerformSongActions::metadataEditorViewName })
    {
        const BrenvikViewProperties properties (PerformSongActions::makeSongViewProperties (name, current, songs));
        EXPECT_EQ (properties.getViewName(), name);
        EXPECT_TRUE (properties.isTransparent());
        EXPECT_EQ (properties.getTransition(), TransitionProperty::easeBottom);
        EXPECT_EQ (properties.getUuid().toString(), uuidA);
        EXPECT_EQ (properties.valueTree.getProperty (BrenvikViewProperties::referenceTypeId).toString(), "SongEntry");
        // The two metadata dialogs, whose view names start with "27", get only the UUID. The
        // tempo, key and share dialogs also carry the song tree.
        const bool metadata = name.startsWith ("27");
        const auto carried = SongEntryContext::getSongTree (properties.valueTree);
        EXPECT_EQ (carried.isValid(), ! metadata) << name;
        if (! metadata)
        {
            // ValueTree's == is true only for handles to the same data, so a copy with equal
            // properties would fail here.
            EXPECT_EQ (carried, current) << name;
            // An int64 would be a bare pointer, which does not keep the tree alive.
            EXPECT_FALSE (properties.valueTree.getChildWithName (SongEntryContext::SongEntryContextId)
                              .getProperty (SongEntryContext::ValueTreePointerPropertyId)
                              .isInt64())
                << "never an address";
        }
    }
}

TEST (PerformSongActions, RowButtonsOpenTheirDialogsAndShareFollowsTheEditBuffer)
{
    PlayRig rig;
    // Kept as a handle to the song in the runtime tree, so changing its factory flag further down
    // changes the song that the page works with.
    auto current = song ("Night Drive", uuidA);
    rig.device.runtime.appendChild (current, nullptr);
    rig.device.songs.valueTree.appendChild (song ("Night Drive", uuidA).createCopy(), nullptr);
    SongEditBufferInterface editBuffer;
    editBuffer.wrapOrCreate (rig.device.runtime);
    rig.device.state.setSongName ("Night Drive");
    auto& view = rig.home<PerformView> ("PLAY");
    auto& row = view.getSettingsRow();

    EXPECT_TRUE (row.shareButton.isEnabled());
    // The name and the library stay the same here, so only the modified flag can switch the button
    // off and on again.
    editBuffer.setValue (true, SongEditBufferInterface::editBufferModifiedId, false);
    rig.settle();
    EXPECT_FALSE (row.shareButton.isEnabled());
    editBuffer.setValue (false, SongEditBufferInterface::editBufferModifiedId, false);
    rig.settle();
    EXPECT_TRUE (row.shareButton.isEnabled());

    struct Case
    {
        juce::Button* button;
        bool factory;
        const char* dialog;
    } cases[] = { { &row.metronomeButton, false, "Edit Tempo" },
                  { &row.tuningButton, false, "Edit Key" },
                  { &row.shareButton, false, "Share Song" },
                  { &row.songDetailsButton, false, "27MetadataEditorDialogContent" },
                  { &row.songDetailsButton, true, "27MetadataViewerDialogContent" } };
    // The details button appears twice: the song's factory flag decides between the viewer and the
    // editor. The flag is set before the click because it is the click that picks the dialog.
    for (const auto& c : cases)
    {
        current.setProperty (MediaEntry::factoryId, c.factory, nullptr);
        // triggerClick() only posts the click, so the dialog is not there until the rig has
        // settled.
        c.button->triggerClick();
        rig.settle();
        EXPECT_EQ (rig.topName(), c.dialog);
        // Each case has to end on the play page again, since the button pointers in the table
        // belong to its settings row.
        rig.controller.goBack (false);
        rig.settle();
        EXPECT_EQ (rig.topName(), "PLAY");
    }
}

namespace
{
/** The play page over a first-generation link to the simulated instrument
    that holds a song: the instrument's song is "Night Drive", and so is a
    song of the library. */
struct PlaySaveRoad : public ContentLinkFixture
{
    // The base fixture comes first, because everything below works on its trees and its observer.
    // The libraries are added before the song library is wrapped and filled, and the page is
    // opened last, when the song, the edit buffer and the callbacks are in place.
    void SetUp() override
    {
        ContentLinkFixture::SetUp();
        DeviceContentTrees::addLibraries (trees.runtime);
        songs.wrap (trees.runtime);
        songs.valueTree.appendChild (song ("Night Drive", uuidA), nullptr);
        // The instrument's song has the library song's name but no UUID, so the name is what makes
        // the two clash.
        trees.runtime.appendChild (song ("Night Drive"), nullptr);
        editBuffer.wrapOrCreate (trees.runtime);
        // Stands at the end of the save: instead of storing a song it counts the call and notes
        // which view was on top at that moment.
        editBuffer.onSaveEditBufferToLibrary = [this]
        {
            ++saves;
            topAtSave.add (top());
        };
        // Registers the edit buffer object on its own tree, so that it hears of changes there.
        // TearDown() takes it off again before the base fixture is torn down.
        editBuffer.valueTree.addListener (&editBuffer);
        observer->record.onDeviceUiLock = [this] (bool locked) { locks.add (locked ? "lock" : "unlock"); };
        // Goes into the same list as the locks, so that one comparison can check the order of all
        // three events.
        observer->record.onTriggerSongPullComplete = [this] { locks.add ("pulled"); };

        controller.persistentDeviceTree = trees.persistent;
        controller.runtimeDeviceTree = trees.runtime;
        controller.setSize (600, 800);
        // Animations now move only when stepFrame() is called, so settleViews() decides how far
        // they run and no test waits for real time to pass.
        controller.getAnimator().setManualFrameStep (true);
        registerView<PerformView> (controller, PerformView::BrenvikViewName);
        registerView<OverwriteSongDialog> (controller, OverwriteSongDialog::BrenvikViewName);
        registerView<ProgressDialog> (controller, ProgressDialog::BrenvikViewName);
        controller.navigateHome ("PLAY");
        settleViews();
        view = dynamic_cast<PerformView*> (controller.getTopView());
        ASSERT_NE (view, nullptr);
    }

    void TearDown() override
    {
        editBuffer.valueTree.removeListener (&editBuffer);
        ContentLinkFixture::TearDown();
    }

    void settleViews()
    {
        // Finished animations and handled messages can each set off more of the other, so both are
        // run in three rounds. The limit of 1000 frames keeps an animation that never ends from
        // hanging the test.
        for (int round = 0; round < 3; ++round)
        {
            for (int i = 0; i < 1000 && controller.getAnimator().isAnimating(); ++i)
                controller.getAnimator().stepFrame();
            MessageLoopWait::runPostedMessages (5000);
        }
    }

    juce::String top() const { return controller.getTopView()->viewProperties.getViewName(); }

    // Gives null when the top view is not a dialog or holds other content, so the tests also use
    // it to check that the question is up.
    OverwriteSongDialogContent* question() const
    {
        auto* dialog = dynamic_cast<BrenvikDialog*> (controller.getTopView());
        return dialog != nullptr ? dynamic_cast<OverwriteSongDialogContent*> (dialog->getDialogContent()) : nullptr;
    }

    void save()
    {
        view->getSettingsRow().saveSongButton.triggerClick();
        settleViews();
    }

    /** Waits for the pull to complete and the library save to follow. */
    bool waitForSave (int count)
    {
        // The count is the total since SetUp(), not the number of new saves: a second save waits
        // for 2. When the time runs out the result is false, and the views are settled in either
        // case.
        const bool done = MessageLoopWait::until ([&] { return saves >= count; }, 60000);
        settleViews();
        return done;
    }

    SongLibrary songs;
    SongEditBufferInterface editBuffer;
    ViewController controller;
    PerformView* view = nullptr;
    int saves = 0;
    // What covered the page as each save reached the library: the pull can
    // end before any later look at the stack, so the look is taken then.
    juce::StringArray topAtSave;
    juce::StringArray locks;
};
} // namespace

TEST_F (PlaySaveRoad, TheSameNameAsksFirstThenPullsAndSavesAndTheNextSaveAsksNothing)
{
    save();
    ASSERT_EQ (top(), "Overwrite Song Dialog");
    ASSERT_NE (question(), nullptr);
    // Two views are the play page and the question.
    EXPECT_EQ (controller.getViewStack().size(), 2u) << "no progress before the answer";
    EXPECT_TRUE (locks.isEmpty());

    question()->getOkButton().triggerClick();
    ASSERT_TRUE (waitForSave (1));
    EXPECT_EQ (saves, 1);
    EXPECT_EQ (topAtSave, juce::StringArray ("Progress Dialog"));
    // The instrument is unlocked before the pull is reported complete, and a single lock covers
    // the whole pull.
    EXPECT_EQ (locks.joinIntoString (" "), "lock unlock pulled");
    EXPECT_EQ (top(), "PLAY") << "the progress dialog took the question with it";
    EXPECT_EQ (controller.getViewStack().size(), 1u);
    // This flag is what spares the next save the question. After a cancelled save it is still
    // false.
    EXPECT_TRUE ((bool) editBuffer.valueTree.getProperty (SongEditBufferInterface::loadedOrSavedSinceConnectId));

    // The lock went to the instrument, and the song's pieces were asked for.
    bool locked = false;
    // The result is gathered with || over all requests, because the one that switches the lock on,
    // with data 1, is followed by others that must not reset it.
    for (const auto& r : requestsWithoutResends())
        locked =
            locked || (r.type() == SimulatedInstrument::typeSet && r.group() == 1 &&
                       r.parameter() == LumoCommandSet::kSystemDeviceUiLock && r.data() == std::vector<uint8_t> { 1 });
    EXPECT_TRUE (locked);

    save();
    ASSERT_TRUE (waitForSave (2));
    // The list has grown by one entry, and the second save also reached the library under the
    // progress dialog.
    EXPECT_EQ (topAtSave, juce::StringArray ("Progress Dialog", "Progress Dialog"))
        << "saved since connect: no question";
    EXPECT_EQ (top(), "PLAY");
}

TEST_F (PlaySaveRoad, CancelLeavesEverythingAsItWas)
{
    save();
    ASSERT_NE (question(), nullptr);
    question()->getCancelButton().triggerClick();
    settleViews();
    EXPECT_EQ (top(), "PLAY");
    // Zero saves and an empty lock list prove little while work is still pending, so they are
    // checked only after the views and then the base fixture's settle() are done.
    EXPECT_TRUE (settle());
    EXPECT_EQ (saves, 0);
    EXPECT_TRUE (locks.isEmpty());
    EXPECT_FALSE ((bool) editBuffer.valueTree.getProperty (SongEditBufferInterface::loadedOrSavedSinceConnectId));
}

TEST_F (PlaySaveRoad, LeavingThePageUnderTheQuestionDropsTheSave)
{
    save();
    ASSERT_NE (question(), nullptr);
    // The page goes (the user went elsewhere) while the question is still up.
    controller.deleteView (view);
    // The page is gone, so the pointer is cleared; save() would otherwise go through a deleted
    // view.
    view = nullptr;
    // The question is a view of its own on the controller's stack, so it outlives the page and can
    // still be answered. With the page gone, OK must neither lock the instrument nor save.
    question()->getOkButton().triggerClick();
    settleViews();
    EXPECT_TRUE (settle());
    EXPECT_EQ (saves, 0);
    EXPECT_TRUE (locks.isEmpty());
}
