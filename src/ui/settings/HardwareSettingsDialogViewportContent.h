#pragma once

#include "content/library/DirectoryCounters.h"
#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"
#include "firmware/FirmwareUpdateProperties.h"
#include "foundation/LumoAppProperties.h"
#include "foundation/MessageThreadPoster.h"
#include "ui/framework/HorizontalLine.h"
#include "ui/home/ConnectionButtons.h"
#include "ui/home/FirmwareUpdateButton.h"
#include "ui/settings/BatterySetting.h"
#include "ui/settings/FirmwareDragHandler.h"
#include "ui/settings/LabelAndSingleButton.h"
#include "ui/settings/LabelAndSingleToggleButton.h"
#include "ui/settings/MidiModeLabelAndButtons.h"
#include "ui/settings/PitchBendLabelAndButtons.h"
#include "ui/settings/TwoLabelRow.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>

/** The scrolled list of the instrument's settings page: connection kind,
    battery, the four switches, MIDI mode and pitch-bend scale, serial number,
    firmware and application versions, the folder rescan and the audio device
    selector. It writes the instrument's settings through its own records and
    follows what the instrument reports; firmware files dropped on it, the
    firmware block and a shift-click on the firmware row start a manual update
    over USB serial. */
class HardwareSettingsDialogViewportContent : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    using VoidFunction = std::function<void()>;

    HardwareSettingsDialogViewportContent (VoidFunction close, const juce::ValueTree& viewTree,
                                           const juce::ValueTree& persistentDeviceTree,
                                           const juce::ValueTree& runtimeDeviceTree);
    ~HardwareSettingsDialogViewportContent() override;

    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Starts an update with these files, or with the feed's newest firmware
        for an empty list; over any link but USB serial it shows the warning. */
    void doFirmwareUpdate (const juce::Array<juce::File>& files);

    /** "Connect Lumo via USB to update firmware." with its single "DISMISS". */
    void showConnectionWarning();

    /** Enables the instrument's rows only while connected and lays the dialog out again. */
    void setComponentEnabled (CommProperties::ConnectionStatus status);

    /** Shows the firmware version with its up-to-date mark and the update
        block while the update service knows a newer firmware. */
    void updateFwUpdateComponents (const juce::String& version);

    /** The firmware block's action: a manual update from the feed, if it has one. */
    void firmwareBlockClicked();

    /** The rescan button's action: marks the instrument's folders for a
        rescan (announced even when already marked) and closes the dialog. */
    void rescanClicked();

    /** The height the list needs for its number of children and visible blocks. */
    static int listHeight (int numChildren, bool updateAvailable, bool connectionSelectorShown);
    int getListHeight() const { return listHeight (getNumChildComponents(), updateAvailable, connectionSelectorShown); }

    bool isUpdateAvailable() const { return updateAvailable; }

    /** The application's version as the list shows it. */
    static const juce::String appVersion;

    static constexpr int shortInactiveMs = 1000;
    static constexpr int usbChargingInactiveMs = 10000;
    static inline const juce::Colour blockColour { 0xff323232 };

private:
    void initValueTreeStuff();
    void addRows();
    void showCurrentValues();
    void showCommType (CommType type);
    void toggleChanged (LabelAndSingleToggleButton& row, int inactiveMs, const juce::Identifier& property,
                        const juce::var& value);
    static bool isShiftDown();
    static void checkForApplicationUpdates();

public:
    juce::ValueTree runtimeDeviceTree;
    LumoAppProperties appProperties;
    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    CommProperties commProperties;
    FirmwareUpdateProperties firmwareUpdateProperties;
    bool updateAvailable = false;

    ConnectionButtons connectionSelector;
    BatterySetting battery;
    FirmwareUpdateButton firmwareUpdateBlock;

    LabelAndSingleToggleButton autoPowerOff { "Auto Power-off" };
    LabelAndSingleToggleButton speakerEnable { "Lumo Sounds with USB" };
    LabelAndSingleToggleButton hapticFeedback { "Haptic Feedback" };
    LabelAndSingleToggleButton usbCharging { "USB Charging\nTurn off to connect via USB on iOS" };
    MidiModeLabelAndButtons midiMode;
    PitchBendLabelAndButtons pitchBend;
    TwoLabelRow serialNumber { "Serial Number" };
    TwoLabelRow firmwareVersion { "Firmware Version" };
    TwoLabelRow appVersionRow { "App Version" };
    LabelAndSingleButton rescan;
    HorizontalLine lines[6];
    juce::SharedResourcePointer<juce::AudioDeviceManager> audioDeviceManager;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> audioDeviceSelector;
    FirmwareDragHandler<HardwareSettingsDialogViewportContent> firmwareDragHandler;
    DirectoryCounters directoryCounters;
    bool connectionSelectorShown = false;

private:
    VoidFunction closeFunction;
    MessageThreadPoster poster; // last: updates still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareSettingsDialogViewportContent)
};
