/*
 * Builds the viewer sheet and keeps it in step with the item's tree. The constructor creates the
 * child components and calls update, which copies the tree's values into them and decides which
 * are shown; resizedDerived and Content::layout then place what update left visible, so values
 * must be refreshed before they are laid out. A property change runs update again with a new
 * layout. Clicks go from Content and NavigationTab back to the viewer, which opens another view,
 * activates the song or starts the preset transfer. That transfer reports back through callbacks
 * that may arrive after the sheet is gone.
 */
#include "ui/library/MetadataViewerDialogContent.h"

#include "ui/framework/GlyphSet.h"
#include "ui/framework/ViewController.h"
#include "ui/library/DeleteDialog.h"
#include "ui/library/MetadataDialog.h"
#include "ui/library/PresetTransferFlow.h"

// Defined here so that the header, whose default hook calls it, does not need to include
// DeleteDialog.h.
juce::ValueTree MetadataViewerDialogContent::makeDeleteDialogProperties (const juce::ValueTree& item)
{
    return DeleteDialog::createKVP (MediaEntry (item));
}

namespace
{
const juce::Colour buttonGrey (0xff323232);
const juce::Colour actionBlue (0xff1ebeff);
// The leading byte is alpha: 0xbf is 191 of 255, about 75 percent opaque.
const juce::Colour translucentWhite (0xbfffffff);

void setButtonLook (juce::Button& button)
{
    button.setColour (juce::TextButton::buttonColourId, buttonGrey);
    button.setColour (juce::TextButton::buttonOnColourId, buttonGrey);
    // JUCE's V4 look draws a text button's outline in the ComboBox outline colour, so making that
    // colour transparent removes the border.
    button.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
}
/** One row of equal cells, each item as large as its cell. */
void fillGridRow (juce::Grid& grid, int width, int height)
{
    const auto n = grid.items.size();
    grid.templateRows = { juce::Grid::TrackInfo (juce::Grid::Fr (1)) };
    grid.templateColumns.clear();
    for (int i = 0; i < n; ++i)
        grid.templateColumns.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));
    // Takes 7 pixels between neighbours off the width and shares out the rest: three items in 344
    // give (344 - 14) / 3 = 110 each. An empty grid skips the division by zero, and a width
    // smaller than the gaps gives 0 instead of a negative cell.
    const auto cell = n > 0 ? juce::jmax (0.0f, ((float) width - 7.0f * (float) (n - 1)) / (float) n) : 0.0f;
    for (auto& item : grid.items)
    {
        item.width = cell;
        item.height = (float) height;
    }
}
} // namespace

juce::String MetadataViewerDialogContent::getActionText (MediaLocations::TransferCode toDevice)
{
    return MediaLocations::getTransferCodeText (toDevice).toUpperCase();
}

// Names the refused codes, so a code added to the enumeration later leaves the button enabled
// until it is listed here.
bool MetadataViewerDialogContent::isActionEnabled (MediaLocations::TransferCode toDevice)
{
    return toDevice != MediaLocations::pleaseConnect && toDevice != MediaLocations::pleaseConnectViaUsb &&
           toDevice != MediaLocations::filesMissing;
}

juce::String MetadataViewerDialogContent::formatTempo (double tempo)
{
    // %g keeps at most six significant digits, so 123.4567 becomes "123.457". Even a value with
    // sign and exponent fits well within 32 characters.
    char text[32];
    std::snprintf (text, sizeof (text), "%g", tempo);
    return text;
}

