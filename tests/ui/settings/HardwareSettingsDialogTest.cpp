/*
 * Drives the hardware settings page over plain device trees, with no instrument behind them.
 * Values travel both ways: a test writes a tree and reads the open page, or clicks a row and reads
 * the tree, the folder counters or the update launcher. Page changes have to settle, and a
 * button's triggerClick acts only when posted messages run, so waits stand between such an action
 * and its check. The launcher and the update service are process-wide, so the fixture clears them
 * after each test.
 */
#include "HardwareSettingsTestSupport.h"

#include "firmware/FirmwareUpdateFeed.h"
#include "firmware/FirmwareUpdaterService.h"
#include "support/FirmwareStatusRecorder.h"
#include "support/LogLineRecorder.h"
#include "support/LoopbackHttpServer.h"
#include "support/TemporaryHome.h"
#include "ui/firmware/FirmwareUpdateLauncher.h"
#include "ui/framework/OkCancelDialogContext.h"
#include "ui/framework/OkCancelDialogWithContextContent.h"

#include <gtest/gtest.h>

namespace
{
using P = LumoDeviceProperties;

/** The device trees of a connected instrument, with a state record of its
    own standing for the command layer, and the settings page over them. */
struct HardwareSettingsDialogTest : ::testing::Test
{
    // The members are built before this body runs, so the screen already holds both trees. Copies
    // of a ValueTree share their data, which is why values written here through the wrappers are
    // the ones the page later reads.
    HardwareSettingsDialogTest()
    {
        app.wrapOrCreate (persistent);
        counters.wrapOrCreate (persistent);
        state.wrapOrCreate (runtime);
        link.wrapOrCreate (runtime);
        firmware.wrapOrCreate (runtime);
        link.setConnectionStatus (CommProperties::Connected, true);
        link.setFirmwareVersion ("1.0.0", true);
        link.setHardwareSerialNumber ("PV20000001", true);
        firmware.setSerialPortForFwUpdater ("/dev/ttyACM0", true);
    }

    // Runs while the members still exist, so the service ends before the temporary folder and the
    // runtime tree it was given. A launcher left behind could break the null checks of the next
    // test.
    ~HardwareSettingsDialogTest() override
    {
        FirmwareUpdateLauncher::launcher.reset();
        FirmwareUpdaterService::deleteInstance();
        FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (false);
    }

    /** The process-wide update service, on a temporary folder. */
    FirmwareUpdaterService& service()
    {
        return FirmwareUpdaterService::getInstance (home.getFolder().getChildFile ("UpdateUtilities"), {}, runtime);
    }

    /** The update service, whose feed offers 9.9.9. */
    void serveNewerFirmware()
    {
        // The feed has to be on the server before the service is told to read it.
        FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (true);
        server.serve ("/feed.xml", "<?xml version=\"1.0\"?><rss><channel><item><enclosure version=\"9.9.9\" url=\"" +
                                       server.getBaseUrl() +
                                       "/p.zip\" sha256=\"00\" length=\"1\"/></item>"
                                       "</channel></rss>");
        service().setFeedUrl (juce::URL (server.getBaseUrl() + "/feed.xml"));
        service().downloadAvailableUpdates();
        // No messages are run in between, so the feed must have been read by the time the call
        // above returns. A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE (service().isUpdateAvailable ("1.0.0"));
    }

    // Joins the three texts of the dialog on top so that one comparison covers them. Any other top
    // view gives an empty string, so a missing dialog fails the comparison instead of crashing.
    juce::String warningDescription() const
    {
        auto* dialog = dynamic_cast<OkCancelDialogWithContext*> (screen.controller.getTopView());
        if (dialog == nullptr)
            return {};
        OkCancelDialogContext context;
        context.wrap (dialog->viewProperties.valueTree);
        return context.getTitle() + " / " + context.getDescription() + " / " + context.getOkButtonText();
    }

