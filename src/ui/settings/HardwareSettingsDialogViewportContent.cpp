/*
 * Keeps the rows of the settings list and the shared value trees in step, in both directions.
 * Records wrapped around the persistent and runtime trees call back when a property changes and
 * the callbacks update the rows; a click on a switch goes the other way, through toggleChanged
 * into the device record. Construction order matters: the records are wrapped, then listened to,
 * then the rows are added, and only then are the current values shown. Each way of starting a
 * firmware update ends in doFirmwareUpdate, which checks the link. The flag updateAvailable and
 * the number of child components together decide the list's height.
 */
#include "ui/settings/HardwareSettingsDialogViewportContent.h"

#include "firmware/FirmwareUpdaterService.h"
#include "platform/SoftwareUpdater.h"
#include "ui/firmware/FirmwareUpdateLauncher.h"
#include "ui/framework/BrenvikViewProperties.h"
#include "ui/framework/OkCancelDialogContext.h"
#include "ui/framework/OkCancelDialogWithContext.h"
#include "ui/framework/ViewController.h"
#include "ui/settings/HardwareSettingsDialogContent.h"

namespace
{
using P = LumoDeviceProperties;
using SafeList = juce::Component::SafePointer<HardwareSettingsDialogViewportContent>;

// Pixel heights shared by listHeight and resized; a change to the rows has to suit both, since one
// reserves the space that the other hands out.
constexpr int rowHeight = 45;
constexpr int blockHeight = 60;
constexpr int choiceRowHeight = 90;
constexpr int audioSelectorHeight = 300;

bool isConnected (CommProperties::ConnectionStatus status)
{
    return status == CommProperties::Connected;
}
} // namespace

const juce::String HardwareSettingsDialogViewportContent::appVersion (LUMO2_VERSION_STRING);

HardwareSettingsDialogViewportContent::HardwareSettingsDialogViewportContent (
    VoidFunction close, const juce::ValueTree&, const juce::ValueTree& persistentDeviceTree,
    const juce::ValueTree& runtimeTree)
    : runtimeDeviceTree (runtimeTree), connectionSelector (persistentDeviceTree, runtimeTree, blockColour),
      firmwareUpdateBlock (persistentDeviceTree, runtimeTree, blockColour),
      midiMode (runtimeTree, "MIDI Mode", { "MPE", "Single", "Per Part" }),
      pitchBend (runtimeTree, "Pitch bend scale", { "0%", "25%", "75%", "100%" }),
      rescan (TRANS ("Re-scan Lumo 2 device"), TRANS ("SCAN")), closeFunction (std::move (close))
{
    // The records must be wrapped before initValueTreeStuff, which adds each one as a listener to
    // the tree it holds.
    appProperties.wrap (persistentDeviceTree);
    deviceProperties.wrap (runtimeDeviceTree);
    commProperties.wrap (runtimeDeviceTree);
    // Runs before addRows because it sets connectionSelectorShown, which addRows reads to decide
    // whether the selector becomes a child.
    initValueTreeStuff();
    addRows();

    directoryCounters.wrap (persistentDeviceTree);
    addAndMakeVisible (rescan);
    rescan.button.onClick = [safe = SafeList (this)]
    {
        if (safe != nullptr)
            safe->rescanClicked();
    };

    // The numbers ask for exactly one input channel and one or two outputs. The flags leave out
    // the MIDI input and output choices, show channels as stereo pairs and put the advanced
    // options behind a button.
    audioDeviceSelector = std::make_unique<juce::AudioDeviceSelectorComponent> (*audioDeviceManager, 1, 1, 1, 2, false,
                                                                                false, true, true);
    addAndMakeVisible (*audioDeviceSelector);

    // Tree listeners hear only later changes, so the state already in the trees is read once,
    // after all rows exist.
    showCurrentValues();
}

HardwareSettingsDialogViewportContent::~HardwareSettingsDialogViewportContent()
{
    // The record callbacks capture a bare this, so the records must stop listening before the
    // members they touch are destroyed. Each removal matches an addListener in initValueTreeStuff.
    appProperties.valueTree.removeListener (&appProperties);
    deviceProperties.valueTree.removeListener (&deviceProperties);
    commProperties.valueTree.removeListener (&commProperties);
}

