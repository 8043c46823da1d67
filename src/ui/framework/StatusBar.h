#pragma once

#include "device/state/LumoDeviceProperties.h"
#include "foundation/DeadlineTimer.h"
#include "foundation/MessageThreadPoster.h"
#include "ui/framework/BrenvikLookAndFeel.h"

/** The one-line status the main screen shows while the instrument's folders
    are listed: "Scanning Lumo 2: " and the kind of folder being scanned. It
    shows itself with every listing result and hides itself 5 seconds after
    the last one. */
class StatusBar : public juce::Component, private DeadlineTimer
{
public:
    /** How long the bar stays up after the last listing result. */
    static constexpr int hideAfterMs = 5000;

    /** Follows the instrument state under the device's runtime tree (the
        second tree plays no part). */
    StatusBar (const juce::ValueTree& runtimeDeviceTree, const juce::ValueTree& unused);
    ~StatusBar() override;

    void resized() override;

    /** The text shown for a listing of that instrument path. */
    static juce::String getTextForPath (const juce::String& path);

    const juce::Label& getLabel() const { return label; }

    /** Labels in the regular house typeface at height 16. */
    class LookAndFeel : public BrenvikLookAndFeel
    {
    public:
        LookAndFeel() = default;
        juce::Font getLabelFont (juce::Label&) override { return getRegularFont().withHeight (16.0f); }

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
    };

private:
    void deadlineReached() override;
    void showListing (const juce::String& path);

    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    juce::Label label;
    LookAndFeel lookAndFeel;

    /** When the bar hides, on the millisecond counter; touched on the
        message thread only. */

    /** Hands updates from the link's threads over; dropped with the bar. */
    MessageThreadPoster poster;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusBar)
};
