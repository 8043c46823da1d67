#pragma once

#include "device/state/LumoDeviceProperties.h"
#include "foundation/MessageThreadPoster.h"
#include "ui/framework/ButtonRowLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The row of three picture buttons that chooses how the active part
    quantizes what is recorded ("As Recorded", "Snap to Grid", "Lumo
    Groove"). It writes the active part's "quantize" and follows the tree
    when that value or the active part changes. */
class ActiveModeQuantizeSelector : public juce::Component
{
public:
    struct QuantizeButton
    {
        LumoQuantize::ml_quantizer_mode mode;
        std::unique_ptr<juce::DrawableButton> button;
    };

    ActiveModeQuantizeSelector();
    ~ActiveModeQuantizeSelector() override;

    /** Binds to the runtime device tree and shows the active part's mode. */
    void init (const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree);

    void resized() override;

    /** Turns on the button of the mode, every other off; outside 0..2 none. */
    void selectMode (int mode);

    juce::DrawableButton* getButton (int index) { return quantizeButtons[(size_t) index].button.get(); }

private:
    void addButton (LumoQuantize::ml_quantizer_mode mode, const juce::String& text, const juce::String& glyph);
    void buttonClicked (LumoQuantize::ml_quantizer_mode mode);
    int activePart() const;

    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    std::vector<QuantizeButton> quantizeButtons;
    ButtonRowLookAndFeel buttonLookAndFeel;
    MessageThreadPoster poster; // last: updates still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ActiveModeQuantizeSelector)
};
