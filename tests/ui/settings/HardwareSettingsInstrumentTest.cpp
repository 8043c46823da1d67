// The settings page against the simulated instrument over a pseudo-terminal:
// the device instance finds it as ttyACM0 in the temporary HOME's device
// folder, and the page shows and changes its settings through the state tree.

#include "HardwareSettingsTestSupport.h"

#include "ConnectedInstrumentRig.h"

#include <gtest/gtest.h>

namespace
{
// Stands in front of the device instance's log lines. The tests find their lines by it, so it has
// to match to the letter.
const juce::String logPrefix ("(PavonaDeviceInstance) -> ");

// A setting is addressed by its group and parameter together: auto power-off is 1 and 20, the
// speaker 3 and 12. The pairs serve both to set the instrument's answers and to find what was sent
// to it.
constexpr uint8_t systemGroup = 1, stateGroup = 3;
constexpr uint16_t autoPowerDown = 20, usbMode = 21, speaker = 12, vibration = 29, midiMode = 13, pitchBend = 14,
                   battery = 15;

struct HardwareSettingsInstrumentTest : ::testing::Test, ConnectedInstrumentRig
{
    // prepare() has to come first, as it builds the device instance whose trees the screen takes.
    // The work is done here and not in a constructor because ASSERT needs a function that returns
    // void.
    void SetUp() override
    {
        ASSERT_TRUE (prepare());
        // Settings unlike the application's defaults, so showing them is following them.
        instrument.setGetValue (systemGroup, autoPowerDown, { 1 });
        instrument.setGetValue (stateGroup, speaker, { 0 });
        instrument.setGetValue (stateGroup, vibration, { 0 });
        instrument.setGetValue (systemGroup, usbMode, { 1 });
        instrument.setGetValue (stateGroup, midiMode, { 1 });
        instrument.setGetValue (stateGroup, pitchBend, { 48 });
        instrument.setGetValue (stateGroup, battery, { 55 });
        screen = std::make_unique<HardwareSettingsScreen> (device->persistentDeviceTree, device->runtimeDeviceTree);
    }

    void TearDown() override
    {
        // The page goes before the device instance whose trees it shows.
        screen.reset();
        device.reset();
    }

    juce::StringArray listedFolders()
    {
        juce::StringArray listed;
        // A line ending in "file listing for /Songs" gives "/Songs"; order and repeats are kept.
        for (const auto& line : log.matching (logPrefix + "file listing for "))
            listed.add (line.fromFirstOccurrenceOf (logPrefix + "file listing for ", false, false));
        return listed;
    }

    /** Opens the page, connects and waits until it shows the instrument. */
    HardwareSettingsDialogViewportContent& openConnected()
    {
        // The page is open before the device instance starts, so the instrument's values reach it
        // as changes to the trees.
        auto& list = screen->open();
        device->start();
        EXPECT_TRUE (MessageLoopWait::until (
            [&]
            {
                // Waits for several values, since they need not arrive together. A pitch bend of
                // 48 is the entry with index 3. EXPECT is used because ASSERT cannot leave a
                // function that returns a reference.
                return list.serialNumber.valueLabel.getText() == serial && list.rescan.isEnabled() &&
                       list.pitchBend.getSelectedIndex() == 3 && list.battery.percentLabel.getText() == "55%";
            },
            30000))
            << log.text();
        return list;
    }

    std::unique_ptr<HardwareSettingsScreen> screen;
};
} // namespace

TEST_F (HardwareSettingsInstrumentTest, ThePageShowsTheConnectedInstrumentAndEachSwitchSendsItsSetting)
{
    auto& list = openConnected();
    EXPECT_EQ (list.firmwareVersion.valueLabel.getText(), "1.2.3 (Latest)");
    EXPECT_TRUE (list.autoPowerOff.toggle.getIsOn());
    EXPECT_FALSE (list.speakerEnable.toggle.getIsOn());
    EXPECT_FALSE (list.hapticFeedback.toggle.getIsOn());
    EXPECT_FALSE (list.usbCharging.toggle.getIsOn());
    EXPECT_EQ (list.midiMode.getSelectedIndex(), 0) << "MPE";
    ASSERT_TRUE (MessageLoopWait::until ([&] { return instrument.getDistinctRequestCount() > 0; }, 10000));

    // Each click sends the opposite of what the instrument reported: auto power-off goes from 1 to
    // 0, the speaker from 0 to 1. USB charging shows the mode inverted, so switching it on sends
    // 0.
    const struct
    {
        LabelAndSingleToggleButton& row;
        uint8_t group;
        uint16_t parameter;
        uint8_t sent;
    } cases[] = {
        { list.autoPowerOff, systemGroup, autoPowerDown, 0 },
        { list.speakerEnable, stateGroup, speaker, 1 },
        { list.hapticFeedback, stateGroup, vibration, 1 },
        { list.usbCharging, systemGroup, usbMode, 0 },
    };
    for (const auto& c : cases)
    {
        // Counted before the click, so that a SET sent earlier is not taken for the result of this
        // one.
        const auto before = setsOf (c.group, c.parameter).size();
        clickWithModifiers (c.row.toggle, {});
        EXPECT_TRUE (MessageLoopWait::until ([&] { return setsOf (c.group, c.parameter).size() > before; }, 10000))
            << c.row.label.getText();
        const auto sent = setsOf (c.group, c.parameter);
        ASSERT_FALSE (sent.empty());
        EXPECT_EQ (sent.back(), std::vector<uint8_t> { c.sent }) << c.row.label.getText();
    }

    // The charge the instrument reports on its next poll reaches the page.
    instrument.setGetValue (stateGroup, battery, { 20 });
    EXPECT_TRUE (MessageLoopWait::until ([&] { return list.battery.percentLabel.getText() == "20%"; }, 30000));
    EXPECT_EQ (list.battery.getGlyphName(), "Glyphs/BatteryLow");
}

TEST_F (HardwareSettingsInstrumentTest, ScanMakesTheSynchronisationListTheInstrumentAgainEvenWhenAlreadyMarked)
{
    auto& list = openConnected();
    ASSERT_TRUE (
        MessageLoopWait::until ([&] { return log.count (logPrefix + "got song dir write counter: ") >= 1; }, 30000));
    // Nothing marks the end of a listing that must not happen, so it gets a second to show up.
    MessageLoopWait::pumpFor (1000);
    ASSERT_TRUE (listedFolders().isEmpty()) << "unchanged counters: nothing listed by itself";

    // Marked already (by an earlier scan), unheard by the device instance.
    auto child = device->directoryCounters.getDeviceChild (serial);
    ASSERT_TRUE (child.isValid());
    // With the mark already true, writing true again would send no change by itself, so the click
    // below has to start the scan regardless.
    child.setPropertyExcludingListener (device.get(), DirectoryCounters::forceDirScanId, true, nullptr);

    list.rescan.button.triggerClick();
    // This counts log lines, not different folders, so the names are checked one by one
    // afterwards.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return listedFolders().size() >= 6; }, 30000)) << log.text();
    DialogTestSupport::settle (screen->controller);
    const auto listed = listedFolders();
    for (auto folder :
         { "/Songs", "/Presets/Drum", "/Presets/Bass", "/Presets/Chord", "/Presets/Lead", "/SamplePools" })
        EXPECT_TRUE (listed.contains (folder)) << folder;
    EXPECT_EQ (screen->topName(), "Slider") << "the scan closes the page";
}
