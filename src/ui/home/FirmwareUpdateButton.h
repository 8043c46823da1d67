#pragma once

#include "ui/home/SettingsBlock.h"

#include <functional>

/** The settings block "Firmware update available" with a link button. The
    block shows itself whether or not an update exists; what a click does is
    the owner's: it runs onUpdateClicked when that is set. On a faint block
    colour (a light page shows through) glyphs and caption are black,
    otherwise white. */
class FirmwareUpdateButton : public SettingsBlock
{
public:
    static constexpr int linkWidth = 30;
    static constexpr int labelWidening = 50;
    static constexpr juce::uint8 darkVariantAlphaBelow = 0x32;

    /** The trees are accepted for the owners' convenience and not used. */
    FirmwareUpdateButton (const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree,
                          juce::Colour blockColour);
    ~FirmwareUpdateButton() override;

    void resizedDerived (juce::Rectangle<float> area) override;

    /** Black glyphs and caption for this block colour? */
    static bool isDarkVariant (juce::Colour blockColour) { return blockColour.getAlpha() < darkVariantAlphaBelow; }

    juce::DrawableButton& getLinkButton() { return linkButton; }

    std::function<void()> onUpdateClicked;

private:
    juce::DrawableButton linkButton { {}, juce::DrawableButton::ImageFitted };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdateButton)
};
