/*
 * Edits a copy of a song or preset and, on Save, carries it to the disk, the location index and
 * the library. Typing goes from each field through a juce::Value into the copy, and the tree
 * listener then refreshes title and cover. save keeps a strict order: pending text, checks, file,
 * read-back and checksum, index, library, new snapshot, close. A failure up to the read-back shows
 * an error and returns with the sheet open and index and library untouched. Closing with unsaved
 * edits puts the snapshot back.
 */
#include "ui/library/MetadataEditorDialogContent.h"

#include "foundation/Crc16Step.h"
#include "foundation/DebugLog.h"
#include "foundation/Pathfinder.h"
#include "ui/framework/MaxLengthInputFilter.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/MessageDialogProperties.h"
#include "ui/framework/ViewController.h"
#include "ui/library/ImageSelectorView.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace
{
// One row of the form, from which the constructor makes a heading and an editor. The captions are
// kept untranslated; TRANS runs when the form is built.
struct Field
{
    const char* songCaption;
    const char* presetCaption;
    const juce::Identifier* property; // the identifiers are built by another file's statics
    int lines;
    bool limited;
};

// The order here is the order on screen and also that of the keyboard focus, as addEditor numbers
// the fields while it goes.
const Field fields[] = {
    { "Song Title", "Preset Title", &MediaEntry::nameId, 1, true },
    { "Artist", "Artist", &MediaEntry::artistId, 1, true },
    { "Description", "Description", &MediaEntry::descriptionId, 2, false },
    { "Tags", "Tags", &MediaEntry::tagListId, 1, false },
};
/** Hands the component to the owning list and gives it back typed. */
template <typename ComponentType>
ComponentType* keep (juce::OwnedArray<juce::Component>& owner, std::unique_ptr<ComponentType> component)
{
    // Taken before release empties the unique_ptr. The pointer stays good for as long as the list
    // holds the component.
    auto* raw = component.get();
    owner.add (component.release());
    return raw;
}

/** The places a path leads to, its own first, then each link's target in
    turn, each with the links of its folders resolved; empty when one cannot
    be read or the links go round. */
std::vector<juce::File> placesAlongLinks (const juce::File& file)
{
    namespace fs = std::filesystem;
    // Example: /u/Common/s is a link to ../x/t. The first round adds /u/Common/s, the second
    // resolves the folder /u/Common/../x and adds /u/x/t, which is no link, so both places are
    // returned.
    std::vector<juce::File> places;
    fs::path path (file.getFullPathName().toStdString());
    // The limit ends a ring such as a to b to a, which would otherwise never finish; it comes out
    // as an empty list.
    for (int hops = 0; hops < 40; ++hops)
    {
        std::error_code error;
        // Just the folder is resolved, not the last name, so that a link there is seen itself and
        // not skipped over. weakly_canonical also accepts folders that do not exist yet.
        const auto folder = fs::weakly_canonical (path.parent_path(), error);
        if (error)
            return {};
        path = folder / path.filename();
        places.emplace_back (juce::String (path.string()));
        // symlink_status looks at the link and not at its target. A name that does not exist is no
        // link and so ends the list, which covers a file that a save would create.
        if (! fs::is_symlink (fs::symlink_status (path, error)))
            return places;
        const auto target = fs::read_symlink (path, error);
        if (error)
            return {};
        // A relative target counts from the link's own folder, not from the program's working
        // directory.
        path = target.is_absolute() ? target : folder / target;
    }
    return {};
}
} // namespace

void MetadataEditorDialogContent::EditorLNF::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                                       juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 8.0f);
}

//==============================================================================
MetadataEditorDialogContent::AutoUpdatingEditor::AutoUpdatingEditor (const juce::ValueTree& boundTree,
                                                                     const juce::Identifier& property,
                                                                     juce::UndoManager& undo)
    : tree (boundTree), value (tree.getPropertyAsValue (property, &undo))
{
    // Filled without a change message and before onTextChange is set, so that showing the stored
    // text does not start the timer.
    setText (value.toString(), false);
    value.addListener (this);
    // Each key starts the wait anew: keys at 0, 300 and 600 ms lead to one write at about 1100 ms,
    // not three.
    onTextChange = [this] { startTimer (500); };
    onFocusLost = [this] { timerCallback(); };
}

