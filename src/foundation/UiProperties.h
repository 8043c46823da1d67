#pragma once

#include "foundation/ValueTreeWrapper.h"

/** User-interface state that views share without knowing each other: the
    library search and filter texts and the trigger that asks for the Bluetooth
    MIDI pairing window. Lives in the runtime tree, so it starts from its
    defaults at every start. */
class UiProperties : public ValueTreeWrapper
{
public:
    static const juce::Identifier UiPropertiesId;
    static const juce::Identifier SearchTextPropertyId;
    static const juce::Identifier FilterTextPropertyId;
    static const juce::Identifier BluetoothButtonClickedPropertyId;

    UiProperties() : ValueTreeWrapper (UiPropertiesId) {}

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::String getSearchText() const { return valueTree.getProperty (SearchTextPropertyId).toString(); }
    juce::String getFilterText() const { return valueTree.getProperty (FilterTextPropertyId).toString(); }

    std::function<void (const juce::String&)> onSearchText;
    std::function<void (const juce::String&)> onFilterText;
    std::function<void()> onBluetoothButtonClicked;

protected:
    void initValueTree() override;
};