    // Members are destroyed from the bottom up: the screen goes before the trees it shows, and the
    // temporary folder goes last. The recorder takes the runtime tree, so it has to stay below it.
    TemporaryHome home;
    juce::ValueTree persistent { "PavonaType" }, runtime { "PavonaType" };
    LumoAppProperties app;
    DirectoryCounters counters;
    P state { P::LumoDevicePropertiesId };
    CommProperties link;
    FirmwareUpdateProperties firmware;
    LoopbackHttpServer server;
    FirmwareStatusRecorder recorder { runtime };
    LogLineRecorder log;
    HardwareSettingsScreen screen { persistent, runtime };
};
} // namespace

TEST_F (HardwareSettingsDialogTest, TheListIsTallerByTheFirmwareBlockWhileAnUpdateIsAvailable)
{
    {
        // The first visit is made before the feed is read. Its reference stays inside this scope,
        // because the page is closed at the end and reopened below.
        auto& list = screen.open();
        EXPECT_EQ (list.getNumChildComponents(), 20);
        EXPECT_EQ (list.getHeight(), 1305);
        EXPECT_FALSE (list.firmwareUpdateBlock.isVisible());
        EXPECT_EQ (list.firmwareVersion.valueLabel.getText(), "1.0.0 (Latest)");
        EXPECT_EQ (list.appVersionRow.valueLabel.getText(), "1.0.61");
        EXPECT_EQ (list.serialNumber.valueLabel.getText(), "PV20000001");
        screen.controller.goBack (false);
        DialogTestSupport::settle (screen.controller);
    }

    serveNewerFirmware();
    auto& list = screen.open();
    EXPECT_EQ (list.getHeight(), 1365);
    EXPECT_TRUE (list.firmwareUpdateBlock.isVisible());
    EXPECT_EQ (list.firmwareVersion.valueLabel.getText(), "1.0.0 (Out of date)");
    EXPECT_EQ (list.firmwareUpdateBlock.getBounds(), juce::Rectangle<int> (list.battery.getX(), 105, 400, 60));
    EXPECT_EQ (list.battery.getY(), 210);

    // The flag follows the stored version; the list grows back at the next layout.
    link.setFirmwareVersion ("9.9.9", true);
    EXPECT_EQ (list.firmwareVersion.valueLabel.getText(), "9.9.9 (Latest)");
    EXPECT_FALSE (list.firmwareUpdateBlock.isVisible());
    // A change of connection status brings on that layout, and the list loses the 60 pixels of the
    // block again: 1365 - 60 = 1305.
    link.setConnectionStatus (CommProperties::NotConnected, true);
    EXPECT_EQ (list.getHeight(), 1305);
    EXPECT_EQ (list.battery.getY(), 105);
}

TEST_F (HardwareSettingsDialogTest, OnlyAConnectedInstrumentsRowsAreEnabled)
{
    auto& list = screen.open();
    auto* content = screen.content();
    ASSERT_NE (content, nullptr);
    // Scrolled away from the top, so that a position of 0 below can only come from the status
    // change. The loop scrolls down again after each pass.
    content->viewport.setViewPosition (0, 400);

    const juce::Array<juce::Component*> instrumentRows {
        &list.battery,         &list.autoPowerOff,  &list.speakerEnable, &list.hapticFeedback,
        &list.usbCharging,     &list.midiMode,      &list.pitchBend,     &list.serialNumber,
        &list.firmwareVersion, &list.appVersionRow, &list.rescan
    };
    // The fixture starts out connected, so with Connected last each pass is a real change. DfuMode
    // counts as not connected: the instrument's rows stay disabled.
    for (auto status : { CommProperties::NotConnected, CommProperties::DfuMode, CommProperties::Connected })
    {
        link.setConnectionStatus (status, true);
        const bool connected = status == CommProperties::Connected;
        for (auto* row : instrumentRows)
            EXPECT_EQ (row->isEnabled(), connected) << status;
        EXPECT_EQ (list.hapticFeedback.toggle.getIsInactive(), ! connected);
        EXPECT_TRUE (list.audioDeviceSelector->isEnabled());
        EXPECT_TRUE (list.connectionSelector.isEnabled());
        EXPECT_EQ (content->viewport.getViewPositionY(), 0) << "a status change shows the list from its top";
        content->viewport.setViewPosition (0, 400);
    }
}

