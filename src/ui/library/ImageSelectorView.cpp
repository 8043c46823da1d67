/*
 * Lets the user choose a cover for one song or preset. The constructor looks the entry up from the
 * view properties and lists the pictures in a scrolling viewport; a click arrives in picked, which
 * writes the file name into the entry and then asks the enclosing controller to go back. An editor
 * that wants the choice kept among its own unsaved edits must call editCopy before the user picks.
 */
#include "ui/library/ImageSelectorView.h"

#include "content/library/PresetEntry.h"
#include "content/library/PresetLibrary.h"
#include "content/library/SongEntry.h"
#include "content/library/SongLibrary.h"
#include "foundation/Pathfinder.h"
#include "ui/framework/ViewController.h"

const juce::String ImageSelectorView::BrenvikViewName ("SongImageSelectorView");

juce::File ImageSelectorView::getImagesFolder()
{
    return Pathfinder (Pathfinder::commonDocuments, "Common").getFolder().getChildFile ("Images");
}

juce::ValueTree ImageSelectorView::findEntry (const juce::ValueTree& viewPropertiesTree,
                                              const juce::ValueTree& runtimeDeviceTree)
{
    const auto kind = viewPropertiesTree.getProperty (BrenvikViewProperties::referenceTypeId).toString();
    const juce::Uuid uuid (viewPropertiesTree.getProperty (BrenvikViewProperties::uuidId).toString());

    if (kind == SongEntry::SongEntryId.toString())
        return MediaEntry::findChildWithUuid (runtimeDeviceTree.getChildWithName (SongLibrary::SongLibraryId), uuid);

    // Presets are reached through the library wrapper, which is asked only once it has bound to
    // the runtime tree; otherwise the result is an invalid tree, as for an unknown kind.
    if (kind == PresetEntry::PresetEntryId.toString())
    {
        PresetLibrary presets;
        presets.wrap (runtimeDeviceTree);
        return presets.isBound() ? presets.getPreset (uuid) : juce::ValueTree();
    }
    return {};
}

ImageSelectorView::ImageSelectorView (const juce::ValueTree& viewPropertiesTree,
                                      const juce::ValueTree& persistentDeviceTree,
                                      const juce::ValueTree& runtimeDeviceTree, const juce::File& imagesFolder)
    : BrenvikFullViewWithBack (viewPropertiesTree, persistentDeviceTree, runtimeDeviceTree),
      entry (findEntry (viewPropertiesTree, runtimeDeviceTree)),
      imageList (imagesFolder, [this] (const juce::File& file) { picked (file); })
{
    titleLabel.setJustificationType (juce::Justification::left);
    titleLabel.setBorderSize ({});
    titleLabel.setText (TRANS ("Edit XYZ").replace ("XYZ", entry.valueTree.getProperty (MediaEntry::nameId).toString()),
                        juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    // The viewport does not own the list, which is a member here; passing true would delete it
    // twice.
    imageViewport.setViewedComponent (&imageList, false);
    imageViewport.setScrollBarsShown (true, false, true, false);
    imageViewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::nonHover);
    addAndMakeVisible (imageViewport);
}

ImageSelectorView::ImageSelectorView (const juce::ValueTree& viewPropertiesTree,
                                      const juce::ValueTree& persistentDeviceTree,
                                      const juce::ValueTree& runtimeDeviceTree)
    : ImageSelectorView (viewPropertiesTree, persistentDeviceTree, runtimeDeviceTree, getImagesFolder())
{
}

void ImageSelectorView::editCopy (const juce::ValueTree& copy)
{
    // A ValueTree assignment shares the node, so the cover lands in the editor's own tree. An
    // invalid tree is ignored and the entry found at construction stays the target.
    if (copy.isValid())
        entry.valueTree = copy;
}

void ImageSelectorView::picked (const juce::File& file)
{
    // An entry that was not found is left alone; the page still goes back.
    if (entry.valueTree.isValid())
        entry.setCoverImage (file.getFileName());

    if (canGoBack())
        if (auto* controller = findParentComponentOfClass<ViewController>())
            controller->goBack (false);
}

void ImageSelectorView::resizedDerived()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The limits keep sizes from going negative: at a width of 30 the title starts at 30 and is 0
    // wide.
    const auto left = juce::jmin (w, 50);
    const auto top = juce::jmin (h, 56);
    titleLabel.setBounds (left, 0, w - left, top);
    imageViewport.setBounds (0, top, w, h - top);
    // A viewport does not size its content, and the number of rows depends on the width, so the
    // list is resized on every layout.
    imageList.setSize (w, ImageList::getListHeight (imageList.images.size(), w));
}
