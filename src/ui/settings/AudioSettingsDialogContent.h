#pragma once

#include "foundation/MessageThreadPoster.h"
#include "ui/framework/BrenvikDialogContent.h"
#include "ui/framework/ButtonRowLookAndFeel.h"
#include "ui/settings/SliderCenterLabel.h"

/** The sheet that sets one part's mixer levels. Any number of knob changes
    between two turns of the message loop are written in one pass that ends
    with a forced "updateCommand" of 4, so the instrument applies its mixer
    once. It follows the active part and the levels the instrument reports. */
class AudioSettingsDialogContent : public BrenvikDialogContent, private juce::AsyncUpdater
{
public:
    enum Level
    {
        volumeLevel = 0,
        reverbLevel = 1,
        delayLevel = 2
    };

    AudioSettingsDialogContent (VoidFunction closeFunction, const juce::ValueTree& viewTree,
                                const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree);
    ~AudioSettingsDialogContent() override;

    void resizedDerived() override;
    juce::Rectangle<float> getOpaqueBounds() const override;

    /** A level of a part that has no "ModeSettings" child. */
    static int defaultLevel (int part, Level level);

    void handleModeChange();
    void updateControlVisibility();

    /** Runs a pending write pass now (what the next message-loop turn does). */
    void flushWrites() { handleUpdateNowIfNeeded(); }

    int getShownPart() const { return shownPart; }
    juce::Label& getTitleLabel() { return titleLabel; }
    juce::Slider& getKnob (Level level) { return knobs[level]; }
    SliderCenterLabel& getCentreLabel (Level level) { return centreLabels[level]; }
    juce::DrawableButton& getTab (Level level) { return tabs[level]; }

private:
    void handleAsyncUpdate() override;
    int readLevel (Level level) const;

    LumoDeviceProperties levelProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    int shownPart = LumoMode::Invalid;
    juce::Label titleLabel;
    juce::Slider knobs[3];
    SliderCenterLabel centreLabels[3];
    juce::DrawableButton tabs[3] { { "volumeButton", juce::DrawableButton::ImageAboveTextLabel },
                                   { "reverbButton", juce::DrawableButton::ImageAboveTextLabel },
                                   { "delayButton", juce::DrawableButton::ImageAboveTextLabel } };
    ButtonRowLookAndFeel tabLookAndFeel;
    MessageThreadPoster poster; // last: updates still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsDialogContent)
};