TEST_F (HardwareSettingsDialogTest, EachSwitchWritesItsSettingAndRestsForItsInactiveTime)
{
    // Shown and stored values need not agree. Auto power-off stores a number: 2 shows as on, and
    // the click writes 0. USB charging is inverted: a stored true shows as off, and the click
    // turns it on by writing false.
    const struct
    {
        const char* caption;
        juce::Identifier property;
        juce::var stored;
        bool shownOn;
        juce::var written;
        int inactiveMs;
    } cases[] = {
        { "Auto Power-off", P::AutoPowerDownPropertyId, 2, true, 0, 1000 },
        { "Lumo Sounds with USB", P::SpeakerEnablePropertyId, true, true, false, 1000 },
        { "Haptic Feedback", P::VibrationPropertyId, false, false, true, 1000 },
        // Charging over USB is the instrument's USB MIDI mode switched off.
        { "USB Charging\nTurn off to connect via USB on iOS", P::MobileMidiModePropertyId, true, false, false, 10000 },
    };
    for (const auto& c : cases)
        state.valueTree.setProperty (c.property, c.stored, nullptr);
    auto& list = screen.open();

    for (const auto& c : cases)
    {
        // Looking the row up by its caption checks the caption too: a changed text finds no row
        // and stops the test.
        auto* row = [&]() -> LabelAndSingleToggleButton*
        {
            for (auto* r : { &list.autoPowerOff, &list.speakerEnable, &list.hapticFeedback, &list.usbCharging })
                if (r->label.getText() == c.caption)
                    return r;
            return nullptr;
        }();
        ASSERT_NE (row, nullptr) << c.caption;
        EXPECT_EQ (row->toggle.getIsOn(), c.shownOn) << c.caption;

        clickWithModifiers (row->toggle, {});
        EXPECT_EQ (state.valueTree.getProperty (c.property), c.written) << c.caption;
        // juce::var treats 0 and false as equal, so the type is compared apart: auto power-off
        // must write the number 0, the others a bool.
        EXPECT_EQ (state.valueTree.getProperty (c.property).isBool(), c.written.isBool()) << c.caption;
        EXPECT_TRUE (row->toggle.getIsInactive()) << c.caption;
        EXPECT_EQ (row->toggle.getInactiveIntervalMs(), c.inactiveMs) << c.caption;

        // A report of the instrument meanwhile shows at once; clicks still wait.
        state.valueTree.setProperty (c.property, c.stored, nullptr);
        EXPECT_EQ (row->toggle.getIsOn(), c.shownOn) << c.caption;
        // The report has put the switch back to its first state, so a click that got through would
        // show as a flip.
        clickWithModifiers (row->toggle, {});
        EXPECT_EQ (row->toggle.getIsOn(), c.shownOn) << c.caption;
    }

    // The short rest ends on its own, by the switch's timer.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return ! list.hapticFeedback.toggle.getIsInactive(); }, 20000));
    // The wait returns as soon as the 1000 ms rest is over, while the 10000 ms rest of the switch
    // clicked last is still running. A long fixed pause would miss that.
    EXPECT_TRUE (list.usbCharging.toggle.getIsInactive());
}

