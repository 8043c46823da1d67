#pragma once

#include "content/library/MediaEntry.h"
#include "content/library/PresetEntry.h"
#include "content/library/SongEntry.h"
#include "foundation/UiProperties.h"
#include "support/DeviceContentTrees.h"
#include "support/ScreenshotFile.h"
#include "ui/library/LibraryFilter.h"
#include "ui/library/LibraryTileGrid.h"
#include "ui/library/LibraryTileListGrid.h"
#include "ui/library/LibraryTileListRows.h"
#include "ui/library/LibraryTileRow.h"
#include "ui/library/LibraryView.h"
#include "ui/library/ValueTreeImageButtonWithColourSwatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

/** Test support of the library frame: clicks, library entries and small
    concrete tiles and lists over a plain list of entries. */
namespace LibraryTestSupport
{
/** Writes the image as build/screenshots/<area>/<name>.png and says where. */
inline juce::File writeScreenshot (const juce::String& area, const juce::String& name, const juce::Image& image)
{
    return ScreenshotFile::write (area, name, image);
}

inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1,
                             false);
}

/** A press and release in the middle of the component. */
inline void click (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    c.mouseDown (mouseAt (c, centre));
    c.mouseUp (mouseAt (c, centre));
}

/** A library entry of the kind with a name, tags, the read-only flag and a url. */
inline juce::ValueTree makeEntry (const juce::Identifier& kind, const juce::String& name,
                                  const juce::StringArray& tags = {}, bool readOnly = false,
                                  const juce::String& url = {})
{
    juce::ValueTree tree (kind);
    MediaEntry entry (tree);
    entry.setValue (juce::Uuid().toDashedString().removeCharacters ("-"), MediaEntry::uuidId, false);
    entry.setValue (name, MediaEntry::nameId, false);
    entry.setTagList (tags);
    entry.setValue (readOnly, MediaEntry::readOnlyId, false);
    if (url.isNotEmpty())
        entry.setValue (url, MediaEntry::urlId, false);
    return tree;
}

/** A tile that shows its entry's name. */
template <typename Shape>
class NamedTile : public Shape
{
public:
    NamedTile (const juce::ValueTree& entryTree, const juce::ValueTree& a, const juce::ValueTree& b,
               LibraryTileBase::TreeCallback onCover, LibraryTileBase::TreeCallback onMore)
        : Shape (a, b, onCover, onMore), entry (entryTree)
    {
        if (this->coverButton == nullptr)
        {
            this->coverButton = std::make_unique<ValueTreeImageButton>();
            this->coverButton->onTreeClick = onCover;
            this->addAndMakeVisible (*this->coverButton);
        }
        this->coverButton->tree = entry;
        const auto cover = MediaEntry (entry).getCoverImage();
        this->coverButton->setImages (false, true, true, cover, 1.0f, {}, cover, 0.8f, {}, cover, 0.6f, {});
        this->moreButton.tree = entry;
        this->nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
        this->nameLabel.setText (entry.getProperty (MediaEntry::nameId).toString(), juce::dontSendNotification);
        this->addAndMakeVisible (this->nameLabel);
        ++built;
    }

    juce::ValueTree getLibraryEntryVT() override { return entry; }

    juce::ValueTree entry;
    static inline int built = 0;
};

/** The grid shape takes the "more" callable only; the cover is the tile's. */
class GridShape : public LibraryTileGrid
{
public:
    GridShape (const juce::ValueTree& a, const juce::ValueTree& b, TreeCallback, TreeCallback onMore)
        : LibraryTileGrid (a, b, std::move (onMore))
    {
    }
};

/** A tile list over the children of one tree, matching as the preset and
    song lists do: search words by tag (and by name when matchNames), filter
    tokens by the pills' rules. */
template <typename Layout, typename Tile>
class TreeTileList : public Layout, private juce::ValueTree::Listener
{
public:
    TreeTileList (const juce::ValueTree& entriesTree, bool matchNames = true)
        : Layout ({}, {}, nullptr, nullptr), entries (entriesTree), names (matchNames)
    {
        entries.addListener (this);
    }

    ~TreeTileList() override { entries.removeListener (this); }

