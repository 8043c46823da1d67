/*
 * Relays changes of shared view state from the tree to callbacks. The two texts are handed on as
 * read back from the tree, while the Bluetooth click is a bool whose flip alone is the message. A
 * callback left empty is skipped.
 */
#include "foundation/UiProperties.h"

const juce::Identifier UiProperties::UiPropertiesId ("UI");
const juce::Identifier UiProperties::SearchTextPropertyId ("searchText");
const juce::Identifier UiProperties::FilterTextPropertyId ("filterText");
const juce::Identifier UiProperties::BluetoothButtonClickedPropertyId ("bluetoothButtonClicked");

void UiProperties::initValueTree()
{
    // The missing value reads false, so the first flip leaves the trigger true.
    toggleValue (BluetoothButtonClickedPropertyId, false);
    setValue (juce::String(), SearchTextPropertyId, false);
    setValue (juce::String(), FilterTextPropertyId, false);
}

// The property name alone picks the callback; the tree that changed is not looked at.
void UiProperties::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == SearchTextPropertyId)
    {
        if (onSearchText)
            onSearchText (getSearchText());
    }
    else if (property == FilterTextPropertyId)
    {
        if (onFilterText)
            onFilterText (getFilterText());
    }
    else if (property == BluetoothButtonClickedPropertyId)
    {
        if (onBluetoothButtonClicked)
            onBluetoothButtonClicked();
    }
}
