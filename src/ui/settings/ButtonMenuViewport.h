#pragma once

#include "ui/settings/ButtonMenuList.h"

/** The note row in a viewport that the user drags sideways when it is
    wider than the dialog. */
class ButtonMenuViewport : public juce::Component
{
public:
    ButtonMenuViewport (const juce::ValueTree& songTree, const juce::ValueTree& runtimeDeviceTree,
                        const juce::Array<juce::String>& noteNames, std::function<bool()> isMajorSelected);

    void resized() override;

    juce::Viewport viewport;
    ButtonMenuList list;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonMenuViewport)
};
