#pragma once

#include "foundation/MessageThreadPoster.h"
#include "ui/framework/BrenvikDialogContent.h"
#include "ui/framework/TextButtonWithDrawableOnRight.h"

/** The menu of the part that was active when it opened: its quantization,
    its audio settings and, while it holds a loop, clearing that loop. It
    closes itself once when the instrument disconnects or another part
    becomes active. */
class PartSettingsDialogContent : public BrenvikDialogContent, private juce::ValueTree::Listener
{
public:
    /** The close button: a blue disc under the cross, whatever the state. */
    class XButtonLnf : public BrenvikLookAndFeel
    {
    public:
        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                   bool highlighted, bool down) override;
    };

    PartSettingsDialogContent (VoidFunction closeFunction, const juce::ValueTree& viewTree,
                               const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree,
                               VoidFunction openQuantization, VoidFunction openAudioSettings);
    ~PartSettingsDialogContent() override;

    void paint (juce::Graphics&) override {}
    void resizedDerived() override;
    juce::Rectangle<float> getOpaqueBounds() const override;

    /** Whether a loop checksum names a recorded loop ("ffffffff" in any case
        marks an empty one). */
    static bool holdsLoop (const juce::String& crc);

    int getCapturedPart() const { return capturedPart; }

    TextButtonWithDrawableOnRight quantizationButton { "quantizationButton", juce::Justification::centredRight };
    TextButtonWithDrawableOnRight audioSettingsButton { "audioSettingsButton", juce::Justification::centredRight };
    TextButtonWithDrawableOnRight clearLoopButton { "clearLoopButton", juce::Justification::centredRight };

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void updateClearLoopRow();
    LumoLoopData& capturedLoop();
    void closeLater();

    const int capturedPart;
    XButtonLnf xButtonLnf;
    juce::ValueTree loopTree, stateTree, linkTree;
    MessageThreadPoster poster; // last: closes and updates still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartSettingsDialogContent)
};