//==============================================================================
MetadataViewerDialogContent::Content::Content (MetadataViewerDialogContent& owner)
    : viewer (owner), grid (MetadataContentBase::createDefaultGrid())
{
    boldLookAndFeel.fontHeight = 16.0f;
    regular27LookAndFeel.fontHeight = 27.0f;
    regular15LookAndFeel.fontHeight = 15.0f;

    // The label does not own its look and feel. The look and feel members are declared before the
    // labels and buttons that use them, so they are destroyed after them; keep that order in the
    // class.
    artistLabel.setLookAndFeel (&boldLookAndFeel);
    artistLabel.setColour (juce::Label::textColourId, translucentWhite);
    // A scale of 1 stops JUCE from squeezing a long name horizontally; text that does not fit is
    // shortened instead.
    artistLabel.setMinimumHorizontalScale (1.0f);
    artistLabel.setBorderSize ({});
    // Clicks and drags that start on the label fall through to the column beneath it.
    artistLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (artistLabel);

    detailsButton.icon = GlyphSet::createDrawable ("Glyphs/Edit");
    detailsButton.label.setText (TRANS ("Details"), juce::dontSendNotification);
    detailsButton.label.setLookAndFeel (&regular15LookAndFeel);
    detailsButton.onClick = [this] { viewer.openDetails(); };

    actionButton.setColour (juce::TextButton::buttonColourId, actionBlue);
    actionButton.setColour (juce::TextButton::buttonOnColourId, actionBlue);
    actionButton.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    actionButton.onClick = [this] { viewer.runAction(); };
    addAndMakeVisible (actionButton);

    // Key and tempo are set up and added as children for songs alone. For a preset they stay
    // without a parent, and update does not put them into the grid.
    juce::Array<juce::Button*> buttons { &detailsButton };
    if (viewer.isSong())
    {
        keyButton.lowerLabel.setText (TRANS ("Key"), juce::dontSendNotification);
        bpmButton.lowerLabel.setText (TRANS ("BPM"), juce::dontSendNotification);
        keyButton.onClick = [this] { viewer.navigateToSongEntryContextDialog ("Edit Key"); };
        bpmButton.onClick = [this] { viewer.navigateToSongEntryContextDialog ("Edit Tempo"); };
        buttons.add (&keyButton);
        buttons.add (&bpmButton);
    }
    for (auto* button : buttons)
    {
        setButtonLook (*button);
        // Buttons with two labels get the large font for the value above and the small one for the
        // caption below. The Details button already received its font above.
        if (auto* twoTexts = dynamic_cast<DoubleTextButton*> (button))
        {
            twoTexts->upperLabel.setLookAndFeel (&regular27LookAndFeel);
            twoTexts->lowerLabel.setLookAndFeel (&regular15LookAndFeel);
        }
        addAndMakeVisible (button);
    }
}

void MetadataViewerDialogContent::Content::paint (juce::Graphics& g)
{
    // layout leaves these bounds empty when there is no description, and update clears them until
    // the next layout, so stale text is not drawn in between.
    if (descriptionBounds.getWidth() > 0.0f && descriptionBounds.getHeight() > 0.0f)
        descriptionLayout.draw (g, descriptionBounds);
}

// Stacks the visible items from top to bottom with 15 pixels of margin and gap, then sets the
// column's own height from the last one. An item that is hidden or empty takes neither height nor
// gap. For example, an artist line of 16 covers 15 to 31, and a description 40 high then covers 46
// to 86.
void MetadataViewerDialogContent::Content::layout (int width)
{
    const auto w = juce::jmax (0, width - 30);
    // Limits the heights and gaps together to 1000 pixels, so the column with its two margins is
    // at most 1030 high. Once the budget is used up, further items get height 0.
    int budget = 1000;
    int y = 15;

    // Each item takes its gap and height out of what is left of the column.
    const auto place = [&] (int wanted, bool gap) -> juce::Rectangle<int>
    {
        const auto g = gap ? juce::jmin (15, budget) : 0;
        budget -= g;
        const auto h = juce::jmin (wanted, budget);
        budget -= h;
        juce::Rectangle<int> r (15, y + g, w, h);
        y = r.getBottom();
        return r;
    };
    // Stays true until something has been placed, so whichever item comes first starts at 15
    // without an extra gap.
    bool first = true;

    if (artistLabel.isVisible())
    {
        artistLabel.setBounds (place ((int) boldLookAndFeel.fontHeight, false));
        first = false;
    }

    descriptionBounds = {};
    if (description.getText().isNotEmpty())
    {
        // The huge height limit lets the text take its natural height at this width; place then
        // cuts that to the remaining budget.
        descriptionLayout.createLayout (description, (float) w, 10000000.0f);
        descriptionBounds = place ((int) std::ceil (descriptionLayout.getHeight()), ! first).toFloat();
        first = false;
    }
    else
    {
        descriptionLayout = juce::TextLayout();
    }

    // Both conditions matter because update hides the tags and also takes them out of the column
    // when the list is empty.
    if (tags.isVisible() && tags.getParentComponent() == this)
    {
        tags.setBounds (place (15, ! first));
        first = false;
    }

    if (! grid.items.isEmpty())
    {
        const auto area = place (70, ! first);
        fillGridRow (grid, area.getWidth(), area.getHeight());
        grid.performLayout (area);
        first = false;
    }

    if (actionButton.isVisible())
        actionButton.setBounds (place (50, ! first));

    // The viewport watches the size of its content, so this call is what sets the scroll range.
    setSize (width, juce::jmax (0, y + 15));
}