// Sets each callback before its record starts listening. Callbacks for what the instrument reports
// go through the poster, so that rows are changed on the message thread whichever thread wrote the
// property.
void HardwareSettingsDialogViewportContent::initValueTreeStuff()
{
    appProperties.onCommType = [this] (CommType type) { showCommType (type); };
    appProperties.valueTree.addListener (&appProperties);

    deviceProperties.onBatteryChargePercent = [this] (juce::uint8 percent)
    { poster.runOrPost ([this, percent] { battery.setPercent (percent); }); };
    deviceProperties.onAutoPowerDown = [this] (bool on)
    { poster.runOrPost ([this, on] { autoPowerOff.toggle.setOn (on); }); };
    deviceProperties.onSpeakerEnable = [this] (bool on)
    { poster.runOrPost ([this, on] { speakerEnable.toggle.setOn (on); }); };
    deviceProperties.onVibration = [this] (bool on)
    { poster.runOrPost ([this, on] { hapticFeedback.toggle.setOn (on); }); };
    // The tree holds the opposite of what the switch shows: mobile MIDI mode true means USB
    // charging off. showCurrentValues and the write in addRows invert it in the same way.
    deviceProperties.onMobileMidiMode = [this] (bool mobile)
    { poster.runOrPost ([this, mobile] { usbCharging.toggle.setOn (! mobile); }); };
    deviceProperties.valueTree.addListener (&deviceProperties);

    commProperties.onFirmwareVersion = [this] (const juce::String& version)
    { poster.runOrPost ([this, version] { updateFwUpdateComponents (version); }); };
    // The text is captured by copy, because the reference passed in may no longer be valid when a
    // posted update runs.
    commProperties.onHardwareSerialNumber = [this] (const juce::String& serial)
    { poster.runOrPost ([this, serial] { serialNumber.valueLabel.setText (serial, juce::dontSendNotification); }); };
    commProperties.onConnectedStatus = [this] (CommProperties::ConnectionStatus status)
    { poster.runOrPost ([this, status] { setComponentEnabled (status); }); };
    commProperties.valueTree.addListener (&commProperties);

    connectionSelectorShown = true;
    firmwareUpdateProperties.wrap (runtimeDeviceTree);
}

