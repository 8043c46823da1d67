#pragma once

#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"
#include "foundation/LumoAppProperties.h"
#include "ui/framework/BrenvikViewProperties.h"
#include "ui/framework/DrawableButtonNoBackground.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The content of a dialog: a full-size component that paints one opaque
    panel (by default a bottom sheet with rounded top corners), carries a
    close button and closes itself, once, when the user clicks outside the
    panel. */
class BrenvikDialogContent : public juce::Component
{
public:
    using VoidFunction = std::function<void()>;

    BrenvikDialogContent (VoidFunction closeFunction, const juce::ValueTree& viewPropertiesTree,
                          const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree);
    ~BrenvikDialogContent() override;

    /** Lays out the derived content. */
    virtual void resizedDerived() {}

    /** The panel in the content's coordinates; by default the bottom sheet. */
    virtual juce::Rectangle<float> getOpaqueBounds() const;

    /** Share of the content's height that the bottom sheet takes. */
    virtual float getHeightProportion() const { return -1.0f; }

    /** Called when the content closes itself, before the close function. */
    virtual void onClose() {}

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Asks the enclosing view controller to open the described view. */
    void navigateTo (const BrenvikViewProperties& properties);

    /** The close-once action of the close button and of outside clicks. */
    void closeOnce();

    bool isClosed() const { return hasClosed; }
    juce::DrawableButton& getCloseButton() { return closeButton; }

    /** Each value rounded on its own, halves to even. */
    static juce::Rectangle<int> roundToIntBounds (float x, float y, float w, float h);

protected:
    juce::ValueTree persistentDeviceTree;
    juce::ValueTree runtimeDeviceTree;
    BrenvikViewProperties viewProperties;
    juce::Uuid viewUuid;
    DrawableButtonNoBackground::LookAndFeel closeButtonLookAndFeel;
    juce::DrawableButton closeButton { "xButton", juce::DrawableButton::ImageFitted };
    LumoAppProperties appProperties;
    CommProperties commProperties;
    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    bool roundBottomCorners = false;
    float cornerRadius = 20.0f;
    VoidFunction closeCallback;
    bool hasClosed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrenvikDialogContent)
};