//==============================================================================
MetadataViewerDialogContent::NavigationTab::NavigationTab (MetadataViewerDialogContent& owner)
    : viewer (owner), grid (MetadataContentBase::createDefaultGrid())
{
    setUpButton (deleteButton, "Glyphs/Delete", juce::Colour (0xffff2d55));
    setUpButton (duplicateButton, "Glyphs/Duplicate", juce::Colours::white);
    setUpButton (shareButton, "Glyphs/Share", juce::Colours::white);

    deleteButton.onClick = [this]
    {
        // The hook may be empty, and the tab may be outside a ViewController; in either case the
        // click does nothing.
        if (! viewer.deleteDialogProperties)
            return;
        if (auto* controller = viewer.findParentComponentOfClass<ViewController>())
            controller->navigateTo (viewer.deleteDialogProperties (viewer.getItemTree()),
                                    viewer.findParentComponentOfClass<BrenvikView>());
    };
    duplicateButton.onClick = [this] { viewer.duplicate(); };
    shareButton.onClick = [this]
    {
        if (viewer.isSong())
            viewer.navigateToSongEntryContextDialog ("Share Song");
    };
}

void MetadataViewerDialogContent::NavigationTab::setUpButton (juce::DrawableButton& button, const juce::String& glyph,
                                                              juce::Colour colour)
{
    // Dividing by 1.4 darkens the colour: white goes from 255 to about 182 per channel. This tone
    // serves the hover and disabled images, while the pressed image fades the original colour.
    const auto darker = juce::Colour::fromFloatRGBA (colour.getFloatRed() / 1.4f, colour.getFloatGreen() / 1.4f,
                                                     colour.getFloatBlue() / 1.4f, 1.0f);
    const auto normal = GlyphSet::createDrawable (glyph, colour);
    // The cast selects the withAlpha overload that takes 0 to 255 rather than a fraction; 0x4c is
    // about 30 percent.
    const auto over = GlyphSet::createDrawable (glyph, darker.withAlpha ((juce::uint8) 0x4c));
    const auto pressed = GlyphSet::createDrawable (glyph, colour.withAlpha ((juce::uint8) 0x40));
    const auto disabled = GlyphSet::createDrawable (glyph, darker.withAlpha ((juce::uint8) 0x80));
    // DrawableButton makes its own copies of the images, so the local drawables may be destroyed
    // when this method returns.
    button.setImages (normal.get(), over.get(), pressed.get(), disabled.get());
    grid.items.add (juce::GridItem (button));
    addAndMakeVisible (button);
}

void MetadataViewerDialogContent::NavigationTab::paint (juce::Graphics& g)
{
    juce::Path shape;
    const auto b = getLocalBounds().toFloat();
    // The four flags round the two upper corners and leave the lower ones square, since the tab
    // sits on the sheet's bottom edge.
    shape.addRoundedRectangle (b.getX(), b.getY(), b.getWidth(), b.getHeight(), 12.0f, 12.0f, true, true, false, false);
    g.setColour (juce::Colour (0xff2e2e2e));
    g.fillPath (shape);
}

void MetadataViewerDialogContent::NavigationTab::resized()
{
    // The icons share a strip of at most 23 pixels, centred vertically: in a tab 80 high it starts
    // at 40 - 11 = 29.
    const auto strip = juce::jmin (getHeight(), 23);
    fillGridRow (grid, getWidth(), strip);
    grid.performLayout ({ 0, getHeight() / 2 - strip / 2, getWidth(), strip });
}

//==============================================================================
MetadataViewerDialogContent::MetadataViewerDialogContent (VoidFunction closeFunction,
                                                          const juce::ValueTree& viewPropertiesTree,
                                                          const juce::ValueTree& persistentTree,
                                                          const juce::ValueTree& runtimeTree)
    : MetadataContentBase (std::move (closeFunction), viewPropertiesTree, persistentTree, runtimeTree, false)
{
    // This must come before the update call below, which reads the key from the tuning.
    if (isSong())
        tuning.wrap (getItemTree());
    else
        presetTransfers.init (persistentTree, runtimeTree);

    titleLookAndFeel.fontHeight = 38.0f;
    cover.setInterceptsMouseClicks (false, false);
    titleLabel.setInterceptsMouseClicks (false, false);
    titleLabel.setJustificationType (juce::Justification::bottomLeft);
    titleLabel.setLookAndFeel (&titleLookAndFeel);
    titleLabel.setColour (juce::Label::textColourId, translucentWhite);
    titleLabel.setMinimumHorizontalScale (1.0f);
    titleLabel.setBorderSize ({});

    content = new Content (*this);
    // Passing true hands ownership to the viewport, which deletes the content; the viewer's
    // pointer must not be deleted separately. The content has to exist before update, which
    // dereferences it unchecked.
    viewport.setViewedComponent (content, true);
    viewport.setScrollBarsShown (true, false, true, false);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    addAndMakeVisible (viewport);
    // Later children are drawn over earlier ones, so the title must be added after the cover to
    // appear on top of it.
    addAndMakeVisible (cover);
    addAndMakeVisible (titleLabel);

    if (isSong())
    {
        navigationTab = std::make_unique<NavigationTab> (*this);
        addAndMakeVisible (*navigationTab);
    }
    // No layout is requested because the sheet has no size yet.
    update (false);
}

