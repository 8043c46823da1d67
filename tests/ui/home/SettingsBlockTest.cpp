/*
 * Checks the connection block and the firmware update block against hand-made device trees. Each
 * case builds fresh trees, constructs a block over them and reads back its buttons, bounds, glyph
 * brightness and, for the connection block, the stored kind. Tests that click first give the block
 * a size and put it on screen. A pairing request is seen through the runtime tree, where the UI
 * record listens and counts it.
 */
#include "HomeViewTestSupport.h"

#include "foundation/LumoAppProperties.h"
#include "foundation/UiProperties.h"
#include "ui/home/ConnectionButtons.h"
#include "ui/home/FirmwareUpdateButton.h"

#include <gtest/gtest.h>

using namespace HomeViewTestSupport;

namespace
{
/** The two device trees with the settings and UI records, and a counter of
    the pairing trigger's flips. */
struct Trees
{
    explicit Trees (const juce::var& commType = {})
    {
        app.wrapOrCreate (persistent);
        // Clears whatever kind wrapOrCreate() may have left, so that a void `commType` really
        // means nothing stored.
        app.valueTree.removeProperty (LumoAppProperties::CommTypePropertyId, nullptr);
        if (! commType.isVoid())
            app.valueTree.setProperty (LumoAppProperties::CommTypePropertyId, commType, nullptr);
        ui.wrapOrCreate (runtime);
        ui.onBluetoothButtonClicked = [this] { ++pairingRequests; };
        // The record listens to its own tree, which is how a change made by the block through the
        // runtime tree reaches the counter.
        ui.valueTree.addListener (&ui);
    }
    // JUCE keeps listeners per ValueTree object, not per shared data, so removal has to go through
    // the same `ui.valueTree` that added it, and before `ui` is destroyed.
    ~Trees() { ui.valueTree.removeListener (&ui); }

    juce::String commType() const { return app.valueTree[LumoAppProperties::CommTypePropertyId].toString(); }

    // Two separate roots that share a type name: a write to one does not appear in the other.
    juce::ValueTree persistent { "PavonaType" }, runtime { "PavonaType" };
    LumoAppProperties app;
    UiProperties ui;
    int pairingRequests = 0;
};
} // namespace

TEST (ConnectionButtons, ShowsTheStoredKindOnlyForUsbAndBluetooth)
{
    // The stored text has to match exactly, case included: "serialcommtype" lights neither button,
    // just like the simulator or no stored kind at all.
    const struct
    {
        juce::var stored;
        bool bluetoothOn, usbOn;
    } cases[] = {
        { {}, false, false },
        { "SerialCommType", false, true },
        { "MidiCommType", true, false },
        { "SimulatorCommType", false, false },
        { "serialcommtype", false, false },
    };
    for (const auto& c : cases)
    {
        Trees trees (c.stored);
        ConnectionButtons block (trees.persistent, trees.runtime, juce::Colour (0x4c141414));
        EXPECT_EQ (block.getBluetoothButton().getToggleState(), c.bluetoothOn) << c.stored.toString();
        EXPECT_EQ (block.getUsbButton().getToggleState(), c.usbOn) << c.stored.toString();
        // Leaves the test before the next line would dereference a null image.
        ASSERT_NE (block.getIcon().getNormalImage(), nullptr);
        EXPECT_GT (glyphBrightness (*block.getIcon().getNormalImage()), 0.8f);
        if (! c.stored.isVoid())
        {
            EXPECT_EQ (trees.commType(), c.stored.toString()) << "showing the kind changes nothing";
        }
        // Building the block over a stored Bluetooth kind must not count as a request; it takes a
        // click.
        EXPECT_EQ (trees.pairingRequests, 0);
    }
}

TEST (ConnectionButtons, BluetoothAsksForPairingOnEveryClickAndUsbNever)
{
    Trees trees;
    ConnectionButtons block (trees.persistent, trees.runtime, juce::Colour (0x4c141414));
    block.setSize (325, 60);
    OnScreen screen (block);
    auto& bluetooth = block.getBluetoothButton();
    auto& usb = block.getUsbButton();

    // Each step: the button clicked, then the kind stored, the radio states
    // and the pairing requests so far.
    const struct
    {
        // The steps run in order on one block and the request count is a running total: 1, 2, 2,
        // 2, 3. Repeating a button shows the difference, as a second Bluetooth click raises the
        // count while the stored kind stays, and a second USB click changes nothing.
        juce::Button* clicked;
        const char* kind;
        bool bluetoothOn, usbOn;
        int pairingRequests;
    } steps[] = {
        { &bluetooth, "MidiCommType", true, false, 1 }, { &bluetooth, "MidiCommType", true, false, 2 },
        { &usb, "SerialCommType", false, true, 2 },     { &usb, "SerialCommType", false, true, 2 },
        { &bluetooth, "MidiCommType", true, false, 3 },
    };
    int step = 0;
    for (const auto& s : steps)
    {
        click (*s.clicked);
        EXPECT_EQ (trees.commType(), juce::String (s.kind)) << "step " << step;
        EXPECT_EQ (bluetooth.getToggleState(), s.bluetoothOn) << "step " << step;
        EXPECT_EQ (usb.getToggleState(), s.usbOn) << "step " << step;
        EXPECT_EQ (trees.pairingRequests, s.pairingRequests) << "step " << step;
        ++step;
    }
}

