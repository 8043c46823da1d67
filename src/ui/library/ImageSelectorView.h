#pragma once

#include "content/library/MediaEntry.h"
#include "ui/framework/BrenvikFullViewWithBack.h"
#include "ui/library/ImageList.h"

/** The cover picker: a full-window page listing the stock cover pictures;
    a tap writes the picture's file name as the cover of the song or preset
    named by the view's "Uuid" and "referenceType", and goes back. Nothing is
    saved here: the editor that opened the page saves. */
class ImageSelectorView : public BrenvikFullViewWithBack
{
public:
    static const juce::String BrenvikViewName; // "SongImageSelectorView"

    ImageSelectorView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                       const juce::ValueTree& runtimeDeviceTree, const juce::File& imagesFolder);

    /** Built by the view factory: the pictures of the shared "Images" folder. */
    ImageSelectorView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                       const juce::ValueTree& runtimeDeviceTree);

    void resizedDerived() override;

    /** The shared content folder's "Images" folder. */
    static juce::File getImagesFolder();

    /** The song or preset the view properties name; invalid when none. */
    static juce::ValueTree findEntry (const juce::ValueTree& viewPropertiesTree,
                                      const juce::ValueTree& runtimeDeviceTree);

    /** Makes the picker write the cover into an editor's copy of the item
        (saved with the editor's other edits) instead of the library's item;
        the editor that opens the picker hands it its copy. */
    void editCopy (const juce::ValueTree& copy);

    MediaEntry entry;
    juce::Label titleLabel;
    juce::Viewport imageViewport;
    ImageList imageList;

private:
    void picked (const juce::File& file);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageSelectorView)
};