MetadataEditorDialogContent::AutoUpdatingEditor::~AutoUpdatingEditor()
{
    value.removeListener (this);
}

void MetadataEditorDialogContent::AutoUpdatingEditor::timerCallback()
{
    // Stopping makes the timer fire once per pause in typing. Focus loss and save call this method
    // directly, so it has to be harmless when nothing is pending.
    stopTimer();
    if (value.toString() != getText())
        value = getText();
}

void MetadataEditorDialogContent::AutoUpdatingEditor::valueChanged (juce::Value&)
{
    // When the field's own write comes back the texts are equal, and text and caret are left
    // alone. A change from elsewhere is shown without a message, so it does not start the timer.
    if (getText() != value.toString())
        setText (value.toString(), false);
}

//==============================================================================
juce::File MetadataEditorDialogContent::getContentFolder()
{
    return Pathfinder (Pathfinder::commonDocuments, "Common").getFolder();
}

bool MetadataEditorDialogContent::isInContentFolder (const juce::File& file)
{
    // The user's own items live in the user's "Common" folder, the factory's
    // in the shared one. A save follows links: it writes where the file's
    // link leads and may create the file the last link names, so every place
    // along them must lie inside, whatever the path itself says.
    juce::Array<juce::File> folders;
    // The last place is the folder with its links followed, so that resolved paths are compared
    // with resolved paths: if Common is a link to /data/Common, its files are found under
    // /data/Common. A folder that cannot be resolved is left out and admits nothing.
    for (const auto& folder : { getContentFolder(), Pathfinder (Pathfinder::userDocuments, "Common").getFolder() })
        if (const auto places = placesAlongLinks (folder); ! places.empty())
            folders.add (places.back());
    const auto places = placesAlongLinks (file);
    // The test for empty is needed because all_of is true for an empty range: a path that could
    // not be followed would otherwise pass.
    return ! places.empty() && std::all_of (places.begin(), places.end(),
                                            [&folders] (const juce::File& place)
                                            {
                                                return std::any_of (folders.begin(), folders.end(),
                                                                    [&place] (const juce::File& folder)
                                                                    { return place.isAChildOf (folder); });
                                            });
}

MetadataEditorDialogContent::MetadataEditorDialogContent (VoidFunction closeFunction,
                                                          const juce::ValueTree& viewPropertiesTree,
                                                          const juce::ValueTree& persistentTree,
                                                          const juce::ValueTree& runtimeTree)
    : MetadataContentBase (std::move (closeFunction), viewPropertiesTree, persistentTree, runtimeTree, true)
{
    titleLookAndFeel.fontHeight = 38.0f;
    editorLookAndFeel.fontHeight = 16.0f;
    // A deep copy, taken before any field is bound, so it holds the item as it was opened; onClose
    // goes back to it.
    entrySnapshot = getItemTree().createCopy();
    itemUuid = juce::Uuid (getItemTree().getProperty (MediaEntry::uuidId).toString());
    setLookAndFeel (&editorLookAndFeel);

    fieldsLayout.flexDirection = juce::FlexBox::Direction::column;
    // Items that do not fit the height start a second column. contentHeight must therefore cover
    // the heights and margins of the whole column; whoever adds an item has to add to it too, as
    // the cover, addHeading and addEditor do.
    fieldsLayout.flexWrap = juce::FlexBox::Wrap::wrap;
    fieldsLayout.alignContent = juce::FlexBox::AlignContent::flexStart;
    fieldsLayout.alignItems = juce::FlexBox::AlignItems::flexStart;
    fieldsLayout.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    auto* cover = keep (fieldComponents, std::make_unique<ValueTreeImageButton>());
    coverButton = cover;
    cover->onClick = [this] { openCoverPicker(); };
    cover->roundedLookAndFeel.cornerSize = 12.0f;
    cover->roundedLookAndFeel.frameThickness = 3.0f;
    cover->tree = getItemTree();
    fieldsLayout.items.add (juce::FlexItem (*cover).withHeight (315.0f).withMargin ({ 0, 0, 15, 0 }));
    // The cover takes 315 and a margin of 15, so 5 of these 335 stay unused.
    contentHeight += 335;
    fieldsHolder.addAndMakeVisible (cover);

    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setLookAndFeel (&titleLookAndFeel);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xbfffffff));
    titleLabel.setMinimumHorizontalScale (1.0f);
    titleLabel.setBorderSize ({});
    // The title lies over the top of the scrolled form, from y 13 to 85 where the form starts at
    // 30. It stays in front but lets clicks and drags through to the form.
    titleLabel.setInterceptsMouseClicks (false, false);
    titleLabel.setAlwaysOnTop (true);
    addAndMakeVisible (titleLabel);

    for (const auto& field : fields)
    {
        addHeading (TRANS (isSong() ? field.songCaption : field.presetCaption));
        addEditor (*field.property, field.limited, field.lines);
    }

    saveButton.onClick = [this] { save(); };
    saveButton.setButtonText (TRANS ("Save").toUpperCase());
    // focusOrder has been raised once per field by now, so the button comes after the last of
    // them.
    saveButton.setExplicitFocusOrder (focusOrder);
    saveButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1ebeff));
    saveButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff1ebeff));
    addAndMakeVisible (saveButton);

    // With false the viewport does not delete the holder, which is a member of this class.
    fieldsViewport.setViewedComponent (&fieldsHolder, false);
    fieldsViewport.setScrollBarsShown (true, false, true, false);
    fieldsViewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    addAndMakeVisible (fieldsViewport);

    update();
    // Called once by hand, so that the button is right from the start and not just after the first
    // half second.
    timerCallback();
    startTimer (500);
    poster.post ([this] { resized(); });
}

