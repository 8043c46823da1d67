/*
 * Lets the user pick the connection kind with two radio buttons and writes the choice to the
 * persistent tree. The constructor reads the stored kind, then binds the records, then sets up the
 * buttons and shows that kind. After that data flows one way, from the click handlers to the
 * records.
 */
#include "ui/home/ConnectionButtons.h"

#include "ui/framework/GlyphSet.h"
#include "ui/framework/UiHelpers.h"


namespace
{
/** The kind as stored, read before a record binds the node: binding fills
    in a missing kind, and a block shows a missing kind as neither button. */
CommType storedKind (const juce::ValueTree& persistentDeviceTree)
{
    // The caller may pass the properties node itself or its parent; both lead to the same node.
    const auto node = persistentDeviceTree.hasType (LumoAppProperties::LumoAppPropertiesId)
                          ? persistentDeviceTree
                          : persistentDeviceTree.getChildWithName (LumoAppProperties::LumoAppPropertiesId);
    return CommTypes::fromString (node[LumoAppProperties::CommTypePropertyId].toString());
}
} // namespace

ConnectionButtons::ConnectionButtons (const juce::ValueTree& persistentDeviceTree,
                                      const juce::ValueTree& runtimeDeviceTree, juce::Colour blockColour)
    : SettingsBlock (GlyphSet::createDrawable ("Glyphs/Device"), "Connect Lumo", blockColour)
{
    buttonLookAndFeel.dividerHeight = 16.0f;
    const auto kind = storedKind (persistentDeviceTree);

    appProperties.wrap (persistentDeviceTree);
    uiProperties.wrap (runtimeDeviceTree);

    UiHelpers::setupRadioButton (
        *this, bluetoothButton, radioGroupId, TRANS ("BLUETOOTH"), buttonLookAndFeel, [this] { bluetoothClicked(); },
        false);
    UiHelpers::setupRadioButton (
        *this, usbButton, radioGroupId, TRANS ("USB"), buttonLookAndFeel, [this] { usbClicked(); }, false);

    // Set without notification, because showing the stored choice must not run the click handlers,
    // which would write the kind again and, for Bluetooth, ask for pairing. Any other kind leaves
    // both buttons off.
    if (kind == SerialCommType)
        usbButton.setToggleState (true, juce::dontSendNotification);
    else if (kind == MidiCommType)
        bluetoothButton.setToggleState (true, juce::dontSendNotification);
}

ConnectionButtons::~ConnectionButtons()
{
    // The look-and-feel is declared after the buttons and so is destroyed before them; they must
    // let go of it first.
    bluetoothButton.setLookAndFeel (nullptr);
    usbButton.setLookAndFeel (nullptr);
}

void ConnectionButtons::bluetoothClicked()
{
    // A radio group also notifies the button it switches off, so only the button that is now on
    // may store its kind.
    if (! bluetoothButton.getToggleState())
        return;

    appProperties.setCommType (MidiCommType);
    // The root component answers every flip by bringing up the pairing window.
    uiProperties.toggleValue (UiProperties::BluetoothButtonClickedPropertyId, false);
}

void ConnectionButtons::usbClicked()
{
    if (usbButton.getToggleState())
        appProperties.setCommType (SerialCommType);
}

void ConnectionButtons::resizedDerived (juce::Rectangle<float> area)
{
    auto row = area.toNearestInt();
    // Laid out from the right: in a row 300 wide, USB takes 225 to 300 and Bluetooth 120 to 225.
    usbButton.setBounds (row.removeFromRight (usbWidth));
    bluetoothButton.setBounds (row.removeFromRight (bluetoothWidth));
}