TEST_F (HardwareSettingsDialogTest, FirmwareIsWantedOnlyOverUsbSerialAndADropHandsEveryFileToTheLauncher)
{
    // The notice comes with the first launch of a run, so the count has to start afresh whatever
    // tests ran before.
    FirmwareUpdateLauncher::resetRunCountForTests();
    service();
    const auto folder = home.getFolder().getChildFile ("drops");
    for (auto name : { "x.HEX", "x.hex", "a.txt", "b.bin" })
        ASSERT_TRUE (folder.getChildFile (name).create().wasOk());
    ASSERT_TRUE (folder.getChildFile ("package").createDirectory().wasOk());
    auto path = [&folder] (const char* name) { return folder.getChildFile (name).getFullPathName(); };

    auto& list = screen.open();
    // One suitable path is enough: b.bin carries a.txt along, though a.txt alone is refused, as is
    // an empty list. The ending is case-sensitive, so x.hex is wanted and x.HEX is not. A folder
    // is wanted as well.
    const struct
    {
        juce::StringArray paths;
        bool wanted;
    } cases[] = {
        { { path ("x.HEX") }, false },  { { path ("x.hex") }, true },
        { { path ("package") }, true }, { { path ("a.txt"), path ("b.bin") }, true },
        { { path ("a.txt") }, false },  { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (list.isInterestedInFileDrag (c.paths), c.wanted) << c.paths.joinIntoString (",");

    app.setCommType (MidiCommType);
    EXPECT_FALSE (list.isInterestedInFileDrag ({ path ("b.bin") }));
    list.filesDropped ({ path ("b.bin") }, 10, 10);
    EXPECT_EQ (FirmwareUpdateLauncher::launcher, nullptr) << "a drop over MIDI is ignored";

    app.setCommType (SerialCommType);
    list.filesDropped ({ path ("a.txt"), path ("b.bin") }, 10, 10);
    ASSERT_NE (FirmwareUpdateLauncher::launcher, nullptr);
    // a.txt goes along too: the drop passes on what it gets and leaves the choice to the update
    // service.
    EXPECT_EQ (FirmwareUpdateLauncher::launcher->files,
               (juce::Array<juce::File> { folder.getChildFile ("a.txt"), folder.getChildFile ("b.bin") }));
    EXPECT_EQ (FirmwareUpdateLauncher::launcher->serialPortName, "/dev/ttyACM0");
    EXPECT_EQ (FirmwareUpdateLauncher::launcher->runtimeDeviceTree, runtime);
    DialogTestSupport::settle (screen.controller);
    EXPECT_EQ (warningDescription().upToFirstOccurrenceOf (" / ", false, false), "Firmware Update")
        << "the first launch of the run shows its notice";

    // After the notice the update service gets both files; it takes the image
    // and refuses the text file, which fails the update.
    auto* notice = dynamic_cast<OkCancelDialogWithContext*> (screen.controller.getTopView());
    ASSERT_NE (notice, nullptr);
    // Confirming the notice lets the update go on. The click is posted, so it acts once messages
    // run.
    dynamic_cast<OkCancelDialogWithContextContent*> (notice->getDialogContent())->getOkButton().triggerClick();
    ASSERT_TRUE (recorder.waitForLast ("Upload Failed"));
    EXPECT_GE (log.count ("updateFromFiles:"), 1);
    EXPECT_EQ (log.count ("    a.txt"), 1);
    EXPECT_EQ (log.count ("    b.bin"), 1);
    EXPECT_TRUE (service().getLogLines().joinIntoString ("\n").contains ("Invalid update file - " + path ("a.txt")));
}

TEST_F (HardwareSettingsDialogTest, AShiftClickOnTheFirmwareRowAsksForTheFeedsFirmwareOrWarnsOffUsb)
{
    FirmwareUpdateLauncher::resetRunCountForTests();
    auto& list = screen.open();

    clickWithModifiers (list.firmwareVersion, {});
    EXPECT_EQ (FirmwareUpdateLauncher::launcher, nullptr) << "a plain click does nothing";
    // No feed is served here, so the block is hidden; its handler is called directly to show that
    // it looks for an update itself.
    list.firmwareBlockClicked();
    EXPECT_EQ (FirmwareUpdateLauncher::launcher, nullptr) << "the block needs an available update";

    // Disabled while not connected, the row still takes the shift-click.
    link.setConnectionStatus (CommProperties::NotConnected, true);
    clickWithModifiers (list.firmwareVersion, juce::ModifierKeys::shiftModifier);
    ASSERT_NE (FirmwareUpdateLauncher::launcher, nullptr);
    EXPECT_TRUE (FirmwareUpdateLauncher::launcher->files.isEmpty()) << "an update from the feed";
    // The launcher is cleared so that the later null check speaks for the MIDI click alone, and
    // going back returns to the settings page for the second half.
    FirmwareUpdateLauncher::launcher.reset();
    screen.controller.goBack (false);
    DialogTestSupport::settle (screen.controller);
    ASSERT_EQ (screen.topName(), HardwareSettingsDialog::BrenvikViewName);

    app.setCommType (MidiCommType);
    clickWithModifiers (list.firmwareVersion, juce::ModifierKeys::shiftModifier);
    DialogTestSupport::settle (screen.controller);
    EXPECT_EQ (FirmwareUpdateLauncher::launcher, nullptr);
    EXPECT_EQ (warningDescription(), "Firmware Update Available / Connect Lumo via USB to update firmware. / DISMISS");
    auto* warning = dynamic_cast<OkCancelDialogWithContext*> (screen.controller.getTopView());
    ASSERT_NE (warning, nullptr);
    auto* buttons = dynamic_cast<OkCancelDialogWithContextContent*> (warning->getDialogContent());
    ASSERT_NE (buttons, nullptr);
    EXPECT_FALSE (buttons->getCancelButton().isVisible()) << "DISMISS is the only button";
    buttons->getOkButton().triggerClick();
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (5000));
    DialogTestSupport::settle (screen.controller);
    EXPECT_EQ (screen.topName(), HardwareSettingsDialog::BrenvikViewName) << "the settings page stays open";
}

TEST_F (HardwareSettingsDialogTest, TheFirmwareBlockStartsAnUpdateOnlyWhileTheFeedHasOne)
{
    FirmwareUpdateLauncher::resetRunCountForTests();
    serveNewerFirmware();
    auto& list = screen.open();
    ASSERT_TRUE (list.firmwareUpdateBlock.isVisible());
    list.firmwareUpdateBlock.getLinkButton().triggerClick();
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (5000));
    ASSERT_NE (FirmwareUpdateLauncher::launcher, nullptr);
    EXPECT_TRUE (FirmwareUpdateLauncher::launcher->files.isEmpty());
}

