#pragma once

#include "foundation/MessageThreadPoster.h"
#include "ui/framework/BrenvikDialogContent.h"
#include "ui/framework/RegularFontLabelLookAndFeel.h"
#include "ui/settings/ActiveModeQuantizeSelector.h"

/** The sheet of the quantization dialog: a title naming the active part,
    the three-way selector and an explanation shown while a quantization
    other than "As Recorded" is chosen. */
class QuantizationSettingsDialogContent : public BrenvikDialogContent
{
public:
    QuantizationSettingsDialogContent (VoidFunction closeFunction, const juce::ValueTree& viewTree,
                                       const juce::ValueTree& persistentDeviceTree,
                                       const juce::ValueTree& runtimeDeviceTree);
    ~QuantizationSettingsDialogContent() override;

    void resizedDerived() override;
    juce::Rectangle<float> getOpaqueBounds() const override;

    /** "Chord Quantization" for 2; unknown parts read "Invalid Quantization". */
    static juce::String titleFor (int part);

    juce::Label& getTitleLabel() { return titleLabel; }
    juce::Label& getExplanationLabel() { return explanationLabel; }
    ActiveModeQuantizeSelector& getSelector() { return quantizeSelector; }

private:
    void quantizeChanged (int mode);

    LumoDeviceProperties quantizeProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    juce::Label titleLabel;
    juce::Label explanationLabel;
    RegularFontLabelLookAndFeel explanationLookAndFeel;
    ActiveModeQuantizeSelector quantizeSelector;
    MessageThreadPoster poster; // last: updates still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuantizationSettingsDialogContent)
};