// Adds the children and binds their actions; positions come from resized. Each component added
// here also raises the child count, and with it the height from getListHeight, by one row of 45
// pixels.
void HardwareSettingsDialogViewportContent::addRows()
{
    // Callbacks hold this safe pointer instead of this, so one that fires after the list is
    // destroyed does nothing.
    const SafeList safe (this);

    if (connectionSelectorShown)
    {
        addAndMakeVisible (connectionSelector);
        addAndMakeVisible (lines[0]);
    }
    // The block and its line are added even when there is no update; updateFwUpdateComponents
    // shows or hides them later. Hidden children still count in getNumChildComponents.
    addAndMakeVisible (firmwareUpdateBlock);
    firmwareUpdateBlock.onUpdateClicked = [safe]
    {
        if (safe != nullptr)
            safe->firmwareBlockClicked();
    };
    addAndMakeVisible (lines[1]);

    firmwareDragHandler.onFilesDropped = [safe] (const juce::Array<juce::File>& files)
    {
        if (safe != nullptr)
            safe->doFirmwareUpdate (files);
    };

    addAndMakeVisible (battery);

    // One entry per switch: its row, how long it stays inactive after a change, the property it
    // writes and how the switch position becomes the stored value.
    struct Toggle
    {
        LabelAndSingleToggleButton& row;
        int inactiveMs;
        const juce::Identifier& property;
        std::function<juce::var (bool)> valueOf;
    };
    // Auto power-off is stored as the integer 1 or 0, the others as booleans. USB charging is
    // inverted: switching it on writes false.
    const Toggle toggles[] = {
        { autoPowerOff, shortInactiveMs, P::AutoPowerDownPropertyId, [] (bool on) { return juce::var (on ? 1 : 0); } },
        { speakerEnable, shortInactiveMs, P::SpeakerEnablePropertyId, [] (bool on) { return juce::var (on); } },
        { hapticFeedback, shortInactiveMs, P::VibrationPropertyId, [] (bool on) { return juce::var (on); } },
        { usbCharging, usbChargingInactiveMs, P::MobileMidiModePropertyId, [] (bool on) { return juce::var (! on); } },
    };
    for (const auto& t : toggles)
    {
        addAndMakeVisible (t.row);
        // The table is gone once addRows returns, so the callback keeps copies of the identifier
        // and the conversion, and a pointer to the row, which is a member and not part of the
        // table.
        t.row.toggle.onStateChange =
            [safe, row = &t.row, ms = t.inactiveMs, property = t.property, valueOf = t.valueOf] (bool on)
        {
            if (safe != nullptr)
                safe->toggleChanged (*row, ms, property, valueOf (on));
        };
    }

    addAndMakeVisible (lines[2]);
    addAndMakeVisible (midiMode);
    addAndMakeVisible (lines[3]);
    addAndMakeVisible (pitchBend);
    addAndMakeVisible (lines[4]);

    addAndMakeVisible (serialNumber);
    addAndMakeVisible (firmwareVersion);
    addAndMakeVisible (appVersionRow);
    // Only a shift-click acts here; the empty list stands for the feed's newest firmware.
    firmwareVersion.onMouseUp = [safe] (const juce::MouseEvent&)
    {
        if (safe != nullptr && isShiftDown())
            safe->doFirmwareUpdate ({});
    };
    appVersionRow.onMouseUp = [safe] (const juce::MouseEvent&)
    {
        if (safe != nullptr && isShiftDown())
            checkForApplicationUpdates();
    };

    addAndMakeVisible (lines[5]);
}

void HardwareSettingsDialogViewportContent::showCurrentValues()
{
    showCommType (appProperties.getCommType());

    const auto& state = deviceProperties.valueTree;
    // A property missing from the tree reads as 0 or false. Until the instrument has reported, the
    // battery is thus given 0 percent and USB charging, being inverted, shows as on.
    battery.setPercent ((juce::uint8) (int) state.getProperty (P::BatteryChargePercentPropertyId));
    autoPowerOff.toggle.setOn ((int) state.getProperty (P::AutoPowerDownPropertyId) != 0);
    speakerEnable.toggle.setOn ((bool) state.getProperty (P::SpeakerEnablePropertyId));
    hapticFeedback.toggle.setOn ((bool) state.getProperty (P::VibrationPropertyId));
    usbCharging.toggle.setOn (! (bool) state.getProperty (P::MobileMidiModePropertyId));

    updateFwUpdateComponents (commProperties.getFirmwareVersion());
    serialNumber.valueLabel.setText (commProperties.getHardwareSerialNumber(), juce::dontSendNotification);
    appVersionRow.valueLabel.setText (appVersion, juce::dontSendNotification);
    // During construction the list has no parent yet, so this enables or disables the rows but
    // finds no page to lay out.
    setComponentEnabled (commProperties.getConnectionStatus());
}

// Marks the button of the current link without notification, so that showing the state isn't taken
// for a user's choice. Any other type leaves both buttons as they are.
void HardwareSettingsDialogViewportContent::showCommType (CommType type)
{
    if (type == SerialCommType)
        connectionSelector.getUsbButton().setToggleState (true, juce::dontSendNotification);
    else if (type == MidiCommType)
        connectionSelector.getBluetoothButton().setToggleState (true, juce::dontSendNotification);
}

// Holds the switch inactive, then writes the value. For example, turning USB charging on arrives
// here with 10000 ms and the boolean false.
void HardwareSettingsDialogViewportContent::toggleChanged (LabelAndSingleToggleButton& row, int inactiveMs,
                                                           const juce::Identifier& property, const juce::var& value)
{
    row.toggle.makeInactiveFor (inactiveMs);
    // The type inside the var picks the overload, so the property keeps its type in the tree: 1
    // from auto power-off is written as an integer, true from the speaker switch as a boolean.
    if (value.isBool())
        deviceProperties.setValue ((bool) value, property, false);
    else
        deviceProperties.setValue ((int) value, property, false);
}