TEST_F (HardwareSettingsDialogTest, TheRowsFollowWhatTheInstrumentReports)
{
    state.valueTree.setProperty (P::BatteryChargePercentPropertyId, 300, nullptr); // cut to 8 bits: 44
    auto& list = screen.open();
    EXPECT_EQ (list.battery.percentLabel.getText(), "44%");

    // The page is open now and no messages run before the checks, so the rows must follow each
    // change at once. 85 lies in the full band, which starts at 80, and a MidiMode of 1 selects
    // the entry with index 0.
    state.valueTree.setProperty (P::BatteryChargePercentPropertyId, 85, nullptr);
    link.setHardwareSerialNumber ("PV20000002", true);
    link.setFirmwareVersion ("1.0.1", true);
    state.valueTree.setProperty (P::MobileMidiModePropertyId, false, nullptr);
    state.valueTree.setProperty (P::MidiModePropertyId, 1, nullptr);
    EXPECT_EQ (list.battery.percentLabel.getText(), "85%");
    EXPECT_EQ (list.battery.getGlyphName(), "Glyphs/BatteryFull");
    EXPECT_EQ (list.serialNumber.valueLabel.getText(), "PV20000002");
    EXPECT_EQ (list.firmwareVersion.valueLabel.getText(), "1.0.1 (Latest)");
    EXPECT_TRUE (list.usbCharging.toggle.getIsOn());
    EXPECT_EQ (list.midiMode.getSelectedIndex(), 0);
}

