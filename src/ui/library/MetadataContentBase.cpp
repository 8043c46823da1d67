/*
 * Finds the item a metadata sheet is about and answers for its file, its rights and its transfers.
 * The constructor takes kind and uuid from the view properties, wraps the index and library of
 * that kind, and puts the item into both the kind's own record and mediaEntry. The questions are
 * then worked out anew at each call from mediaEntry and the index, so nothing has to be refreshed
 * when a tree changes; the derived class hears of such changes as the listener.
 */
#include "ui/library/MetadataContentBase.h"

#include "ui/framework/ViewController.h"
#include "ui/library/SongEntryContext.h"

// These strings are built during static initialisation, in no fixed order against the statics of
// other files. Code that runs that early has to use the constexpr names, which need no building.
const juce::String MetadataContentBase::viewerViewName (viewerDialogName);
const juce::String MetadataContentBase::editorViewName (editorDialogName);

std::unique_ptr<juce::Drawable> MetadataContentBase::createCloseGlyph (juce::Colour discColour)
{
    auto glyph = std::make_unique<juce::DrawableComposite>();

    auto disc = std::make_unique<juce::DrawablePath>();
    juce::Path circle;
    circle.addEllipse (0.0f, 0.0f, 72.0f, 72.0f);
    disc->setPath (circle);
    disc->setFill (discColour);
    // A DrawableComposite deletes its children, so release hands the disc over to it.
    glyph->addAndMakeVisible (disc.release());

    auto cross = std::make_unique<juce::DrawablePath>();
    juce::Path lines;
    // The cross spans 25.5 to 46.5 on both axes, 21 units about the disc's centre at 36. The
    // second startNewSubPath lifts the pen, so the two strokes are not joined along the side.
    lines.startNewSubPath (25.5f, 25.5f);
    lines.lineTo (46.5f, 46.5f);
    lines.startNewSubPath (46.5f, 25.5f);
    lines.lineTo (25.5f, 46.5f);
    cross->setPath (lines);
    cross->setFill (juce::Colours::transparentBlack);
    cross->setStrokeFill (juce::Colours::white);
    cross->setStrokeType (juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    glyph->addAndMakeVisible (cross.release());

    glyph->setBoundingBox (juce::Rectangle<float> (0.0f, 0.0f, 72.0f, 72.0f));
    return glyph;
}

MetadataContentBase::MetadataContentBase (VoidFunction closeFunction, const juce::ValueTree& viewPropertiesTree,
                                          const juce::ValueTree& persistentTree, const juce::ValueTree& runtimeTree,
                                          bool editCopy)
    : DarkBrenvikDialogContent (std::move (closeFunction), viewPropertiesTree, persistentTree, runtimeTree)
{
    // The cast picks withAlpha's byte overload, where 0x80 is 128 of 255, about half opaque; the
    // float overload would expect 0 to 1.
    const auto normal = createCloseGlyph (juce::Colour (0xff000000).withAlpha ((juce::uint8) 0x80));
    const auto over = createCloseGlyph (juce::Colour (0xff555555).withAlpha ((juce::uint8) 0x4c));
    const auto pressed = createCloseGlyph (juce::Colour (0xff555555).withAlpha ((juce::uint8) 0x40));
    const auto disabled = createCloseGlyph (juce::Colour (0xff808080).withAlpha ((juce::uint8) 0x80));
    closeButton.setImages (normal.get(), over.get(), pressed.get(), disabled.get());
    closeButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));

    // A kind that is neither preset nor song, or a uuid that is not found, leaves item invalid.
    // The sheet is still built, so derived code must cope with an invalid item.
    const auto kind = viewPropertiesTree.getProperty (BrenvikViewProperties::referenceTypeId).toString();
    const auto uuid = viewProperties.getUuid();
    juce::ValueTree item;

    if (kind == PresetEntry::PresetEntryId.toString())
    {
        presetLibraryInterface.init (persistentDeviceTree, runtimeDeviceTree);
        presetLocations.wrap (persistentDeviceTree);
        presetLibrary.wrap (runtimeDeviceTree);
        listenedLocations = presetLocations.valueTree;
        item = presetLibrary.isBound() ? presetLibrary.getPreset (uuid) : juce::ValueTree();
        // A ValueTree is a handle to shared data: without the copy, each edit would show in the
        // library at once. The copy has no parent, so its changes do not travel up to the
        // library's listeners either.
        if (item.isValid() && editCopy)
            item = item.createCopy();
        if (item.isValid())
            presetEntry.wrap (item);
    }
    else if (kind == SongEntry::SongEntryId.toString())
    {
        songLibraryInterface.init (runtimeDeviceTree, persistentDeviceTree);
        songLocations.wrap (persistentDeviceTree);
        songLibrary.wrap (runtimeDeviceTree);
        listenedLocations = songLocations.valueTree;
        item = MediaEntry::findChildWithUuid (songLibrary.valueTree, uuid);
        if (item.isValid() && editCopy)
            item = item.createCopy();
        if (item.isValid())
            songEntry.wrap (item);
    }

    // Made even for an invalid item, because the methods below use mediaEntry without testing the
    // pointer.
    mediaEntry = std::make_unique<MediaEntry> (item);
    // For the editor this is the copy, so the listener hears the edits and not what happens to the
    // library's own entry.
    listenedItem = item;
    listenedComm = commProperties.valueTree;

    // JUCE keeps listeners with the ValueTree object, not with the data it refers to. Hence the
    // three members, reached by pointer: the destructor must remove the listener from these same
    // objects.
    for (auto* tree : { &listenedLocations, &listenedItem, &listenedComm })
        tree->addListener (this);
}

