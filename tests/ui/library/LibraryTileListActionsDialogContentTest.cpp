/*
 * Checks an actions sheet in two parts: where it places its panel and rows in a parent, and what
 * it concludes from the stored locations of an entry. The fixture holds the trees the sheet is
 * built on and a real file on disk, because a local copy counts only when it is a file. The
 * location test changes the stored locations step by step and asks the same sheet to update after
 * each change.
 */
#include "ui/library/LibraryTileListActionsDialogContent.h"
#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>

using LibraryTestSupport::click;

namespace
{
/** An actions sheet showing four of the five buttons. */
class FourButtonSheet : public LibraryTileListActionsDialogContent
{
public:
    using LibraryTileListActionsDialogContent::LibraryTileListActionsDialogContent;

    int getNumButtons() const override { return 4; }
    juce::Array<juce::Component*> getButtons() override
    {
        return { &detailsButton, &playButton, &duplicateButton, &deleteButton };
    }
    // Counts the calls, so a click on the details button can be seen from outside.
    void goToMetaData() override { ++metadataOpened; }

    int metadataOpened = 0;
};

struct SheetFixture
{
    SheetFixture()
    {
        comm.wrapOrCreate (runtime);
        // The device URLs in the location test are built from this same serial number, which is
        // how a location is tied to the connected instrument.
        comm.setHardwareSerialNumber (serial, false);
        locations.wrapOrCreate (persistent);
        // The folder has to exist before the file can be written into it.
        folder.createDirectory();
        localFile.replaceWithText ("preset");
    }

    ~SheetFixture() { folder.deleteRecursively(); }

    juce::ValueTree viewProperties { "BrenvikViewProperties" }, persistent { "LumoPersisted" },
        runtime { "PavonaType" };
    CommProperties comm;
    MediaLocations locations { MediaLocations::PresetLocationsId };
    const juce::String serial { "SN42" };
    // Has to stay above localFile, whose initialiser reads it.
    const juce::File folder { juce::File::createTempFile ("actions") };
    const juce::File localFile { folder.getChildFile ("Deep.nuvrapreset") };
};
} // namespace

TEST (LibraryTileListActionsDialogContent, IsAPanelOfRowsAtTheRightEdgeCentredVertically)
{
    SheetFixture f;
    juce::Component parent;
    parent.setSize (975, 665);
    FourButtonSheet sheet (nullptr, f.viewProperties, f.persistent, f.runtime);
    parent.addAndMakeVisible (sheet);
    sheet.setBounds (parent.getLocalBounds());

    // 975 - 7 - 200 gives x 768, four rows of 45 give a height of 180, and (665 - 180) / 2 gives y
    // 242.5. The buttons sit on whole pixels, so the first starts at 243 and the others at 288,
    // 333 and 378.
    EXPECT_EQ (sheet.getOpaqueBounds(), juce::Rectangle<float> (768.0f, 242.5f, 200.0f, 180.0f));
    EXPECT_FALSE (sheet.getCloseButton().isVisible());
    int y = 243;
    for (auto* button : sheet.getButtons())
    {
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (768, y, 200, 45)) << button->getName();
        y += 45;
    }
    EXPECT_EQ (sheet.getHeightProportion(), 0.4f);

    EXPECT_EQ (sheet.detailsButton.getButtonText(), "View details");
    click (sheet.detailsButton);
    EXPECT_EQ (sheet.metadataOpened, 1);
}

TEST (LibraryTileListActionsDialogContent, FindsWhereTheEntrysCopiesAreAndEnablesDuplicateAndDelete)
{
    SheetFixture f;
    FourButtonSheet sheet (nullptr, f.viewProperties, f.persistent, f.runtime);
    const juce::Uuid uuid;
    const juce::URL deviceUrl (MediaLocations::getDevicePrefix (f.serial) + "Presets/Drums/Deep.nuvrapreset");
    const juce::URL localUrl (f.localFile);

    struct Case
    {
        const char* what;
        bool local, onDevice;
        int localCrc, deviceCrc;
        bool isLocal, isOnDevice, crcsMatch, deviceCopyDiffers;
    };
    // Run in order on one sheet: crcsMatch keeps its value when not both copies exist.
    const Case cases[] = {
        { "equal copies", true, true, 7, 7, true, true, true, false },
        { "local only keeps the match flag", true, false, 7, 0, true, false, true, false },
        { "different copies", true, true, 7, 8, true, true, false, true },
        { "instrument only", false, true, 0, 8, false, true, false, true },
        { "nowhere", false, false, 0, 0, false, false, false, false },
    };
    for (const auto& c : cases)
    {
        // Both locations go first, so each case starts with no stored copy. Only the sheet carries
        // something over from the case before.
        f.locations.removeLocation (uuid, localUrl);
        f.locations.removeLocation (uuid, deviceUrl);
        if (c.local)
            f.locations.addOrUpdateEntry (uuid, localUrl, (juce::uint16) c.localCrc);
        if (c.onDevice)
            f.locations.addOrUpdateEntry (uuid, deviceUrl, (juce::uint16) c.deviceCrc);

        sheet.updateLocations (uuid, f.locations);
        EXPECT_EQ (sheet.isLocal, c.isLocal) << c.what;
        EXPECT_EQ (sheet.isOnDevice, c.isOnDevice) << c.what;
        EXPECT_EQ (sheet.crcsMatch, c.crcsMatch) << c.what;
        EXPECT_EQ (sheet.deviceCopyDiffers, c.deviceCopyDiffers) << c.what;
        // Both buttons depend on the local copy alone: with a copy only on the instrument they
        // stay disabled.
        EXPECT_EQ (sheet.duplicateButton.isEnabled(), c.isLocal) << c.what;
        EXPECT_EQ (sheet.deleteButton.isEnabled(), c.isLocal) << c.what;
    }

    // A local location that names a folder is no local copy.
    f.locations.addOrUpdateEntry (uuid, juce::URL (f.folder), 7);
    // The last case left no locations, so the folder is the only one. It does exist on disk, which
    // shows that existing is not enough.
    sheet.updateLocations (uuid, f.locations);
    EXPECT_FALSE (sheet.isLocal);
    EXPECT_FALSE (sheet.deleteButton.isEnabled());
}
