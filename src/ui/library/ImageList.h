#pragma once

#include "ui/library/SelectableImage.h"

#include <functional>

/** The grid of stock cover pictures of the cover picker: every regular file
    below the folder (walked as FolderWalk walks) whose name starts with
    "StockArt", 165-px pictures in 180-px
    cells, wrapping row by row. */
class ImageList : public juce::Component
{
public:
    using PickFunction = std::function<void (const juce::File&)>;

    ImageList (const juce::File& imagesFolder, PickFunction onPicked);

    void resized() override;

    /** Whether a file is offered: its name without extension starts with "StockArt". */
    static bool isStockPicture (const juce::File& file);

    /** The list's height for n pictures at a width: rows of 180 px, with a
        spare row; 0 for a width of 0 or less. */
    static int getListHeight (int numPictures, int width);

    juce::OwnedArray<SelectableImage> images;
    PickFunction onImagePicked;

private:
    void addPicture (const juce::File& file);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageList)
};