// The connection selector and the audio device selector are left out on purpose of the list below,
// so they stay usable without an instrument.
void HardwareSettingsDialogViewportContent::setComponentEnabled (CommProperties::ConnectionStatus status)
{
    const bool enable = isConnected (status);
    for (juce::Component* row : std::initializer_list<juce::Component*> {
             &battery, &autoPowerOff, &speakerEnable, &hapticFeedback, &usbCharging, &midiMode, &pitchBend,
             &serialNumber, &firmwareVersion, &appVersionRow, &rescan })
        row->setEnabled (enable);
    if (firmwareUpdateBlock.isVisible())
        firmwareUpdateBlock.setEnabled (enable);

    // The page sets the list's bounds from getListHeight, so a change in updateAvailable takes
    // effect on the height through this call.
    if (auto* dialogContent = findParentComponentOfClass<HardwareSettingsDialogContent>())
        dialogContent->resized();
}

// The argument is only the text to show; the comparison uses the version held in commProperties.
// With no service instance updateAvailable is false, which hides the block and its line.
void HardwareSettingsDialogViewportContent::updateFwUpdateComponents (const juce::String& version)
{
    auto* service = FirmwareUpdaterService::findInstance();
    updateAvailable = service != nullptr && service->isUpdateAvailable (commProperties.getFirmwareVersion());
    firmwareUpdateBlock.setVisible (updateAvailable);
    lines[1].setVisible (updateAvailable);
    firmwareVersion.valueLabel.setText (version + (updateAvailable ? " (Out of date)" : " (Latest)"),
                                        juce::dontSendNotification);
}

void HardwareSettingsDialogViewportContent::firmwareBlockClicked()
{
    // The service is asked again at the click, since the answer may have changed after the block
    // was shown.
    auto* service = FirmwareUpdaterService::findInstance();
    if (service != nullptr && service->isUpdateAvailable (commProperties.getFirmwareVersion()))
        doFirmwareUpdate ({});
}

void HardwareSettingsDialogViewportContent::rescanClicked()
{
    // A value tree tells its listeners about setProperty only when the value changes, which is why
    // a mark that is already true needs the explicit message. If no device matches the serial
    // number nothing is marked, but the dialog still closes.
    auto device = directoryCounters.getDeviceChild (commProperties.getHardwareSerialNumber());
    if (device.isValid())
    {
        // The device instance answers the announcement, not the value: an
        // instrument already marked is announced again.
        if ((bool) device.getProperty (DirectoryCounters::forceDirScanId))
            device.sendPropertyChangeMessage (DirectoryCounters::forceDirScanId);
        else
            device.setProperty (DirectoryCounters::forceDirScanId, true, nullptr);
    }
    if (closeFunction)
        closeFunction();
}

bool HardwareSettingsDialogViewportContent::isShiftDown()
{
    // Reads the keys as they are now, not as they were at the last event.
    return juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown();
}

void HardwareSettingsDialogViewportContent::checkForApplicationUpdates()
{
    auto& updater = SoftwareUpdater::getInstance();
    // Until the updater is initialised the shift-click has no effect.
    if (updater.initialised)
        updater.checkForUpdatesNow();
}

//==============================================================================
bool HardwareSettingsDialogViewportContent::isInterestedInFileDrag (const juce::StringArray& files)
{
    return appProperties.getCommType() == SerialCommType && firmwareDragHandler.isInterestedInFileDrag (files);
}

void HardwareSettingsDialogViewportContent::filesDropped (const juce::StringArray& files, int x, int y)
{
    // Checked again at the drop, because the link may have changed since the drag was accepted.
    if (appProperties.getCommType() == SerialCommType)
        firmwareDragHandler.filesDropped (files, x, y);
}

