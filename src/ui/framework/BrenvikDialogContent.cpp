/*
 * Draws the panel of a dialog, places its close button and funnels closing through one guarded
 * path. getOpaqueBounds defines the panel, and layout, painting and click handling all use it, so
 * they agree on where the panel is. The close button, a click outside the panel and the dialog's
 * Escape key all end in closeOnce.
 */
#include "ui/framework/BrenvikDialogContent.h"

#include "BinaryData.h"
#include "ui/framework/UiHelpers.h"
#include "ui/framework/ViewController.h"

#include <cmath>

namespace
{
ViewController* findController (const juce::Component& c)
{
    return c.findParentComponentOfClass<ViewController>();
}
} // namespace

BrenvikDialogContent::BrenvikDialogContent (VoidFunction closeFunction, const juce::ValueTree& viewPropertiesTree,
                                            const juce::ValueTree& persistentTree, const juce::ValueTree& runtimeTree)
    : persistentDeviceTree (persistentTree), runtimeDeviceTree (runtimeTree), viewProperties (viewPropertiesTree),
      closeCallback (std::move (closeFunction))
{
    appProperties.wrap (persistentDeviceTree);
    deviceProperties.wrap (runtimeDeviceTree);
    viewUuid = viewProperties.getUuid();

    UiHelpers::setupButton (*this, closeButton, "X", BinaryData::Glyphs_Close_svg,
                            (size_t) BinaryData::Glyphs_Close_svgSize, 8, [this] { closeOnce(); });
    closeButton.setLookAndFeel (&closeButtonLookAndFeel);

    commProperties.wrap (runtimeDeviceTree);
}

BrenvikDialogContent::~BrenvikDialogContent()
{
    // The look-and-feel is detached before the members are destroyed, as JUCE requires that no
    // component still uses one being deleted.
    closeButton.setLookAndFeel (nullptr);
}

juce::Rectangle<int> BrenvikDialogContent::roundToIntBounds (float x, float y, float w, float h)
{
    return { (int) std::nearbyint (x), (int) std::nearbyint (y), (int) std::nearbyint (w), (int) std::nearbyint (h) };
}

// The panel spans the parent's width and sits at its bottom edge. With a parent at 0, 0 of 1000 by
// 800, a content height of 800 and a proportion of 0.5, the sheet is 400 high and starts at y =
// 400. Without a parent the result is empty.
juce::Rectangle<float> BrenvikDialogContent::getOpaqueBounds() const
{
    const auto parent =
        getParentComponent() != nullptr ? getParentComponent()->getBounds().toFloat() : juce::Rectangle<float>();
    const float sheet = juce::jmin (parent.getHeight(), getHeightProportion() * (float) getHeight());
    return { parent.getX(), parent.getY() + parent.getHeight() - sheet, parent.getWidth(), sheet };
}

void BrenvikDialogContent::resized()
{
    const auto panel = getOpaqueBounds();
    // The limits keep the button within a small panel: at a width of 40 the inset is 16 and the
    // button gets 24 instead of 30.
    const float dx = juce::jmin (panel.getWidth(), 16.0f);
    const float dy = juce::jmin (panel.getHeight(), 13.0f);
    closeButton.setBounds (roundToIntBounds (panel.getX() + dx, panel.getY() + dy,
                                             juce::jmin (panel.getWidth() - dx, 30.0f),
                                             juce::jmin (panel.getHeight() - dy, 30.0f)));
    resizedDerived();
}

void BrenvikDialogContent::paint (juce::Graphics& g)
{
    // The panel colour depends on the controller's colour mode, so nothing is drawn while the
    // content is outside a controller.
    auto* controller = findController (*this);
    if (controller == nullptr)
        return;

    const auto panel = getOpaqueBounds();
    juce::Path path;
    path.addRoundedRectangle (panel.getX(), panel.getY(), panel.getWidth(), panel.getHeight(), cornerRadius,
                              cornerRadius, true, true, roundBottomCorners, roundBottomCorners);

    const auto colour =
        controller->getBrenvikLookAndFeel().colourMode == 0 ? juce::Colour (0xffffffff) : juce::Colour (0xff323232);

    if (! path.isEmpty() && ! g.getClipBounds().isEmpty())
    {
        g.setColour (colour);
        g.fillPath (path);
    }
}

void BrenvikDialogContent::mouseUp (const juce::MouseEvent& event)
{
    const auto panel = getOpaqueBounds();
    const auto inside = roundToIntBounds (panel.getX(), panel.getY(), panel.getWidth(), panel.getHeight());

    if (inside.contains (event.getPosition()))
        return;

    closeOnce();
}

void BrenvikDialogContent::closeOnce()
{
    if (hasClosed)
        return;

    // Set before the calls below, so a close triggered from within onClose returns at once. The
    // callback comes last because it may lead to this dialog's removal.
    hasClosed = true;
    onClose();

    if (closeCallback)
        closeCallback();
}

void BrenvikDialogContent::navigateTo (const BrenvikViewProperties& properties)
{
    // The enclosing view is passed along as the origin; without a controller the request is
    // dropped.
    if (auto* controller = findController (*this))
        controller->navigateTo (properties.valueTree, findParentComponentOfClass<BrenvikView>());
}