MetadataEditorDialogContent::~MetadataEditorDialogContent()
{
    stopTimer();
    // JUCE requires that no component still uses a LookAndFeel when it is destroyed, and both of
    // these belong to this object.
    titleLabel.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void MetadataEditorDialogContent::addHeading (const juce::String& text)
{
    auto* label = keep (fieldComponents, std::make_unique<juce::Label> (juce::String(), text.toUpperCase()));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setBorderSize ({});
    label->setColour (juce::Label::textColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    label->setInterceptsMouseClicks (false, false);
    fieldsLayout.items.add (juce::FlexItem (*label).withHeight (15.0f).withMargin ({ 0, 0, 15, 0 }));
    contentHeight += 30;
    fieldsHolder.addAndMakeVisible (label);
}

void MetadataEditorDialogContent::addEditor (const juce::Identifier& property, bool limitLength, int lines)
{
    auto* editor = keep (fieldComponents, std::make_unique<AutoUpdatingEditor> (getItemTree(), property, undoManager));
    const bool multiLine = lines >= 2;
    // The name is the key by which getField finds the editor again.
    editor->setName (property.toString());
    editor->setMultiLine (multiLine, true);
    editor->setExplicitFocusOrder (focusOrder++);
    editor->setJustification (multiLine ? juce::Justification::topLeft : juce::Justification::centredLeft);
    // With true the editor owns the filter and deletes it.
    if (limitLength)
        editor->setInputFilter (new MaxLengthInputFilter (maxNameBytes), true);
    editor->setFont (BrenvikLookAndFeel::getRegularFont().withHeight (22.0f));
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff323232));
    editor->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    const auto top = multiLine ? 15 : 0;
    editor->setBorder ({ top, 15, 0, 15 });
    editor->applyFontToAllText (editor->getFont());

    // A one-line field gets 2 * (0 + 22) * 1 = 44 and the two-line description 2 * (15 + 22) * 2 =
    // 148; with the margin, contentHeight grows by 59 and 163.
    const auto height = (float) (2 * (top + 0 + 22) * lines);
    fieldsLayout.items.add (juce::FlexItem (*editor).withHeight (height).withMargin ({ 0, 0, 15, 0 }));
    contentHeight += (int) std::ceil (height + 15.0f);
    fieldsHolder.addAndMakeVisible (editor);
}

MetadataEditorDialogContent::AutoUpdatingEditor* MetadataEditorDialogContent::getField (
    const juce::Identifier& property) const
{
    // Headings and the cover share this list; the cast passes over them. A property without a
    // field gives null, which callers must expect.
    for (auto* component : fieldComponents)
        if (auto* editor = dynamic_cast<AutoUpdatingEditor*> (component))
            if (editor->getName() == property.toString())
                return editor;
    return nullptr;
}

