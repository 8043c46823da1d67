/*
 * Shows the preset tiles of the instrument's active part, with a page for each of four parts. Page
 * turns run one way: a part button only writes the active mode to the device properties, and the
 * listener on them updates title, page and filter pills together through the poster. Searching and
 * the tile list and viewport given to the base class likewise go to the active page. The tile
 * callbacks open the viewer or the actions dialog with a property tree built here.
 */
#include "ui/library/PresetLibraryView.h"

#include "content/library/PresetLibrary.h"
#include "foundation/DebugLog.h"
#include "ui/framework/BrenvikViewProperties.h"
#include "ui/framework/ViewController.h"
#include "ui/library/MetadataContentBase.h"
#include "ui/library/PresetLibraryTileListActionsDialog.h"

#include <cmath>

const juce::String PresetLibraryView::BrenvikViewName ("PRESETS");

// Both tile callbacks hold the view through a SafePointer, which turns null once the view is
// deleted. The first opens the viewer as a page, the second the actions sheet as a dialog.
PresetLibraryView::ModeContent::ModeContent (LumoMode::ModeId part, PresetLibraryView& owner)
    : modeId (part), tileList (
                         part, owner.persistentDeviceTree, owner.runtimeDeviceTree,
                         [self = juce::Component::SafePointer<PresetLibraryView> (&owner)] (juce::ValueTree item)
                         {
                             if (self != nullptr)
                                 self->openView (MetadataContentBase::viewerViewName, item, false);
                         },
                         [self = juce::Component::SafePointer<PresetLibraryView> (&owner)] (juce::ValueTree item)
                         {
                             if (self != nullptr)
                                 self->openView (PresetLibraryTileListActionsDialog::BrenvikViewName, item, true);
                         }),
      modeButton (part)
{
}

PresetLibraryView::ModeContent::~ModeContent() = default;

PresetLibraryView::PresetLibraryView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentTree,
                                      const juce::ValueTree& runtimeTree)
    : LibraryView (viewPropertiesTree, persistentTree, runtimeTree)
{
    // paint() fills the whole area, as an opaque component must, so JUCE need not draw what lies
    // behind.
    setOpaque (true);
    deviceProperties.wrap (runtimeDeviceTree);
    deviceProperties.valueTree.addListener (&deviceProperties);

    juce::Component::SafePointer<PresetLibraryView> self (this);
    ownCommProperties.wrap (runtimeDeviceTree);
    ownCommProperties.onConnectedStatus = [this] (CommProperties::ConnectionStatus)
    { poster.runOrPost ([this] { updateFilterButtons(); }); };
    ownCommProperties.valueTree.addListener (&ownCommProperties);
    deviceProperties.onActiveMode = [this] (LumoMode::ModeId)
    {
        poster.runOrPost (
            [this]
            {
                updateTitle();
                showActivePage();
                updateFilterButtons();
            });
    };

    searchEditor.setTextToShowWhenEmpty (TRANS ("Search presets"), juce::Colour (0xffd3d3d3));

    for (auto part : { LumoMode::Drums, LumoMode::Bass, LumoMode::Chords, LumoMode::Lead })
    {
        auto content = std::make_unique<ModeContent> (part, *this);
        auto& page = *content;
        page.modeButton.onClick = [self, part]
        {
            if (self != nullptr)
                self->deviceProperties.setValue ((int) part, LumoDeviceProperties::ActiveModePropertyId, true);
        };
        contents.push_back (std::move (content));
        addAndMakeVisible (page.modeButton);
        page.tileList.setVisible (true);
        page.tileList.logName = juce::String (LumoMode::getShortName (part)) + " preset grid";
        // The false leaves the grid owned by its ModeContent; the viewport only shows it.
        page.viewport.setViewedComponent (&page.tileList, false);
        // In JUCE's argument order: a vertical bar, no horizontal one, and scrolling without a bar
        // allowed vertically but not sideways.
        page.viewport.setScrollBarsShown (true, false, true, false);
        page.viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::nonHover);
        addAndMakeVisible (page.viewport);
    }

    updateTitle();
    showActivePage();
    updateFilterButtons();

    // Presets added or removed anywhere in the library can change which pills show.
    presetLibraryTree = runtimeDeviceTree.getChildWithName (PresetLibrary::PresetLibraryId);
    // JUCE tells a tree's listeners about changes in its descendants too, so one listener here
    // hears the lists below it. The tree is a member because the listener is registered on that
    // very object.
    presetLibraryTree.addListener (this);
}

PresetLibraryView::~PresetLibraryView()
{
    presetLibraryTree.removeListener (this);
    deviceProperties.valueTree.removeListener (&deviceProperties);
    deviceProperties.onActiveMode = nullptr;
    ownCommProperties.valueTree.removeListener (&ownCommProperties);
    ownCommProperties.onConnectedStatus = nullptr;
    // Takes each grid out while it and its viewport still exist; the false at setup means that
    // nothing is deleted by this.
    for (auto& page : contents)
        page->viewport.setViewedComponent (nullptr, false);
}

LumoMode::ModeId PresetLibraryView::getActiveMode() const
{
    return (LumoMode::ModeId) (int) deviceProperties.valueTree.getProperty (LumoDeviceProperties::ActiveModePropertyId,
                                                                            (int) LumoMode::Drums);
}

PresetLibraryView::ModeContent* PresetLibraryView::getContent (LumoMode::ModeId part) const
{
    // A mode outside the four built parts matches nothing; showActivePage() then hides every page,
    // and the other callers here test for null.
    for (const auto& page : contents)
        if (page->modeId == part)
            return page.get();
    return nullptr;
}

