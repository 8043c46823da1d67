/*
 * Checks the action sheet of a preset: which buttons it offers, when it closes, how high its panel
 * is and what a copy from the instrument leaves behind. Most tests build the sheet's content alone
 * over in-memory trees, where the location of a preset's copies, its flags and the connection
 * decide the buttons. The content finds its preset through the uuid and part in its view
 * properties, so these are set before it is built. The copy test runs the whole view controller
 * instead and plays the instrument's part itself, first the file and then the completion token.
 */
#include "ui/library/PresetLibraryTileListActionsDialogContent.h"
#include "support/PresetTestSupport.h"
#include "ui/framework/BrenvikDialog.h"
#include "ui/framework/MessageDialogProperties.h"

#include <gtest/gtest.h>

using namespace PresetTestSupport;

namespace
{
enum class Where
{
    computer,
    instrument,
    bothEqual,
    bothDiffering
};

struct Sheet
{
    // Places the copies with a number that tells whether they are equal: the local one gets 5, the
    // instrument's gets 5 for equal copies and 6 for differing ones. A preset on one side only
    // gets no entry for the other.
    Sheet (Where where, bool readOnly = false, bool factory = false, bool connected = true) : t (connected)
    {
        preset = t.addPreset (LumoMode::Lead, "Saw", readOnly);
        preset.setProperty (MediaEntry::factoryId, factory, nullptr);
        if (where != Where::instrument)
            t.placeLocally (preset, 5);
        if (where != Where::computer)
            t.placeOnInstrument (preset, "/Presets/Lead", where == Where::bothDiffering ? 6 : 5);

        BrenvikViewProperties view (PresetLibraryTileListActionsDialog::BrenvikViewName, TransitionProperty::easeBottom,
                                    true);
        view.setValue (preset[MediaEntry::uuidId].toString(), BrenvikViewProperties::uuidId, true);
        view.setMode (LumoMode::Lead, true);
        // The callback counts into this object through its address, so a Sheet has to stay where
        // it was built.
        content = std::make_unique<PresetLibraryTileListActionsDialogContent> ([this] { ++closed; }, view.valueTree,
                                                                               t.persistent, t.device.runtime);
    }

    // Puts the buttons into one line in their order and marks disabled ones, for example "View
    // details | Play (off) | Delete". One comparison then covers labels, order and enabling. Each
    // entry must be a juce::Button, as the cast is not checked.
    juce::String describe()
    {
        juce::StringArray rows;
        for (auto* c : content->getButtons())
        {
            auto* button = dynamic_cast<juce::Button*> (c);
            rows.add (button->getButtonText() + (button->isEnabled() ? "" : " (off)"));
        }
        return rows.joinIntoString (" | ");
    }

    // Declared before the content and so destroyed after it, since the content works on these
    // trees.
    PresetTrees t;
    juce::ValueTree preset;
    std::unique_ptr<PresetLibraryTileListActionsDialogContent> content;
    int closed = 0;
};
} // namespace

TEST (PresetActionsSheet, LabelsAndOffersItsButtonsByWhereTheCopiesAre)
{
    struct Case
    {
        const char* what;
        Where where;
        bool readOnly, factory, connected;
        const char* buttons;
    };
    // A copy on the instrument brings Play; with a connection and no such copy, Send to Lumo
    // stands in its place. Copy from Lumo appears when the instrument has something the computer
    // lacks, so equal copies and the factory preset do without it. Delete is off for read-only
    // presets and for one that is only on the instrument.
    const Case cases[] = {
        { "only here", Where::computer, false, false, true, "View details | Send to Lumo | Delete" },
        { "equal copies", Where::bothEqual, false, false, true, "View details | Play | Delete" },
        { "only on the instrument", Where::instrument, false, false, true,
          "View details | Play | Copy from Lumo | Delete (off)" },
        { "differing copies", Where::bothDiffering, false, false, true,
          "View details | Play | Copy from Lumo | Delete" },
        { "factory, differing", Where::bothDiffering, true, true, true, "View details | Play | Delete (off)" },
        { "read-only", Where::computer, true, false, true, "View details | Send to Lumo | Delete (off)" },
        { "not connected", Where::computer, false, false, false, "View details | Play (off) | Delete" },
    };
    for (const auto& c : cases)
    {
        Sheet sheet (c.where, c.readOnly, c.factory, c.connected);
        EXPECT_EQ (sheet.describe(), c.buttons) << c.what;
        EXPECT_EQ (sheet.content->getNumButtons(), sheet.content->getButtons().size()) << c.what;
    }

    // The factory copy is sent without asking; the others keep their codes.
    Sheet factory (Where::bothDiffering, true, true);
    // Both sheets hold the same differing copies, 5 here and 6 on the instrument. Only the
    // read-only and factory flags change the code for sending.
    EXPECT_EQ (factory.content->getCodes().toDevice, MediaLocations::sendToDevice);
    Sheet user (Where::bothDiffering);
    EXPECT_EQ (user.content->getCodes().toDevice, MediaLocations::pleaseSelectVersion);
}