TEST_F (HardwareSettingsDialogTest, RescanMarksTheInstrumentsFoldersAnnouncedEvenWhenMarkedAndCloses)
{
    // Two instruments are known and the second is the connected one: the scan may mark that one
    // alone.
    counters.addOrSetDeviceDirCounter ("PV29999999", DirectoryCounters::songDirId, 1);
    counters.addOrSetDeviceDirCounter ("PV20000001", DirectoryCounters::songDirId, 1);
    auto device = counters.getDeviceChild ("PV20000001");
    // Setting a ValueTree property to the value it already has sends no change, so the scan has to
    // announce the mark in another way. The listener is added after this line and does not hear
    // it.
    device.setProperty (DirectoryCounters::forceDirScanId, true, nullptr);

    struct Announcements : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override
        {
            // A listener on the parent also hears its children, and the serial number tells which
            // one was marked. Repeats are kept, so comparing with a single entry also rules out a
            // second announcement.
            if (id == DirectoryCounters::forceDirScanId)
                seen.add (t[DirectoryCounters::serialNumberId].toString());
        }
        juce::StringArray seen;
    } announcements;
    counters.valueTree.addListener (&announcements);

    screen.open();
    screen.list()->rescan.button.triggerClick();
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (5000));
    DialogTestSupport::settle (screen.controller);
    EXPECT_EQ (announcements.seen, juce::StringArray ("PV20000001"));
    EXPECT_EQ (screen.topName(), "Slider");

    // Without a matching instrument nothing is marked, and the page still closes.
    link.setHardwareSerialNumber ("PV2000000X", true);
    // The scan above closed the page, so it is opened afresh. A size still at 1 means that nothing
    // was announced this time.
    screen.open();
    screen.list()->rescan.button.triggerClick();
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (5000));
    DialogTestSupport::settle (screen.controller);
    EXPECT_EQ (announcements.seen.size(), 1);
    EXPECT_EQ (screen.topName(), "Slider");
    // The listener is a local and goes before the tree it was added to, so it has to be taken off
    // first.
    counters.valueTree.removeListener (&announcements);
}

TEST_F (HardwareSettingsDialogTest, TheAudioDeviceSelectorListsWhatTheMachineOffers)
{
    auto& list = screen.open();
    ASSERT_NE (list.audioDeviceSelector, nullptr);
    // Below the last line, full width; the selector takes the height its controls need, at most 300.
    const auto bounds = list.audioDeviceSelector->getBounds();
    EXPECT_EQ (bounds.getY(), list.lines[5].getBottom());
    EXPECT_EQ (bounds.getWidth(), list.getWidth());
    EXPECT_LE (bounds.getHeight(), 300);
    // No audio hardware here: the selector shows what the manager finds (no
    // open device) and builds its controls without error.
    EXPECT_EQ (list.audioDeviceManager->getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (list.audioDeviceSelector->isVisible());
    EXPECT_GT (list.audioDeviceSelector->getNumChildComponents(), 0);
}

TEST_F (HardwareSettingsDialogTest, TheConnectionBlockShowsTheKindOfLinkAndFollowsIt)
{
    // The text is stored directly so that an unknown kind of link can be tried as well; like the
    // simulator, it lights neither button.
    const struct
    {
        const char* stored;
        bool usb, bluetooth;
    } cases[] = {
        { "SerialCommType", true, false },
        { "MidiCommType", false, true },
        { "SimulatorCommType", false, false },
        { "Carrier pigeon", false, false },
    };
    for (const auto& c : cases)
    {
        app.valueTree.setProperty (LumoAppProperties::CommTypePropertyId, c.stored, nullptr);
        auto& list = screen.open();
        EXPECT_EQ (list.connectionSelector.getUsbButton().getToggleState(), c.usb) << c.stored;
        EXPECT_EQ (list.connectionSelector.getBluetoothButton().getToggleState(), c.bluetooth) << c.stored;
        screen.controller.goBack (false);
        DialogTestSupport::settle (screen.controller);
    }

    auto& list = screen.open();
    // The last case left an unknown link with both buttons off, so this change has to turn
    // Bluetooth on while the page is open.
    app.setCommType (MidiCommType);
    EXPECT_TRUE (list.connectionSelector.getBluetoothButton().getToggleState());
    app.setCommType (SerialCommType);
    EXPECT_TRUE (list.connectionSelector.getUsbButton().getToggleState());
    EXPECT_FALSE (list.connectionSelector.getBluetoothButton().getToggleState());
}