void MetadataEditorDialogContent::update()
{
    // The name replaces a placeholder, so that a translation can put it anywhere in the phrase. It
    // comes from the tree, so the title follows typing after the field's delay.
    titleLabel.setText (TRANS ("Edit XYZ").replace ("XYZ", getItemTree().getProperty (MediaEntry::nameId).toString()),
                        juce::dontSendNotification);
    coverButton->setCoverImage (mediaEntry->getCoverImage());
}

void MetadataEditorDialogContent::resizedDerived()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto close = closeButton.getBounds();
    titleLabel.setBounds (close.getRight() + 15, close.getY(), W - close.getRight() - 30, close.getHeight());

    // Laid out from the bottom up. With a height of 600 the button takes 535 to 585, e is 520 and
    // g 15, so the form runs from 30 to 520 and leaves 15 above the button. In a low view the
    // button shrinks and the form drops to height 0.
    const auto h = juce::jmax (H, 30);
    const auto w = juce::jmax (0, W - 30);
    const auto s = juce::jmin (h - 30, 50);
    saveButton.setBounds (15, h - s - 15, w, s);

    const auto e = h - 30 - s;
    const auto g = juce::jmin (e, 15);
    fieldsViewport.setBounds (15, 15 + g, w, e - g < 15 ? 0 : e - g - 15);

    auto formWidth = fieldsViewport.getWidth();
    // The bar's state is that of the previous pass, because the form gets its height further down.
    // When a bar has just appeared, it takes another pass to make room for it; the constructor
    // posts one.
    if (fieldsViewport.getVerticalScrollBar().isVisible())
        formWidth -= fieldsViewport.getScrollBarThickness() + 15;
    formWidth = juce::jmax (0, formWidth);
    for (auto& item : fieldsLayout.items)
        item.width = (float) formWidth;
    const juce::Rectangle<int> form (0, 0, formWidth, juce::jmax (0, contentHeight));
    fieldsLayout.performLayout (form);
    fieldsHolder.setBounds (form);
}

void MetadataEditorDialogContent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Changes of the index and the connection arrive here as well; the test picks out a new cover
    // reference on a tree below the item.
    if (property == MediaEntry::coverImageRefId && tree.isAChildOf (getItemTree()))
        coverPicked = true;

    poster.runOrPost ([this] { update(); });
}

bool MetadataEditorDialogContent::hasNameAndArtist() const
{
    const auto& item = getItemTree();
    // A title of blanks is no title: it would show as an empty tile.
    return item.getProperty (MediaEntry::nameId).toString().trim().isNotEmpty() &&
           item.getProperty (MediaEntry::artistId).toString().isNotEmpty();
}

void MetadataEditorDialogContent::timerCallback()
{
    // This is the sheet's own timer. A field may hold its text back for half a second and this one
    // looks twice a second, so the button can lag by about a second.
    saveButton.setEnabled (hasNameAndArtist());
}

void MetadataEditorDialogContent::onClose()
{
    stopTimer();
    if (isDirty())
    {
        // The contents are replaced inside the same tree, so the fields and the cover stay bound
        // to it. After a save the library holds this very tree, which is why save renews the
        // snapshot before it closes: going back would undo the saved item there.
        getItemTree().copyPropertiesAndChildrenFrom (entrySnapshot, nullptr);
        undoManager.clearUndoHistory();
        coverPicked = false;
    }
}

void MetadataEditorDialogContent::openCoverPicker()
{
    BrenvikViewProperties picker (ImageSelectorView::BrenvikViewName, TransitionProperty::easeLeft, false);
    picker.setValue (itemUuid.toString(), BrenvikViewProperties::uuidId, false);
    picker.setValue (getItemTree().getType().toString(), BrenvikViewProperties::referenceTypeId, false);
    // The picker has to be the top view when the lines below ask for it; with another view on top
    // the cast gives null and no copy is handed over.
    navigateTo (picker);
    // The picker writes into this copy, so that a picked cover is saved with it.
    if (auto* controller = findParentComponentOfClass<ViewController>())
        if (auto* selector = dynamic_cast<ImageSelectorView*> (controller->getTopView()))
            selector->editCopy (getItemTree());
}