    /** Tells of its entries' changes, as the preset and song lists do. */
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        if (tree.getParent() == entries)
            this->entryChanged (property);
    }

    void createNewTile() override
    {
        if (newTile != nullptr)
            this->addLibraryTile (newTile());
    }

    void forEachEntry (const LibraryTileListBase::EntryFunction& f) override
    {
        for (const auto& child : entries)
            f (child);
    }

    bool entryMatchesSearch (const juce::ValueTree& e, const juce::String& word) override
    {
        return LibraryFilter::tagMatches (e, word) || (names && LibraryFilter::nameBeginsWith (e, word));
    }

    bool entryMatchesFilter (const juce::ValueTree& e, const juce::String& token) override
    {
        return LibraryFilter::matchesPillToken (e, token);
    }

    /** With keyed set, the list matches on the keys the filter reads once
        per entry, as the preset and song lists do. */
    LibraryTileListBase::KeyedMatch getKeyedMatch() const override
    {
        if (! keyed)
            return LibraryTileListBase::KeyedMatch::none;
        return names ? LibraryTileListBase::KeyedMatch::tagsAndNames : LibraryTileListBase::KeyedMatch::tags;
    }

    std::unique_ptr<LibraryTileBase> createLibraryEntryComponent (const juce::ValueTree& e, const juce::ValueTree& a,
                                                                  const juce::ValueTree& b) override
    {
        return std::make_unique<Tile> (e, a, b, this->onTileClicked, this->onActionsClicked);
    }

    /** Marks every tile it builds, as a list marks its active entry. */
    void tileBuilt (LibraryTileBase& tile) override
    {
        if (markBuiltTiles)
            tile.setSelected (true);
    }

    juce::StringArray shownNames() const
    {
        juce::StringArray result;
        for (int i = 0; i < this->getNumShownEntries(); ++i)
            result.add (this->getShownEntry (i).getProperty (MediaEntry::nameId).toString());
        return result;
    }

    juce::ValueTree entries;
    bool names;
    bool markBuiltTiles = false;
    bool keyed = false;
    std::function<std::unique_ptr<LibraryTileBase>()> newTile;
};

/** A preset tile as the preset grid shows one: the cover with the part's
    swatch and the marks read from the entry ("local", "onDevice", "colour"). */
class SwatchTile : public LibraryTileGrid
{
public:
    SwatchTile (const juce::ValueTree& entryTree, const juce::ValueTree& a, const juce::ValueTree& b,
                TreeCallback onCover, TreeCallback onMore)
        : LibraryTileGrid (a, b, std::move (onMore)), entry (entryTree)
    {
        // The preset tiles' shared look: corner 6, outline 1.3.
        auto swatch = std::make_unique<ValueTreeImageButtonWithColourSwatch> (getPresetCoverLook());
        swatch->setMarks (
            juce::Colour ((juce::uint32) (juce::int64) entry.getProperty ("colour", (juce::int64) 0xff5028f5)),
            entry.getProperty ("local", false), entry.getProperty ("onDevice", false));
        const auto cover = MediaEntry (entry).getCoverImage();
        swatch->setImages (false, true, true, cover, 1.0f, {}, cover, 0.8f, {}, cover, 0.6f, {});
        swatch->tree = entry;
        swatch->onTreeClick = std::move (onCover);
        coverButton = std::move (swatch);
        addAndMakeVisible (*coverButton);

        moreButton.tree = entry;
        setNameFontHeight (17.0f);
        nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
        nameLabel.setText (entry.getProperty (MediaEntry::nameId).toString(), juce::dontSendNotification);
        addAndMakeVisible (nameLabel);
        setSelected (entry.getProperty ("selected", false));
    }

    juce::ValueTree getLibraryEntryVT() override { return entry; }

    juce::ValueTree entry;
};

using RowTile = NamedTile<LibraryTileRow>;
using GridTile = NamedTile<GridShape>;
using RowList = TreeTileList<LibraryTileListRows, RowTile>;
using GridList = TreeTileList<LibraryTileListGrid, GridTile>;
using SwatchGridList = TreeTileList<LibraryTileListGrid, SwatchTile>;

/** A library screen over one tile list in a viewport, as the preset and
    song screens hold theirs. */
template <typename List>
class DemoLibraryView : public LibraryView
{
public:
    DemoLibraryView (const juce::ValueTree& props, const juce::ValueTree& persistent, const juce::ValueTree& runtime,
                     const juce::ValueTree& entries, const juce::String& title)
        : LibraryView (props, persistent, runtime), list (entries)
    {
        setTitle (title);
        titleLabel.setText (title, juce::dontSendNotification);
        searchEditor.setTextToShowWhenEmpty ("Search", juce::Colour (0xffd3d3d3));
        viewport.setScrollBarsShown (true, false);
        viewport.setViewedComponent (&list, false);
        addAndMakeVisible (viewport);
        list.rebuildTileList();
    }

    juce::ValueTree getBrenvikViewPropertyVT (const juce::String& name, const juce::ValueTree&, bool) const override
    {
        return BrenvikViewProperties (name).valueTree;
    }
    LibraryTileListBase* getLibraryTileList() override { return &list; }
    juce::Viewport* getLibraryViewPort() override { return &viewport; }
    void onFilterChange (const juce::String& text) override { list.setFilter (text); }
    void resizedDerived (juce::Rectangle<int> area) override
    {
        viewport.setBounds (area);
        list.setBounds (4, 0, juce::jmax (0, area.getWidth() - 8), area.getHeight());
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    List list;
    juce::Viewport viewport;
};
} // namespace LibraryTestSupport
