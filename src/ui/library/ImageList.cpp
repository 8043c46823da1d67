/*
 * Fills a grid with pictures found by walking a folder once, at construction; later changes in the
 * folder do not show. A click on a picture hands its file to the callback given by the owner. The
 * owner must also set the height from getListHeight, as the layout only wraps within the bounds it
 * is given.
 */
#include "ui/library/ImageList.h"

#include "foundation/FolderWalk.h"

#include <cmath>

ImageList::ImageList (const juce::File& imagesFolder, PickFunction onPicked) : onImagePicked (std::move (onPicked))
{
    FolderWalk::walk (imagesFolder,
                      [this] (const FolderWalk::Entry& entry)
                      {
                          if (entry.isRegularFile && isStockPicture (entry.file))
                              addPicture (entry.file);
                          return true;
                      });
}

void ImageList::addPicture (const juce::File& file)
{
    auto* picture = images.add (std::make_unique<SelectableImage> (file));
    addAndMakeVisible (picture);
    picture->onClick = [this, file]
    {
        if (onImagePicked)
            onImagePicked (file);
    };
}

bool ImageList::isStockPicture (const juce::File& file)
{
    return file.getFileNameWithoutExtension().startsWith ("StockArt");
}

int ImageList::getListHeight (int numPictures, int width)
{
    if (width <= 0)
        return 0;
    // For 10 pictures at width 900: 5 per row, 2 + 0.5 truncates to 2, plus 1 gives 3 rows, or 540
    // px.
    const auto perRow = (float) width / 180.0f;
    const auto rows = std::trunc ((float) numPictures / perRow + 0.5f) + 1.0f;
    return juce::jmax (0, (int) (rows * 180.0f));
}

void ImageList::resized()
{
    juce::FlexBox flex;
    flex.flexDirection = juce::FlexBox::Direction::row;
    flex.flexWrap = juce::FlexBox::Wrap::wrap;
    flex.alignContent = juce::FlexBox::AlignContent::flexStart;
    flex.alignItems = juce::FlexBox::AlignItems::center;
    flex.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    // 165 px plus a 7.5 px margin on both sides makes the 180 px cell that getListHeight counts
    // with.
    for (auto* picture : images)
        flex.items.add (juce::FlexItem (*picture).withWidth (165.0f).withHeight (165.0f).withMargin (7.5f));
    flex.performLayout (getLocalBounds());
}