juce::Result MetadataEditorDialogContent::writeCopy (juce::File& file)
{
    const auto& locations = isSong() ? songLocations : presetLocations;
    // Set before the checks, so that save can name the file in its log when one of them fails.
    file = locations.getLocalFile (itemUuid);
    // Only a file of a content folder is ever written.
    if (file == juce::File() || file.isDirectory() || ! isInContentFolder (file))
        return juce::Result::fail ("The item has no file in the content folder.");
    if (file.exists() && ! file.hasWriteAccess())
        return juce::Result::fail ("The file is read-only.");

    // saveToDisk writes a temporary sibling and moves it over the file, so a
    // failed write leaves the old contents.
    return mediaEntry->saveToDisk (file);
}

void MetadataEditorDialogContent::save()
{
    // Fields whose timers have not yet run are written first: text typed just
    // before the click is an edit too.
    for (auto* component : fieldComponents)
        if (auto* editor = dynamic_cast<AutoUpdatingEditor*> (component))
            editor->timerCallback();

    // The button follows the fields on a timer, so a click can come before
    // it learns that a field was just emptied.
    if (! hasNameAndArtist())
    {
        saveButton.setEnabled (false);
        return;
    }

    // Without changes the file, the index and the library are left alone.
    if (! isDirty())
    {
        closeOnce();
        return;
    }

    juce::File file;
    const auto result = writeCopy (file);
    if (result.failed())
    {
        DebugLog ("MetadataEditorDialogContent",
                  "Failed saving file: " + file.getFullPathName() + ".\nError Message: " + result.getErrorMessage());
        showSaveError (result.getErrorMessage());
        return;
    }

    // The index must hold the fingerprint of what is on disk, never that of
    // an empty read.
    juce::MemoryBlock bytes;
    if (! readSavedFile (file, bytes))
    {
        DebugLog ("MetadataEditorDialogContent", "Failed reading back saved file: " + file.getFullPathName());
        showSaveError (TRANS ("The saved file could not be read back."));
        return;
    }
    // Computed from the bytes read back, not from the tree in memory, so it matches the file as it
    // stands.
    const auto crc = Crc16Step::compute (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
    auto& locations = isSong() ? songLocations : presetLocations;
    // An item saved to another place than its url names would leave the old location behind in the
    // index, so that one is taken out first. An item without a url has nothing to remove.
    const auto oldUrl = juce::URL (getItemTree().getProperty (MediaEntry::urlId).toString());
    if (oldUrl.toString (false).isNotEmpty() && oldUrl != juce::URL (file))
        locations.removeLocation (itemUuid, oldUrl);
    locations.addOrUpdateEntry (itemUuid, juce::URL (file), crc);

    // A second handle to the edited tree, not a duplicate: from here on the library holds the tree
    // that the fields were bound to.
    auto copy = getItemTree();
    if (isSong())
    {
        // Removed before the edited one goes in: both carry the same uuid, so the other order
        // could take out the new entry.
        songLibrary.removeSong (itemUuid);
        songLibrary.valueTree.appendChild (copy, nullptr);
    }
    else
    {
        const auto part = presetEntry.getMode();
        presetLibrary.remove (itemUuid);
        presetLibrary.add (presetEntry, part);
    }
    // The edited item was put back as a new entry and may have a new name, so the list is sorted
    // again. The base wraps just one of the two libraries, and the tests pick it.
    if (songLibrary.isBound())
        MediaEntry::sortList (songLibrary.valueTree);
    if (presetLibrary.isBound())
        presetLibrary.sort();

    // Renewed before closeOnce, so that onClose finds nothing to take back.
    entrySnapshot = copy.createCopy();
    undoManager.clearUndoHistory();
    coverPicked = false;
    closeOnce();
}

void MetadataEditorDialogContent::showSaveError (const juce::String& message)
{
    BrenvikViewProperties view (MessageDialog::BrenvikViewName, TransitionProperty::easeBottom, true);
    MessageDialogProperties dialog;
    // The message's settings are written into the view's own tree and travel with it, so they must
    // be complete before navigateTo.
    dialog.wrapOrCreate (view.valueTree);
    dialog.setDialogType (MessageDialogProperties::error);
    dialog.setMessage (TRANS ("The changes could not be saved.") + "\n" + message);
    navigateTo (view);
}