MetadataContentBase::~MetadataContentBase()
{
    for (auto* tree : { &listenedLocations, &listenedItem, &listenedComm })
        tree->removeListener (this);
}

void MetadataContentBase::resized()
{
    // Placed before the derived layout runs, as that may measure from the button's bounds.
    closeButton.setBounds (13, 13, 72, 72);
    resizedDerived();
}

juce::Grid MetadataContentBase::createDefaultGrid()
{
    juce::Grid grid;
    grid.justifyItems = juce::Grid::JustifyItems::center;
    grid.alignItems = juce::Grid::AlignItems::center;
    grid.justifyContent = juce::Grid::JustifyContent::spaceEvenly;
    grid.alignContent = juce::Grid::AlignContent::spaceEvenly;
    grid.autoFlow = juce::Grid::AutoFlow::columnDense;
    grid.columnGap = juce::Grid::Px (7);
    grid.rowGap = juce::Grid::Px (7);
    return grid;
}

const MediaLocations& MetadataContentBase::getKindLocations() const
{
    // Whatever is not a song, an invalid item included, is looked up among the presets.
    return isSong() ? songLocations : presetLocations;
}

bool MetadataContentBase::isLocal() const
{
    const auto& locations = getKindLocations();
    if (! locations.isBound())
        return false;
    const juce::Uuid uuid (mediaEntry->valueTree.getProperty (MediaEntry::uuidId).toString());
    const auto file = locations.getLocalFile (uuid);
    // An entry in the index is not enough: a file deleted since, or a folder at that path, does
    // not count as local.
    return file != juce::File() && file.existsAsFile();
}

bool MetadataContentBase::isEditable() const
{
    const auto& item = mediaEntry->valueTree;
    // A missing flag counts as false, so an item without either property is editable once it is
    // local.
    return isLocal() && ! (bool) item.getProperty (MediaEntry::readOnlyId, false) &&
           ! (bool) item.getProperty (MediaEntry::factoryId, false);
}

MediaLocations::TransferCodeDirections MetadataContentBase::getTransferCode() const
{
    const auto presetLibraryTree = runtimeDeviceTree.getChildWithName (PresetLibrary::PresetLibraryId);
    auto codes = getKindLocations().getTransferCode (runtimeDeviceTree, appProperties.getCommType(),
                                                     mediaEntry->valueTree, presetLibraryTree);

    // The test looks at toDevice alone, but both directions are replaced: a factory preset that
    // would ask for a version gets sendToDevice one way and play the other.
    if (codes.toDevice == MediaLocations::pleaseSelectVersion &&
        (bool) presetEntry.valueTree.getProperty (MediaEntry::factoryId, false))
        codes = { MediaLocations::sendToDevice, MediaLocations::play };
    return codes;
}

void MetadataContentBase::navigateToSongEntryContextDialog (juce::StringRef viewName,
                                                            NavigateOutProperty::Id navigateOut)
{
    const juce::Uuid uuid (mediaEntry->valueTree.getProperty (MediaEntry::uuidId).toString());
    const auto properties =
        SongEntryContext::getKvpWithSongEntryContext (viewName, uuid, mediaEntry->valueTree, navigateOut);
    // Without a ViewController above it, as before the sheet is added to one, the call does
    // nothing.
    if (auto* controller = findParentComponentOfClass<ViewController>())
        controller->navigateTo (properties);
}