juce::String PresetLibraryView::makeTitle (int part)
{
    // The placeholder is replaced after translation, so a translated title can put the part name
    // anywhere.
    return TRANS ("XYZ Presets").replace ("XYZ", TRANS (LumoMode::getShortName (part)));
}

void PresetLibraryView::updateTitle()
{
    const auto title = makeTitle (getActiveMode());
    setTitle (title);
    titleLabel.setText (title, juce::dontSendNotification);
}

void PresetLibraryView::showActivePage()
{
    const auto active = getActiveMode();
    for (auto& page : contents)
    {
        // dontSendNotification keeps the toggle from acting as a click, which would write the
        // active mode again.
        page->modeButton.setToggleState (page->modeId == active, juce::dontSendNotification);
        page->viewport.setVisible (page->modeId == active);
    }
    // A hidden page left its tiles as they were: the shown one places its own.
    if (auto* page = getActiveContent())
        page->tileList.updateTileLayout();
}

void PresetLibraryView::updateFilterButtons()
{
    int readOnly = 0, madeByUser = 0;
    if (auto* page = getActiveContent())
    {
        readOnly = page->tileList.getNumReadOnlyEntries();
        madeByUser = page->tileList.getNumOtherEntries();
    }
    madeByYouPill.setVisible (madeByUser > 0);
    // isVisible() reads the flag set just above, whether or not the view is on screen. With 3
    // read-only and 0 other presets neither pill shows, with 3 and 2 both do, with 0 and 2 only
    // "Made by you".
    templatesPill.setVisible (readOnly > 0 && madeByYouPill.isVisible());
    pillsChanged();
}

void PresetLibraryView::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    if (parent.hasType (PresetList::PresetListId))
        recountPillsSoon();
}

void PresetLibraryView::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (parent.hasType (PresetList::PresetListId))
        recountPillsSoon();
}

juce::ValueTree PresetLibraryView::getBrenvikViewPropertyVT (const juce::String& viewName, const juce::ValueTree& item,
                                                             bool asDialog) const
{
    BrenvikViewProperties properties (
        viewName, asDialog ? TransitionProperty::easeBottom : TransitionProperty::easeLeft, asDialog);
    properties.setValue (juce::Uuid (item.getProperty (MediaEntry::uuidId).toString()).toString(),
                         BrenvikViewProperties::uuidId, true);
    properties.setValue (PresetEntry::PresetEntryId.toString(), BrenvikViewProperties::referenceTypeId, true);
    // The part comes from the active page and not from the item; only that page is visible, so a
    // pressed tile is one of its own.
    properties.setMode (getActiveMode(), true);
    return properties.valueTree;
}

void PresetLibraryView::openView (const juce::String& viewName, const juce::ValueTree& item, bool asDialog)
{
    if (auto* controller = findViewController())
        controller->navigateTo (getBrenvikViewPropertyVT (viewName, item, asDialog));
}

LibraryTileListBase* PresetLibraryView::getLibraryTileList()
{
    auto* page = getActiveContent();
    return page != nullptr ? &page->tileList : nullptr;
}

juce::Viewport* PresetLibraryView::getLibraryViewPort()
{
    auto* page = getActiveContent();
    return page != nullptr ? &page->viewport : nullptr;
}

void PresetLibraryView::onFilterChange (const juce::String& filterString)
{
    auto* page = getActiveContent();
    if (page == nullptr)
        return;
    page->tileList.setFilter (filterString);

    // What a search found, by name (the first few), for the log.
    const auto& list = page->tileList;
    juce::StringArray names;
    // With 3 matches all 3 are named, with 250 the first 10, while the logged count is the full
    // one.
    for (int i = 0; i < juce::jmin (list.getNumShownEntries(), 10); ++i)
        names.add (list.getShownEntry (i)[MediaEntry::nameId].toString());
    DebugLog ("PresetLibraryView", "filter \"" + filterString + "\" shows " + juce::String (list.getNumShownEntries()) +
                                       ": " + names.joinIntoString (", "));
}

void PresetLibraryView::resizedDerived (juce::Rectangle<int> area)
{
    // An area 600 high gives a row of 80 and a list of 520; one only 50 high gives the row all 50
    // and the list 0, so the list height does not turn negative.
    const int rowHeight = juce::jmin (area.getHeight(), 80);
    const int listHeight = area.getHeight() - rowHeight;
    const int w = area.getWidth();
    const int rowY = area.getY() + area.getHeight() - rowHeight;
    double cellX = area.getX(), remaining = w;
    for (auto& page : contents)
    {
        page->viewport.setBounds (area.getX(), area.getY(), w, listHeight);
        // Leaves 4 pixels on each side, so a w of 400 gives 392; below 9 the width is set to 0 and
        // cannot turn negative.
        keepScrollWhileSizing (page->viewport, page->tileList, { 4, 0, w < 9 ? 0 : w - 8, listHeight });
        const double cellWidth = juce::jmin (remaining, w * 0.25);
        // Centres a button of 56 in its quarter. cellX stays a double and is rounded only here, so
        // fractions do not pile up: a w of 401 gives cells of 100.25 and buttons at 22, 122, 223
        // and 323 from the left edge.
        page->modeButton.setBounds ((int) std::lround (cellX + (cellWidth - 56.0) * 0.5),
                                    (int) std::lround (rowY + (80 - 56) * 0.5), 56, 56);
        cellX += cellWidth;
        remaining -= cellWidth;
    }
}