TEST (ConnectionButtons, CutsTheBlockIntoIconCaptionAndTheTwoButtons)
{
    // The expected bounds follow from margins of 8 at the sides and 15 above and below. At width
    // 325 the inside runs from 8 to 317: icon 20, gap 10, caption 120 up to 158, and the last 159
    // pixels split into 84 and 75. At 500 the buttons keep to the right edge at 105 and 75,
    // leaving 158 to 312 empty. At 100 the caption shrinks to 54 and the buttons get no width. At
    // 15 by 29 nothing is left, and sizes stop at 0 instead of going negative.
    const struct
    {
        int width, height;
        juce::Rectangle<int> icon, label, bluetooth, usb;
    } cases[] = {
        // On the onboarding page 159 pixels remain right of the caption.
        { 325, 60, { 8, 15, 20, 30 }, { 38, 15, 120, 30 }, { 158, 15, 84, 30 }, { 242, 15, 75, 30 } },
        { 500, 60, { 8, 15, 20, 30 }, { 38, 15, 120, 30 }, { 312, 15, 105, 30 }, { 417, 15, 75, 30 } },
        { 15, 29, { 8, 15, 0, 0 }, { 8, 15, 0, 0 }, { 8, 15, 0, 0 }, { 8, 15, 0, 0 } },
        { 100, 60, { 8, 15, 20, 30 }, { 38, 15, 54, 30 }, { 92, 15, 0, 30 }, { 92, 15, 0, 30 } },
    };
    for (const auto& c : cases)
    {
        Trees trees;
        ConnectionButtons block (trees.persistent, trees.runtime, juce::Colour (0xff323232));
        // setSize() lays the children out before it returns, so no message loop is needed here.
        block.setSize (c.width, c.height);
        EXPECT_EQ (block.getIcon().getBounds(), c.icon) << c.width << "x" << c.height;
        EXPECT_EQ (block.getLabel().getBounds(), c.label) << c.width << "x" << c.height;
        EXPECT_EQ (block.getBluetoothButton().getBounds(), c.bluetooth) << c.width << "x" << c.height;
        EXPECT_EQ (block.getUsbButton().getBounds(), c.usb) << c.width << "x" << c.height;
    }
}

TEST (FirmwareUpdateButton, FaintBlocksGetBlackGlyphsAndCaptionOthersWhite)
{
    // Only the alpha byte decides: 0x31 (49) still counts as faint and 0x32 (50) does not. The two
    // middle rows prove that the colour itself is ignored, as faint white gets black glyphs and
    // the stronger black gets white ones.
    const struct
    {
        juce::uint32 colour;
        bool dark;
    } cases[] = { { 0x26141414, true }, { 0x31ffffff, true }, { 0x32000000, false }, { 0xff323232, false } };
    for (const auto& c : cases)
    {
        Trees trees;
        FirmwareUpdateButton block (trees.persistent, trees.runtime, juce::Colour (c.colour));
        EXPECT_EQ (block.getLabel().getText(), juce::String ("Firmware update available"));
        auto* icon = block.getIcon().getNormalImage();
        auto* link = block.getLinkButton().getNormalImage();
        ASSERT_NE (icon, nullptr);
        ASSERT_NE (link, nullptr);
        const auto hex = juce::String::toHexString ((int) c.colour);
        if (c.dark)
        {
            EXPECT_LT (glyphBrightness (*icon), 0.2f) << hex;
            EXPECT_LT (glyphBrightness (*link), 0.2f) << hex;
            EXPECT_EQ (block.getLabel().findColour (juce::Label::textColourId), juce::Colours::black);
        }
        else
        {
            EXPECT_GT (glyphBrightness (*icon), 0.8f) << hex;
            EXPECT_GT (glyphBrightness (*link), 0.8f) << hex;
            // On a stronger block the caption has no colour of its own, so it takes the one the
            // look and feel supplies.
            EXPECT_FALSE (block.getLabel().isColourSpecified (juce::Label::textColourId));
        }
    }
}

TEST (FirmwareUpdateButton, TheLinkRunsTheOwnersCallbackWhenThereIsOne)
{
    Trees trees;
    FirmwareUpdateButton block (trees.persistent, trees.runtime, juce::Colour (0x26141414));
    block.setSize (325, 60);
    // Inside the margins, 8 to 317, the link takes the last 30 pixels from 287. The caption ends
    // at 208, which leaves 79 pixels free between them.
    EXPECT_EQ (block.getLinkButton().getBounds(), juce::Rectangle<int> (287, 15, 30, 30));
    EXPECT_EQ (block.getLabel().getBounds(), juce::Rectangle<int> (38, 15, 170, 30));

    OnScreen screen (block);
    click (block.getLinkButton()); // no callback: nothing happens
    int updates = 0;
    block.onUpdateClicked = [&] { ++updates; };
    click (block.getLinkButton());
    // A click on the caption must not start an update, so the total stays at the one click on the
    // link.
    click (block.getLabel());
    EXPECT_EQ (updates, 1);
}
