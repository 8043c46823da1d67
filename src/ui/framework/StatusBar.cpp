/*
 * Turns the arrival of a directory listing in the device tree into a short scanning message. The
 * tree's callback reads the listed path and passes it through the poster to showListing, which
 * shows the bar and starts the deadline; deadlineReached empties and hides it again. The wording
 * depends on the path alone.
 */
#include "ui/framework/StatusBar.h"

StatusBar::StatusBar (const juce::ValueTree& runtimeDeviceTree, const juce::ValueTree&)
{
    deviceProperties.wrap (runtimeDeviceTree);
    if (deviceProperties.isBound())
        deviceProperties.valueTree.addListener (&deviceProperties);

    addAndMakeVisible (label);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);
    setLookAndFeel (&lookAndFeel);

    // The listing text itself is not shown; its arrival is what counts.
    deviceProperties.onFileListDirectoryData = [this] (juce::String)
    {
        // Read here and captured by value, so a path written before the posted call runs does not
        // replace this one.
        const auto path =
            deviceProperties.valueTree.getProperty (LumoDeviceProperties::FileListDirectoryPathPropertyId).toString();
        poster.runOrPost ([this, path] { showListing (path); });
    };
}

StatusBar::~StatusBar()
{
    stopTimer();
    // Detached while the lookAndFeel member still exists.
    setLookAndFeel (nullptr);
    if (deviceProperties.isBound())
        deviceProperties.valueTree.removeListener (&deviceProperties);
}

void StatusBar::resized()
{
    label.setBounds (0, 0, getWidth(), getHeight());
}

void StatusBar::deadlineReached()
{
    label.setText ({}, juce::dontSendNotification);
    setVisible (false);
}

juce::String StatusBar::getTextForPath (const juce::String& path)
{
    auto text = juce::translate ("Scanning Lumo 2: ");

    // The leading slash yields an empty first token, so the kind is at index 1: "/Presets/Kit"
    // splits into "", "Presets" and "Kit" and ends as "Presets (Kit)".
    juce::StringArray tokens;
    tokens.addTokens (path, "/", "");
    const auto token = [&tokens] (int index) { return index < tokens.size() ? tokens[index] : juce::String(); };

    // Sample sets are named one level deeper, so "/SamplePools/Main/Drums" gives "Samples
    // (Drums)". An unknown kind or a short path leaves just the prefix.
    const auto kind = token (1);
    if (kind == "Songs")
        text += juce::translate ("Songs");
    else if (kind == "Presets")
        text += juce::translate ("Presets ($MODE)").replace ("$MODE", token (2));
    else if (kind == "SamplePools")
        text += tokens.size() >= 4 && token (3).isNotEmpty()
                    ? juce::translate ("Samples ($SAMPLESET)").replace ("$SAMPLESET", token (3))
                    : juce::translate ("Samples");
    return text;
}

void StatusBar::showListing (const juce::String& path)
{
    setVisible (true);
    label.setText (getTextForPath (path), juce::dontSendNotification);
    startDeadline (hideAfterMs);
}
