/*
 * Opens the song dialogs and runs the save, both through the page's view controller. init binds
 * the wrappers to the device trees, so it has to run before the methods that read them. A click
 * looks up the current song, packs it into view properties and navigates; without a controller
 * nothing happens. In the other direction, a change of the edit buffer or song name posts a
 * recheck of the share button. Saving is a chain of callbacks, some of which may run after the
 * page has closed.
 */
#include "ui/home/PerformSongActions.h"

#include "content/library/MediaEntry.h"
#include "content/library/SongEntry.h"
#include "foundation/CallableRegistry.h"
#include "ui/framework/BrenvikView.h"
#include "ui/framework/BrenvikViewProperties.h"
#include "ui/framework/ViewController.h"
#include "ui/library/OverwriteSongDialogContext.h"
#include "ui/library/SongEntryContext.h"

const juce::String PerformSongActions::tempoViewName ("Edit Tempo");
const juce::String PerformSongActions::keyViewName ("Edit Key");
const juce::String PerformSongActions::shareViewName ("Share Song");
const juce::String PerformSongActions::metadataViewerViewName ("27MetadataViewerDialogContent");
const juce::String PerformSongActions::metadataEditorViewName ("27MetadataEditorDialogContent");
const juce::String PerformSongActions::overwriteViewName ("Overwrite Song Dialog");
const juce::String PerformSongActions::progressViewName ("Progress Dialog");

namespace
{
// The match is exact, including case. An entry without a name reads as an empty string, which is
// why isShareEnabled rules out an empty name before it calls this.
bool libraryHasName (const juce::ValueTree& songList, const juce::String& name)
{
    for (const auto& song : songList)
        if (song.getProperty (MediaEntry::nameId).toString() == name)
            return true;
    return false;
}
} // namespace

PerformSongActions::PerformSongActions (BrenvikView& owner, juce::Button& share) : page (owner), shareButton (share) {}

PerformSongActions::~PerformSongActions()
{
    editBuffer.valueTree.removeListener (&editBuffer);
    deviceProperties.valueTree.removeListener (&deviceProperties);
}

void PerformSongActions::init (const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree)
{
    runtimeTree = runtimeDeviceTree;
    // Takes the runtime tree first, the reverse of init's own order. Both are plain ValueTrees, so
    // a swap would compile unnoticed.
    libraryInterface.init (runtimeDeviceTree, persistentDeviceTree);
    songLibrary.wrap (runtimeDeviceTree);

    editBuffer.wrap (runtimeDeviceTree);
    // The reported flag is ignored: updateShareEnabled reads the current values when the posted
    // call runs, so several queued calls all end in the same, latest state.
    editBuffer.onEditBufferModified = [this] (bool) { poster.post ([this] { updateShareEnabled(); }); };
    editBuffer.valueTree.addListener (&editBuffer);

    // The share rule also reads the instrument's song name.
    deviceProperties.wrap (runtimeDeviceTree);
    deviceProperties.onSongName = [this] (juce::String) { poster.post ([this] { updateShareEnabled(); }); };
    deviceProperties.valueTree.addListener (&deviceProperties);
}

void PerformSongActions::wireButtons (juce::Button& tempo, juce::Button& key, juce::Button& details,
                                      juce::Button& share, juce::Button& save)
{
    tempo.onClick = [this] { navigateToSongView (tempoViewName); };
    key.onClick = [this] { navigateToSongView (keyViewName); };
    share.onClick = [this] { navigateToSongView (shareViewName); };
    details.onClick = [this] { openSongDetails(); };
    save.onClick = [this] { saveSong(); };
}

juce::ValueTree PerformSongActions::getEditBufferSong() const
{
    // Without a song child this is an invalid tree, not an error. Its properties read as defaults,
    // so the callers here don't check it.
    return runtimeTree.getChildWithName (SongEntry::SongEntryId);
}

bool PerformSongActions::isShareEnabled (bool editBufferModified, const juce::String& songName,
                                         const juce::ValueTree& songList)
{
    return ! editBufferModified && songName.isNotEmpty() && libraryHasName (songList, songName);
}

void PerformSongActions::updateShareEnabled()
{
    const bool modified = editBuffer.valueTree.getProperty (SongEditBufferInterface::editBufferModifiedId, false);
    const auto songName = deviceProperties.valueTree.getProperty (LumoDeviceProperties::SongNamePropertyId).toString();
    shareButton.setEnabled (isShareEnabled (modified, songName, songLibrary.valueTree));
}

