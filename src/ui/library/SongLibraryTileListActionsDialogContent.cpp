/*
 * Finds the song whose uuid the view carries, keeps it in entry and runs the chosen action on it.
 * The constructor binds the wrappers, looks up the song, settles its locations and then sets up
 * the rows, each step using the one before. SongActionRules decides which rows are listed and when
 * Delete and Share are enabled. The actions differ in how they leave the sheet: some close it,
 * others open a further view over it.
 */
#include "ui/library/SongLibraryTileListActionsDialogContent.h"

#include "ui/framework/GlyphSet.h"
#include "ui/framework/UiHelpers.h"
#include "ui/framework/ViewController.h"
#include "ui/library/DeleteDialog.h"
#include "ui/library/MetadataContentBase.h"
#include "ui/library/SongActionRules.h"
#include "ui/library/SongEntryContext.h"

const juce::Colour SongLibraryTileListActionsDialogContent::deleteTextColour (0xffff2d55);

namespace
{
// A glyph that is not found stops a debug build at the assertion; otherwise the button is set up
// with null data of size 0.
void setupRow (juce::Component& parent, TextButtonWithDrawableOnRight& button, const juce::String& text,
               const juce::String& glyph, int edgeIndent, std::function<void()> onClick)
{
    const auto* info = GlyphSet::find (glyph);
    jassert (info != nullptr);
    UiHelpers::setupButton (parent, button, text, info != nullptr ? info->data : nullptr,
                            info != nullptr ? (size_t) info->dataSize : 0, edgeIndent, std::move (onClick));
}
} // namespace

SongLibraryTileListActionsDialogContent::SongLibraryTileListActionsDialogContent (
    VoidFunction closeFunction, const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentTree,
    const juce::ValueTree& runtimeTree)
    : LibraryTileListActionsDialogContent (std::move (closeFunction), viewPropertiesTree, persistentTree, runtimeTree)
{
    songLibraryInterface.init (runtimeDeviceTree, persistentDeviceTree);
    songLibrary.wrap (runtimeDeviceTree);
    songLocations.wrap (persistentDeviceTree);

    // Set before the listener is added, so that no status change finds the callback empty.
    commProperties.onConnectedStatus = [this] (CommProperties::ConnectionStatus)
    { poster.runOrPost ([this] { updateEnablement(); }); };
    commProperties.valueTree.addListener (&commProperties);

    // The first song with the same uuid text wins. juce writes a uuid as 32 lower-case hex digits
    // without dashes, so a property stored in another form does not match. With no match, entry
    // stays as it was constructed.
    const auto uuidText = viewUuid.toString();
    for (const auto& song : songLibrary.valueTree)
        if (song.getProperty (MediaEntry::uuidId).toString() == uuidText)
        {
            entry.wrap (song);
            break;
        }

    // Comes before the rows, because the visibility of Play and the enablement below depend on the
    // location flags.
    updateLocations (juce::Uuid (entry.valueTree.getProperty (MediaEntry::uuidId).toString()), songLocations);

    setupRow (*this, playButton, TRANS ("Play"), "Glyphs/Load", 3, [this] { play(); });
    setupRow (*this, duplicateButton, TRANS ("Duplicate"), "Glyphs/Duplicate", 3, [this] { duplicate(); });
    setupRow (*this, shareButton, TRANS ("Share"), "Glyphs/Share", 3, [this] { share(); });
    setupRow (*this, deleteButton, TRANS ("Delete"), "Glyphs/Delete", 4, [this] { remove(); });
    shareButton.drawBottomLine = true;
    shareButton.repaint();
    deleteButton.textColour = deleteTextColour;
    deleteButton.repaint();

    // A button outside the column is not shown.
    playButton.setVisible (isOnDevice);

    // Called once by hand, so the buttons start in the right state without waiting for a status
    // change.
    updateEnablement();
}

SongLibraryTileListActionsDialogContent::~SongLibraryTileListActionsDialogContent()
{
    // commProperties belongs to a base class and outlives this class's members. Its listener goes
    // first, or a late status change could call into a poster already destroyed.
    commProperties.valueTree.removeListener (&commProperties);
}

// Counts the same list that getButtons walks, so the two agree as long as each listed action has a
// case there.
int SongLibraryTileListActionsDialogContent::getNumButtons() const
{
    return (int) SongActionRules::listedActions (isOnDevice).size();
}

juce::Array<juce::Component*> SongLibraryTileListActionsDialogContent::getButtons()
{
    juce::Array<juce::Component*> buttons;
    // The order of the rules' list is the order of the rows.
    for (auto action : SongActionRules::listedActions (isOnDevice))
    {
        switch (action)
        {
            case SongActionRules::Action::details:
                buttons.add (&detailsButton);
                break;
            case SongActionRules::Action::play:
                buttons.add (&playButton);
                break;
            case SongActionRules::Action::duplicate:
                buttons.add (&duplicateButton);
                break;
            case SongActionRules::Action::share:
                buttons.add (&shareButton);
                break;
            case SongActionRules::Action::remove:
                buttons.add (&deleteButton);
                break;
        }
    }
    return buttons;
}

void SongLibraryTileListActionsDialogContent::updateEnablement()
{
    // A song without these properties counts as neither read-only nor factory.
    deleteButton.setEnabled (
        SongActionRules::isDeleteEnabled (isLocal, entry.valueTree.getProperty (MediaEntry::readOnlyId, false),
                                          entry.valueTree.getProperty (MediaEntry::factoryId, false)));
    shareButton.setEnabled (SongActionRules::isShareEnabled (isLocal));
}

void SongLibraryTileListActionsDialogContent::goToMetaData()
{
    BrenvikViewProperties properties (MetadataContentBase::viewerViewName, TransitionProperty::easeBottom, true);
    // The details open over this sheet, so leaving them steps back past the sheet as well.
    properties.setNavigateOut (NavigateOutProperty::goBackTwice, false);
    properties.setValue (juce::Uuid (entry.valueTree.getProperty (MediaEntry::uuidId).toString()).toString(),
                         BrenvikViewProperties::uuidId, false);
    properties.setValue (SongEntry::SongEntryId.toString(), BrenvikViewProperties::referenceTypeId, false);
    navigateTo (properties);
}

// The close function is copied to a local so that it survives while it runs, even if it deletes
// the sheet and the member with it. No member may be touched after the call.
void SongLibraryTileListActionsDialogContent::play()
{
    SongLibraryInterface::activateSongOnPavona (entry, runtimeDeviceTree);
    // Called every time, past the close-once rule; it may delete this sheet.
    auto close = closeCallback;
    if (close)
        close();
}

void SongLibraryTileListActionsDialogContent::duplicate()
{
    // Copied before closing, since entry can be gone with the sheet afterwards.
    songLibrary.duplicateSong (entry.valueTree);
    closeOnce();
}

// Passes the song's tree itself along with its uuid. Going back once returns to this sheet, unlike
// the details. Without a ViewController above the sheet nothing happens.
void SongLibraryTileListActionsDialogContent::share()
{
    const auto properties = SongEntryContext::getKvpWithSongEntryContext (
        "Share Song", juce::Uuid (entry.valueTree.getProperty (MediaEntry::uuidId).toString()), entry.valueTree,
        NavigateOutProperty::goBackOnce);
    if (auto* controller = findParentComponentOfClass<ViewController>())
        controller->navigateTo (properties);
}

void SongLibraryTileListActionsDialogContent::remove()
{
    // The delete dialog opens over this sheet; leaving it closes both.
    navigateTo (BrenvikViewProperties (DeleteDialog::createKVP (entry)));
}
