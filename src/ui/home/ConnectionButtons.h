#pragma once

#include "foundation/LumoAppProperties.h"
#include "foundation/UiProperties.h"
#include "ui/framework/ButtonRowLookAndFeel.h"
#include "ui/home/SettingsBlock.h"

/** The settings block "Connect Lumo": two radio buttons, "BLUETOOTH" and
    "USB", that choose how the application talks to the instrument. Turning
    Bluetooth on (or clicking it while on) also asks for the pairing window.
    It shows the kind stored when it is built and does not follow later
    changes. */
class ConnectionButtons : public SettingsBlock
{
public:
    static constexpr int radioGroupId = 0x4dd7a423;
    static constexpr int usbWidth = 75;
    static constexpr int bluetoothWidth = 105;

    ConnectionButtons (const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree,
                       juce::Colour blockColour);
    ~ConnectionButtons() override;

    void resizedDerived (juce::Rectangle<float> area) override;

    juce::TextButton& getBluetoothButton() { return bluetoothButton; }
    juce::TextButton& getUsbButton() { return usbButton; }

private:
    void bluetoothClicked();
    void usbClicked();

    UiProperties uiProperties;
    LumoAppProperties appProperties;
    juce::TextButton bluetoothButton, usbButton;
    ButtonRowLookAndFeel buttonLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectionButtons)
};
