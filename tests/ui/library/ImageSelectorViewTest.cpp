#include "MetadataTestSupport.h"
#include "support/LibraryTestSupport.h"
#include "support/OtherEntryKinds.h"

#include <gtest/gtest.h>

using namespace MetadataTestSupport;

TEST (ImageSelectorView, OffersTheStockPicturesOfTheFolderAndItsSubfoldersOnly)
{
    Fixture f;
    const auto folder = f.common.getChildFile ("Images");
    for (auto name : { "StockArtDusk_1.png", "StockArt.png", "Sub/StockArtSea_2.png", "stockartLower_3.png",
                       "MyStockArt.png", "Cover.png" })
        writePicture (folder.getChildFile (name), juce::Colours::orange);

    ImageList list (folder, nullptr);
    juce::StringArray offered;
    for (auto* picture : list.images)
        offered.add (picture->file.getRelativePathFrom (folder).replaceCharacter ('\\', '/'));
    offered.sort (false);
    EXPECT_EQ (offered.joinIntoString (","), "StockArt.png,StockArtDusk_1.png,Sub/StockArtSea_2.png");
    for (auto* picture : list.images)
        EXPECT_TRUE (picture->image.isValid());

    // No folder, no pictures.
    EXPECT_TRUE (ImageList (folder.getChildFile ("Missing"), nullptr).images.isEmpty());
}

TEST (ImageSelectorView, TheListIsAsHighAsItsRowsOfCellsPlusOneAndEmptyWithoutWidth)
{
    struct Case
    {
        int pictures, width, height;
    };
    const Case cases[] = {
        { 11, 720, 720 }, // four rows of four cells, three used, plus one
        { 7, 360, 900 },  { 0, 720, 180 }, { 3, 0, 0 }, { 3, -20, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ImageList::getListHeight (c.pictures, c.width), c.height)
            << c.pictures << " pictures at width " << c.width;

    // The page lays its title right of the back button and the list below it.
    Fixture f;
    const auto folder = f.common.getChildFile ("Images");
    for (int i = 0; i < 11; ++i)
        writePicture (folder.getChildFile ("StockArt" + juce::String (i) + ".png"), juce::Colours::teal);
    const auto preset = f.addPreset ("Deep");
    ImageSelectorView view (f.viewPropertiesFor (preset, ImageSelectorView::BrenvikViewName), f.persistent,
                            f.device.runtime, folder);
    view.setBounds (0, 0, 720, 665);
    EXPECT_EQ (view.titleLabel.getBounds(), juce::Rectangle<int> (50, 0, 670, 56));
    EXPECT_EQ (view.titleLabel.getText(), "Edit Deep");
    EXPECT_EQ (view.imageViewport.getBounds(), juce::Rectangle<int> (0, 56, 720, 609));
    EXPECT_EQ (view.imageList.getHeight(), 720);
    EXPECT_EQ (view.imageList.images[5]->getBounds(), juce::Rectangle<int> (187, 187, 165, 165));
    view.setBounds (0, 0, 0, 0);
    EXPECT_EQ (view.imageList.getHeight(), 0);
}

TEST (ImageSelectorView, APickWritesThePicturesFileNameAsTheCoverAndGoesBack)
{
    Fixture f;
    const auto folder = f.common.getChildFile ("Images");
    writePicture (folder.getChildFile ("Sub/StockArtSea_2.png"), juce::Colours::blue);
    const auto preset = f.addPreset ("Deep");
    const auto song = f.addSong ("Late Train");
    // A song whose UUID is the preset's: the reference type decides.
    auto twin = f.addSong ("Twin");
    twin.setProperty (MediaEntry::uuidId, preset.getProperty (MediaEntry::uuidId), nullptr);
    f.prepare (folder);

    for (const auto& item : { preset, song })
    {
        f.controller.navigateTo (f.viewPropertiesFor (item, ImageSelectorView::BrenvikViewName));
        f.settle();
        auto* page = dynamic_cast<ImageSelectorView*> (f.controller.getTopView());
        ASSERT_NE (page, nullptr);
        ASSERT_EQ (page->imageList.images.size(), 1);
        LibraryTestSupport::click (*page->imageList.images[0]);
        f.settle();
        EXPECT_EQ (coverOf (item), "StockArtSea_2.png") << item.getType().toString();
        EXPECT_EQ (DialogTestSupport::topName (f.controller), "A");
    }
    EXPECT_EQ (coverOf (twin), "");

    // An entry that is not there: nothing is written, the page still goes back.
    auto unknown = f.viewPropertiesFor (preset, ImageSelectorView::BrenvikViewName);
    unknown.setProperty (BrenvikViewProperties::uuidId, juce::Uuid().toString(), nullptr);
    f.controller.navigateTo (unknown);
    f.settle();
    auto* page = dynamic_cast<ImageSelectorView*> (f.controller.getTopView());
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->titleLabel.getText(), "Edit ");
    LibraryTestSupport::click (*page->imageList.images[0]);
    f.settle();
    EXPECT_EQ (DialogTestSupport::topName (f.controller), "A");
}

// The folder as an owner's disk can hold it: links to one folder from two
// places, links back to the folder itself, entries that are not files.
TEST (ImageSelectorView, OffersEachPictureOnceHoweverTheFoldersLinkAndRegularFilesOnly)
{
    Fixture f;
    const auto folder = f.common.getChildFile ("Images");
    const auto scratch = f.common.getChildFile ("Scratch");
    ASSERT_TRUE (scratch.createDirectory().wasOk());
    writePicture (folder.getChildFile ("StockArtTop.png"), juce::Colours::orange);
    writePicture (folder.getChildFile ("Shared/StockArtShared.png"), juce::Colours::orange);
    for (const auto& kind : OtherEntryKind::all())
        ASSERT_TRUE (kind.make (folder.getChildFile ("StockArt" + juce::String (kind.name) + ".png"), scratch))
            << kind.name;
    const auto offered = [&folder]
    {
        ImageList list (folder, nullptr);
        juce::StringArray names;
        for (auto* picture : list.images)
            names.add (picture->file.getFileName());
        names.sort (false);
        return names.joinIntoString (",");
    };
    const auto linkTo = [] (const juce::File& at, const juce::String& target)
    { return OtherEntryKind::link (at, target); };

    // Two levels of two links each to the next folder: a walk that follows
    // every link offers the shared picture seven times.
    ASSERT_TRUE (folder.getChildFile ("Level").createDirectory().wasOk());
    for (auto name : { "x", "y" })
    {
        ASSERT_TRUE (linkTo (folder.getChildFile (name), folder.getChildFile ("Level").getFullPathName()));
        ASSERT_TRUE (linkTo (folder.getChildFile ("Level").getChildFile (name),
                             folder.getChildFile ("Shared").getFullPathName()));
    }
    ASSERT_EQ (offered(), "StockArtShared.png,StockArtTop.png");

    // Links back to the folder: a walk that follows them never ends.
    for (auto name : { "a", "b" })
        ASSERT_TRUE (linkTo (folder.getChildFile (name), "."));
    EXPECT_EQ (offered(), "StockArtShared.png,StockArtTop.png");
}