MetadataViewerDialogContent::~MetadataViewerDialogContent()
{
    titleLabel.setLookAndFeel (nullptr);
}

// Rewrites the whole sheet from the tree on every call instead of tracking what changed, so it can
// be repeated at any time. An item that is not local shows no artist, description, tags or button
// row: its column is the action button alone, from 15 to 65, in a content height of 80.
void MetadataViewerDialogContent::update (bool relayout)
{
    const auto& item = getItemTree();
    cover.setImage (mediaEntry->getCoverImage(), juce::RectanglePlacement::centred);
    cover.repaint();
    titleLabel.setText (item.getProperty (MediaEntry::nameId).toString(), juce::dontSendNotification);

    if (navigationTab != nullptr)
    {
        navigationTab->deleteButton.setEnabled (isEditable());
        navigationTab->duplicateButton.setEnabled (isLocal());
        navigationTab->shareButton.setEnabled (false);
    }

    const auto local = isLocal();
    const auto editable = isEditable();
    auto& c = *content;
    // The grid is rebuilt from nothing, otherwise each update would add the same buttons again and
    // make the cells narrower.
    c.grid.items.clear();
    c.descriptionBounds = {};
    // All three are hidden first; those that enter the grid are shown again below, so a button
    // that no longer applies disappears.
    for (auto* button : { static_cast<juce::Component*> (&c.detailsButton),
                          static_cast<juce::Component*> (&c.keyButton), static_cast<juce::Component*> (&c.bpmButton) })
        button->setVisible (false);

    if (local)
    {
        if (editable)
            c.grid.items.add (juce::GridItem (c.detailsButton));
        if (isSong())
        {
            c.keyButton.upperLabel.setText (tuning.isBound() ? tuning.getKey() : juce::String(),
                                            juce::dontSendNotification);
            c.bpmButton.upperLabel.setText (formatTempo ((double) item.getProperty (SongEntry::tempoId, 0.0)),
                                            juce::dontSendNotification);
            c.grid.items.add (juce::GridItem (c.keyButton));
            c.grid.items.add (juce::GridItem (c.bpmButton));
            c.keyButton.setEnabled (editable);
            c.bpmButton.setEnabled (editable);
        }
        for (auto& gridItem : c.grid.items)
            c.addAndMakeVisible (gridItem.associatedComponent);
    }

    // Enabled first and disabled below if the code demands it, so the button recovers when, say, a
    // device is connected after the last update.
    c.actionButton.setEnabled (true);
    const auto code = getTransferCode().toDevice;
    const auto text = getActionText (code);
    if (c.actionButton.getButtonText() != text)
        c.actionButton.setButtonText (text);
    if (! isActionEnabled (code))
        c.actionButton.setEnabled (false);

    const auto tagList = local ? mediaEntry->getTagList() : juce::StringArray();
    c.tags.setTags (tagList);
    if (tagList.isEmpty())
    {
        c.tags.setVisible (false);
        c.removeChildComponent (&c.tags);
    }
    else
    {
        c.addAndMakeVisible (c.tags);
    }

    const auto descriptionText = local ? item.getProperty (MediaEntry::descriptionId).toString() : juce::String();
    // append adds to the text already there, so a new string is needed or the description would
    // grow with every update.
    c.description = juce::AttributedString();
    c.description.append (descriptionText, BrenvikLookAndFeel::getRegularFont().withHeight (14.0f),
                          juce::Colours::white);

    const auto artist = local ? item.getProperty (MediaEntry::artistId).toString() : juce::String();
    c.artistLabel.setVisible (artist.isNotEmpty());
    // The placeholder lets a translation put the name where its language needs it. Upper-casing
    // comes last and so covers the name too: "Ann" gives "BY ANN" in English.
    c.artistLabel.setText (TRANS ("by XYZ").replace ("XYZ", artist).toUpperCase(), juce::dontSendNotification);

    if (relayout)
        MetadataContentBase::resized();
}