void HardwareSettingsDialogViewportContent::doFirmwareUpdate (const juce::Array<juce::File>& files)
{
    // Common gate for dropped files, the firmware block and the shift-click: without USB serial
    // the user gets the warning and nothing is launched.
    if (appProperties.getCommType() != SerialCommType)
    {
        showConnectionWarning();
        return;
    }
    // The file list is passed by address and can be a temporary, as with the shift-click, so it is
    // valid only until this call returns.
    FirmwareUpdateLauncher::launch (findParentComponentOfClass<ViewController>(), runtimeDeviceTree,
                                    firmwareUpdateProperties.getSerialPortName(), &files);
}

void HardwareSettingsDialogViewportContent::showConnectionWarning()
{
    BrenvikViewProperties view (OkCancelDialogWithContext::BrenvikViewName, TransitionProperty::easeBottom, true);
    // Both ways out go back one view, so the OK function has nothing left to do and is registered
    // as an empty one.
    view.setNavigateOut (NavigateOutProperty::goBackOnce, false);
    view.setNavigateOutFromCancel (NavigateOutProperty::goBackOnce, false);

    OkCancelDialogContext context;
    context.wrapOrCreate (view.valueTree);
    context.setTitle (TRANS ("Firmware Update Available"));
    context.setDescription (TRANS ("Connect Lumo via USB to update firmware."));
    context.setOkButtonText (TRANS ("DISMISS"));
    context.setCancelButtonText ({});
    const CallableRegistry::Entry dismiss ([] {});
    context.setOkFunction (dismiss);

    // Without a view controller among the parents the warning isn't shown.
    if (auto* controller = findParentComponentOfClass<ViewController>())
        controller->navigateTo (view.valueTree);
}

//==============================================================================
int HardwareSettingsDialogViewportContent::listHeight (int numChildren, bool updateAvailable,
                                                       bool connectionSelectorShown)
{
    // With the 20 children added here and no update this gives 45 * 21 + 60 + 300 = 1305; an
    // update adds 60. Hidden children count as rows too, so the result is an upper allowance and
    // not the exact sum of what resized places.
    return rowHeight * (numChildren + 1) +
           blockHeight * ((updateAvailable ? 1 : 0) + (connectionSelectorShown ? 1 : 0)) + audioSelectorHeight;
}

void HardwareSettingsDialogViewportContent::resized()
{
    // The column is at most 400 wide and otherwise leaves 15 pixels on each side: a list 360 wide
    // gives a column of 330 at x 15, one 500 wide gives 400 at x 50.
    const int columnWidth = juce::jmin (400, getWidth() - 30);
    const int x = (getWidth() - columnWidth) / 2;
    int y = 0;
    // Stacks from top to bottom: the order of the calls below is the order on screen, whatever the
    // order in addRows.
    auto place = [&] (juce::Component& c, int height)
    {
        c.setBounds (x, y, columnWidth, height);
        y += height;
    };

    if (connectionSelectorShown)
    {
        place (connectionSelector, blockHeight);
        place (lines[0], rowHeight);
    }
    // A hidden block is skipped together with its line, so the rows below move up by 105 pixels.
    if (updateAvailable)
    {
        place (firmwareUpdateBlock, blockHeight);
        place (lines[1], rowHeight);
    }
    place (battery, rowHeight);
    place (autoPowerOff, rowHeight);
    place (speakerEnable, rowHeight);
    place (hapticFeedback, rowHeight);
    place (lines[2], rowHeight);
    place (midiMode, choiceRowHeight);
    place (usbCharging, rowHeight);
    place (lines[3], rowHeight);
    place (pitchBend, choiceRowHeight);
    place (lines[4], rowHeight);
    place (serialNumber, rowHeight);
    place (firmwareVersion, rowHeight);
    place (appVersionRow, rowHeight);
    place (rescan, rowHeight);
    place (lines[5], rowHeight);

    // Uses the full width, not the column. With no update y is 870 here, which leaves 435 of 1305
    // pixels, cut to 300; in a list too short for it the height stops at 0.
    if (audioDeviceSelector != nullptr)
        audioDeviceSelector->setBounds (0, y, getWidth(), juce::jlimit (0, audioSelectorHeight, getHeight() - y));
}
