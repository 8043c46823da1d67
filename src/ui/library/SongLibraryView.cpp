/*
 * Shows the song list in a viewport and turns the list's three callbacks into navigation. Each
 * goes through open, which describes the target view and the song's uuid in a property tree and
 * gives it to the enclosing ViewController. Filter text travels the other way, from the base class
 * through onFilterChange to the list. Songs added or removed lead to a new count for the pills.
 */
#include "ui/library/SongLibraryView.h"

#include "ui/framework/GlyphSet.h"
#include "ui/framework/UiHelpers.h"
#include "ui/framework/ViewController.h"
#include "ui/library/MetadataContentBase.h"
#include "ui/library/NewSongDialog.h"
#include "ui/library/SongLibraryTileListActionsDialog.h"

const juce::String SongLibraryView::BrenvikViewName ("SONGS");

SongLibraryView::SongLibraryView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentTree,
                                  const juce::ValueTree& runtimeTree)
    : LibraryView (viewPropertiesTree, persistentTree, runtimeTree),
      libraryTileList (
          persistentTree, runtimeTree,
          [this] (juce::ValueTree item)
          {
              // An item of another type opens nothing.
              if (item.hasType (SongEntry::SongEntryId))
                  open (MetadataContentBase::viewerViewName, item, false);
          },
          [this] (juce::ValueTree item) { open (SongLibraryTileListActionsDialog::BrenvikViewName, item, true); },
          [this] (juce::ValueTree item) { open (NewSongDialog::BrenvikViewName, item, true); })
{
    setTitle (TRANS ("Song Library"));
    titleLabel.setText (getTitle(), juce::dontSendNotification);
    searchEditor.setTextToShowWhenEmpty (TRANS ("Search songs"), juce::Colours::lightgrey);

    libraryTileList.logName = "song list";
    // The false keeps ownership here: the list is a member of this view, and the viewport must not
    // delete it.
    libraryViewport.setViewedComponent (&libraryTileList, false);
    // Scrolls vertically even when no bar is shown, and never sideways. Dragging the content
    // scrolls only for input that cannot hover, such as touch, so a mouse drag does not.
    libraryViewport.setScrollBarsShown (true, false, true, false);
    libraryViewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::nonHover);
    addAndMakeVisible (libraryViewport);

    libraryTileList.songLibrary.valueTree.addListener (this);
    // Songs already in the library cause no callback, so the pills are counted once here.
    updateFilterButtons();

    // Otherwise the button stays invisible, as juce components start, and resizedDerived leaves
    // the title where it is.
    if (canGoBack())
    {
        const auto* glyph = GlyphSet::find ("Glyphs/Back");
        UiHelpers::setupButton (*this, backButton, "<", glyph != nullptr ? glyph->data : nullptr,
                                glyph != nullptr ? (size_t) glyph->dataSize : 0, 4,
                                [this]
                                {
                                    // Looked up at the click, because the view has no parent yet
                                    // while it is constructed.
                                    if (auto* controller = findParentComponentOfClass<ViewController>())
                                        controller->goBack (false);
                                });
    }
}

SongLibraryView::~SongLibraryView()
{
    // juce keeps listeners per ValueTree object, not per shared tree, so this must be the object
    // the listener was added to.
    libraryTileList.songLibrary.valueTree.removeListener (this);
}

juce::ValueTree SongLibraryView::getBrenvikViewPropertyVT (const juce::String& viewName, const juce::ValueTree& item,
                                                           bool asDialog) const
{
    BrenvikViewProperties properties (
        viewName, asDialog ? TransitionProperty::easeBottom : TransitionProperty::easeLeft, asDialog);
    // An item without a uuid gives the null uuid.
    const juce::Uuid uuid (item.getProperty (MediaEntry::uuidId).toString());
    properties.setValue (uuid.toString(), BrenvikViewProperties::uuidId, false);
    properties.setValue (SongEntry::SongEntryId.toString(), BrenvikViewProperties::referenceTypeId, false);
    return properties.valueTree;
}

void SongLibraryView::open (const juce::String& viewName, const juce::ValueTree& item, bool asDialog)
{
    if (auto* controller = findParentComponentOfClass<ViewController>())
        controller->navigateTo (getBrenvikViewPropertyVT (viewName, item, asDialog));
}

void SongLibraryView::onFilterChange (const juce::String& filterString)
{
    libraryTileList.setFilter (filterString);
}

juce::Rectangle<int> SongLibraryView::backButtonBoundsFor (int width, int height)
{
    // Centred in the left 39 px and in the header, and never larger than the view. A view 400 px
    // wide and 700 high gives size 28 and x = (39 - 28) / 2 = 5; one only 20 px wide gives size 20
    // and x = 0.
    const int size = juce::jmin (28, width, height);
    return { (juce::jmin (width, 39) - size) / 2, (juce::jmin (height, headerHeight) - size) / 2, size, size };
}

void SongLibraryView::resizedDerived (juce::Rectangle<int> area)
{
    if (backButton.isVisible())
    {
        // The title and the search box move right of the back button.
        backButton.setBounds (backButtonBoundsFor (getWidth(), getHeight()));
        // Only the left edge moves. With the button's right edge at 33, a label from 10 to 200
        // becomes 39 to 200; one ending at 30 shrinks to no width instead of a negative one.
        for (auto* c : { static_cast<juce::Component*> (&titleLabel), static_cast<juce::Component*> (&searchEditor) })
            c->setBounds (c->getBounds().withLeft (
                juce::jmin (c->getRight(), juce::jmax (c->getX(), backButton.getRight() + 6))));
    }

    libraryViewport.setBounds (area);
    // Leaves 4 px free on each side: an area 320 px wide gives rows of 312, and one below 8 px
    // gives 0.
    keepScrollWhileSizing (libraryViewport, libraryTileList,
                           { 4, 0, juce::jmax (0, area.getWidth() - 8), juce::jmax (0, area.getHeight()) });
}

void SongLibraryView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void SongLibraryView::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    // Additions inside a song are reported here too, but do not change the counts.
    if (parent == libraryTileList.songLibrary.valueTree)
        recountPillsSoon();
}

void SongLibraryView::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (parent == libraryTileList.songLibrary.valueTree)
        recountPillsSoon();
}

void SongLibraryView::updateFilterButtons()
{
    const int readOnly = libraryTileList.getNumReadOnlyEntries();
    const int others = libraryTileList.getNumOtherEntries();
    // This pill is set first because the next line reads its visibility. With 5 read-only songs
    // and 2 others both pills show; with 5 and 0 neither does, and with 0 and 2 only this one.
    madeByYouPill.setVisible (others > 0);
    templatesPill.setVisible (readOnly > 0 && madeByYouPill.isVisible());
    pillsChanged();
}