TEST (PresetActionsSheet, ConnectionChangesEnableOnlyAndAPartChangeClosesOnce)
{
    Sheet sheet (Where::computer);
    // The connection drops while the sheet is open, so its button keeps the label Send to Lumo and
    // is only disabled. A sheet opened without a connection reads Play (off) instead, as the table
    // in the test above shows.
    sheet.t.device.comm.setConnectionStatus (CommProperties::NotConnected, true);
    MessageLoopWait::runPostedMessages (5000);
    EXPECT_EQ (sheet.describe(), "View details | Send to Lumo (off) | Delete");

    // Both changes are made before the message loop runs, so a sheet that closed once for each of
    // them would count 2.
    for (auto part : { LumoMode::Bass, LumoMode::Drums })
        sheet.t.device.state.setValue ((int) part, LumoDeviceProperties::ActiveModePropertyId, false);
    MessageLoopWait::runPostedMessages (5000);
    EXPECT_EQ (sheet.closed, 1);
}

TEST (PresetActionsSheet, PanelIsOneRowPerButton)
{
    for (auto where : { Where::computer, Where::bothDiffering })
    {
        Sheet sheet (where);
        juce::Component parent;
        parent.setSize (975, 665);
        parent.addAndMakeVisible (*sheet.content);
        sheet.content->setBounds (parent.getLocalBounds());
        const auto panel = sheet.content->getOpaqueBounds();
        // Three buttons for the copy on the computer make 135 pixels, four for differing copies
        // make 180.
        EXPECT_EQ (panel.getHeight(), 45.0f * (float) sheet.content->getNumButtons());
        auto* last = sheet.content->getButtons().getLast();
        // The panel has float bounds and the button whole pixels, so the panel's bottom is rounded
        // before the two are compared.
        EXPECT_EQ (last->getBottom(), (int) std::lround (panel.getBottom()));
        // The duplicate button is a member of the sheet but not one of its rows, so it must take
        // up no space.
        EXPECT_EQ (sheet.content->duplicateButton.getWidth(), 0);
    }
}

TEST (PresetActionsSheet, ACopyOverTheComputersCopyThatDoesNotReachTheLibraryIsToldAsFailed)
{
    struct Case
    {
        const char* what;
        bool readBringsThePreset, told;
    };
    const Case cases[] = { { "the read brought nothing", false, true },
                           { "the read brought the preset", true, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PresetTrees t;
        auto preset = t.addPreset (LumoMode::Lead, "Saw");
        const auto local = t.placeLocally (preset, 5);
        // The text is kept to show later that a failed copy left the local file exactly as it was.
        const auto before = local.loadFileAsString();
        t.placeOnInstrument (preset, "/Presets/Lead", 6);
        ViewController controller;
        preparePresetViews (controller, t.persistent, t.device.runtime);
        controller.navigateHome (PresetLibraryView::BrenvikViewName);
        BrenvikViewProperties sheet (PresetLibraryTileListActionsDialog::BrenvikViewName,
                                     TransitionProperty::easeBottom, true);
        sheet.setValue (preset[MediaEntry::uuidId].toString(), BrenvikViewProperties::uuidId, true);
        sheet.setMode (LumoMode::Lead, true);
        controller.navigateTo (sheet.valueTree);
        settle (controller);
        auto* content = dynamic_cast<PresetLibraryTileListActionsDialogContent*> (
            dynamic_cast<BrenvikDialog*> (controller.getTopView())->getDialogContent());
        ASSERT_NE (content, nullptr);
        // In this direction differing copies carry the plain send code. For the other direction
        // the first test expects pleaseSelectVersion.
        ASSERT_EQ (content->getCodes().fromDevice, MediaLocations::sendToDevice);

        content->copyFromLumoButton.onClick();
        settle (controller);
        // The instrument's side: what the read brought, then the completion token.
        auto theirs = preset.createCopy();
        // The new name goes into a deep copy, so the library's preset keeps its own and "Theirs"
        // can reach the local file only through the copy.
        theirs.setProperty (MediaEntry::nameId, "Theirs", nullptr);
        if (c.readBringsThePreset)
        {
            // The file must be in the temp folder, under the local file's name, before the token
            // is written, because the token tells the sheet that the read is over.
            ASSERT_TRUE (Pathfinder::getTempContentFolder()
                             .getChildFile (local.getFileName())
                             .replaceWithText (theirs.toXmlString()));
        }
        // The sheet's interface waits for its own token, so the value is taken from there. It is
        // written in both cases: a finished read alone does not mean that the preset arrived.
        t.device.comm.setValue (content->presetLibraryInterface.getToken(), CommProperties::UserCallbackPropertyId,
                                false);
        settle (controller);

        const auto& top = controller.getTopView()->viewProperties;
        EXPECT_EQ (top.getViewName() == MessageDialog::BrenvikViewName, c.told)
            << stackNames (controller).joinIntoString (",");
        if (c.told)
        {
            EXPECT_EQ (
                top.valueTree
                    .getChildWithName (
                        MessageDialogProperties::MessageDialogId)[MessageDialogProperties::CustomHeaderPropertyId]
                    .toString(),
                "Copy failed");
        }
        EXPECT_EQ (local.loadFileAsString().contains ("Theirs"), c.readBringsThePreset);
        if (! c.readBringsThePreset)
        {
            EXPECT_EQ (local.loadFileAsString(), before);
        }
        // The temp folder must be empty after success and failure alike, or a file left over could
        // pass for the result of a later read.
        EXPECT_EQ (Pathfinder::getTempContentFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
    }
}