// Divides the height between cover, tab and scrolling column, in that order of priority. A song
// sheet of 375 by 600 gets a cover of 315, a tab of 80 and 205 for the column; at a height of 350
// the tab shrinks to the 35 left and the column gets 0.
void MetadataViewerDialogContent::resizedDerived()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto ch = getCoverHeight (W, H);
    cover.setBounds (0, 0, W, ch);
    titleLabel.setBounds (cover.getBounds().reduced (15));

    auto rest = H - ch;
    if (navigationTab != nullptr)
    {
        const auto tab = juce::jmin (rest, 80);
        navigationTab->setBounds (0, H - tab, W, tab);
        rest -= tab;
    }
    viewport.setBounds (0, ch, W, rest);

    // The viewport needs its new bounds first, as they decide whether the scroll bar shows and how
    // much width the column can use.
    auto available = viewport.getWidth();
    if (viewport.getVerticalScrollBar().isVisible())
        available -= viewport.getScrollBarThickness();
    content->layout (juce::jmax (0, available));
    // The description is painted, not a child component, so new text in a column of unchanged size
    // would not appear without this.
    content->repaint();
}

// Refreshes for whichever property changed. The posted call holds a bare this pointer, which
// relies on the poster being destroyed before the other members.
void MetadataViewerDialogContent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    poster.runOrPost ([this] { update (true); });
}

void MetadataViewerDialogContent::openDetails()
{
    // ValueTree objects share their data, so setting the view name without a copy would change
    // this viewer's own properties. The remaining properties are handed to the editor as they are.
    auto copy = viewProperties.valueTree.createCopy();
    copy.setProperty (BrenvikViewProperties::ViewNamePropertyId, editorViewName, nullptr);
    BrenvikViewProperties properties (copy);
    properties.setNavigateOut (NavigateOutProperty::goBackTwice, false);
    navigateTo (properties);
}

void MetadataViewerDialogContent::runAction()
{
    if (isSong())
    {
        // A song is activated and the sheet closes at once; for a preset the transfer flow decides
        // when to close.
        SongLibraryInterface::activateSongOnPavona (songEntry, runtimeDeviceTree);
        closeOnce();
        return;
    }
    sendOrPlayPreset();
}

void MetadataViewerDialogContent::sendOrPlayPreset()
{
    const auto part =
        LumoMode::getModeId (viewProperties.valueTree.getProperty (BrenvikViewProperties::ModeId).toString());
    const juce::Uuid uuid (getItemTree().getProperty (MediaEntry::uuidId).toString());
    // A hook set by the owner replaces the whole built-in flow, and then has to do the progress,
    // navigation and closing itself.
    if (presetAction)
    {
        presetAction (*this, part, uuid, getTransferCode());
        return;
    }

    // The flow can call back after the sheet has been closed and deleted. The safe pointer turns
    // null then, and the four callbacks check it before touching the viewer.
    juce::Component::SafePointer<MetadataViewerDialogContent> self (this);
    PresetTransferFlow::handlePlayPresetAction (
        TransferDirection::toDevice, presetTransfers, part, uuid, persistentDeviceTree, runtimeDeviceTree,
        getTransferCode(),
        [self]
        {
            if (self != nullptr)
                self->showProgress();
        },
        [self]
        {
            if (self != nullptr)
                self->hideProgress();
        },
        [self] (juce::ValueTree properties)
        {
            if (self != nullptr)
                self->navigateController (properties);
        },
        [self]
        {
            if (self != nullptr)
                self->closeOnce();
        });
}

void MetadataViewerDialogContent::showProgress()
{
    poster.runOrPost (
        [this]
        {
            // The controller is looked up when the queued step runs, since the viewer may have
            // left its parent by then; without one no dialog is opened and the handle stays as it
            // was.
            if (auto* controller = findParentComponentOfClass<ViewController>())
                progressHandle = controller->showProgressDialog ("Progress Dialog", NavigateOutProperty::goBackTwice);
        });
}

void MetadataViewerDialogContent::hideProgress()
{
    poster.runOrPost (
        [this]
        {
            if (auto* controller = findParentComponentOfClass<ViewController>())
                controller->hideProgressDialog (std::exchange (progressHandle, 0));
        });
}

void MetadataViewerDialogContent::navigateController (const juce::ValueTree& viewPropertiesTree)
{
    if (auto* controller = findParentComponentOfClass<ViewController>())
        controller->navigateTo (viewPropertiesTree, findParentComponentOfClass<BrenvikView>());
}

void MetadataViewerDialogContent::duplicate()
{
    if (isSong())
        songLibrary.duplicateSong (getItemTree());
    // Closes whether or not a copy was made.
    closeOnce();
}