juce::Uuid PerformSongActions::songViewUuid (const juce::ValueTree& song, const juce::ValueTree& songList)
{
    // A missing UUID property parses to the null UUID, which leads on to the search by name.
    juce::Uuid uuid (song.getProperty (MediaEntry::uuidId).toString());
    if (! uuid.isNull())
        return uuid;
    // The default constructor makes a random UUID, so the fallback is ready if the loop finds
    // nothing. The first entry with the name wins.
    uuid = juce::Uuid();
    const auto name = song.getProperty (MediaEntry::nameId).toString();
    for (const auto& entry : songList)
        if (entry.getProperty (MediaEntry::nameId).toString() == name)
            return juce::Uuid (entry.getProperty (MediaEntry::uuidId).toString());
    return uuid;
}

juce::ValueTree PerformSongActions::makeSongViewProperties (const juce::String& viewName, const juce::ValueTree& song,
                                                            const juce::ValueTree& songList)
{
    // Looked up once for both uses below: for a song with no UUID and no namesake in the library,
    // a second call would give a different random one.
    const auto uuid = songViewUuid (song, songList);
    const bool metadataView = viewName == metadataViewerViewName || viewName == metadataEditorViewName;

    // The metadata sheets find the song by its UUID; the others are handed
    // the song itself, by reference and never by address.
    auto properties = metadataView ? BrenvikViewProperties (viewName, TransitionProperty::easeBottom, true).valueTree
                                   : SongEntryContext::getKvpWithSongEntryContext (viewName, uuid, song,
                                                                                   NavigateOutProperty::goBackOnce);
    properties.setProperty (BrenvikViewProperties::uuidId, uuid.toString(), nullptr);
    properties.setProperty (BrenvikViewProperties::referenceTypeId, SongEntry::SongEntryId.toString(), nullptr);
    return properties;
}

void PerformSongActions::navigateToSongView (const juce::String& viewName)
{
    if (auto* controller = page.findViewController())
        controller->navigateTo (makeSongViewProperties (viewName, getEditBufferSong(), songLibrary.valueTree));
}

void PerformSongActions::openSongDetails()
{
    const auto song = getEditBufferSong();
    // Either flag alone locks the song. Missing flags count as false, so a song with neither opens
    // the editor.
    const bool locked = (bool) song.getProperty (MediaEntry::readOnlyId, false) ||
                        (bool) song.getProperty (MediaEntry::factoryId, false);
    navigateToSongView (locked ? metadataViewerViewName : metadataEditorViewName);
}

void PerformSongActions::saveSong()
{
    // The road outlives the click: every step finds the page again through
    // a safe pointer and does nothing once it has gone.
    juce::Component::SafePointer<BrenvikView> safePage (&page);
    // Turns an action on the view controller into a function without arguments, which hands the
    // action to the poster so that it runs on the message thread.
    const auto onController = [this, safePage] (std::function<void (ViewController&)> action)
    {
        return [this, safePage, action]
        {
            poster.runOrPost (
                [safePage, action]
                {
                    // Checked when the posted function runs, not when it is queued, because the
                    // page can close in between.
                    if (safePage != nullptr)
                        if (auto* controller = safePage->findViewController())
                            action (*controller);
                });
        };
    };

    // Touched on the message thread only.
    const auto progress = std::make_shared<ViewController::ProgressHandle> (0);
    // The first function answers true at once. The handle is shared because separate functions
    // show and hide the dialog; hiding swaps it for 0, so the same handle is not passed twice.
    libraryInterface.saveSongFromEditBuffer (
        [] (std::function<void (bool)> done) { done (true); },
        onController ([progress] (ViewController& c)
                      { *progress = c.showProgressDialog (progressViewName, NavigateOutProperty::goBackTwice); }),
        [this, safePage] (const juce::String& name, SongLibraryInterface::Callback overwrite,
                          SongLibraryInterface::Callback cancel)
        {
            // The page is checked before this object is touched: the play page owns it, so both go
            // together.
            if (safePage != nullptr)
                askToOverwrite (name, std::move (overwrite), std::move (cancel));
        },
        onController ([progress] (ViewController& c) { c.hideProgressDialog (std::exchange (*progress, 0)); }));
}

void PerformSongActions::askToOverwrite (const juce::String& songName, SongLibraryInterface::Callback overwrite,
                                         SongLibraryInterface::Callback cancel)
{
    auto* controller = page.findViewController();
    if (controller == nullptr)
        return;

    BrenvikViewProperties properties (overwriteViewName, TransitionProperty::easeBottom, true);
    properties.setNavigateOut (NavigateOutProperty::goBackTwice, false);
    OverwriteSongDialogContext context;
    // Must come before the setters, which write into this same tree.
    context.wrapOrCreate (properties.valueTree);
    context.setSongName (songName);

    // The dialog copies both functions while it is built, inside navigateTo.
    const CallableRegistry::Entry overwriteEntry (std::move (overwrite));
    const CallableRegistry::Entry cancelEntry (std::move (cancel));
    context.setOverwriteFunction (overwriteEntry);
    context.setCancelFunction (cancelEntry);
    // Comes last: the properties must be complete when the dialog is built, and the two entries
    // end with this method.
    controller->navigateTo (properties.valueTree);
}
