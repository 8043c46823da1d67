#pragma once

#include "support/MessageLoopWait.h"
#include "support/X11TestDisplay.h"
#include "ui/framework/ViewController.h"
#include "ui/framework/ViewFactoryOf.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace HomeViewTestSupport
{
/** Registers the view class under the name. */
template <typename View>
void registerView (ViewController& controller, const juce::String& name)
{
    controller.registerView (name, viewFactoryOf<View>());
}

/** Puts a component on the display as a top-level window for the scope, so
    clicks reach it through the window the way the user's do. */
struct OnScreen
{
    explicit OnScreen (juce::Component& c) : component (c)
    {
        X11TestDisplay::internWindowManagerAtoms();
        X11TestDisplay::ignoreErrorsForTheWholeProcess();
        component.addToDesktop (0);
        component.setVisible (true);
    }
    ~OnScreen() { component.removeFromDesktop(); }

    juce::Component& component;
};

/** A left click at a point of the window holding the component, given in
    the component's own coordinates: the window's hit test decides which
    child gets it. */
inline void clickAt (juce::Component& component, juce::Point<int> point)
{
    auto* top = component.getTopLevelComponent();
    auto* peer = top->getPeer();
    ASSERT_NE (peer, nullptr) << "the component is not on the display";
    const auto where = top->getLocalPoint (&component, point).toFloat();
    const auto now = juce::Time::currentTimeMillis();
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    peer->handleMouseEvent (mouse, where, juce::ModifierKeys::leftButtonModifier,
                            juce::MouseInputSource::defaultPressure, 0.0f, now);
    peer->handleMouseEvent (mouse, where, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure, 0.0f,
                            now + 50);
}

/** A left click on the middle of the component. */
inline void click (juce::Component& component)
{
    clickAt (component, component.getLocalBounds().getCentre());
}

/** The drawable drawn at 28 x 28; the brightness of its most opaque pixels
    tells a white glyph from a black one. */
inline float glyphBrightness (const juce::Drawable& drawable)
{
    juce::Image image (juce::Image::ARGB, 28, 28, true);
    {
        juce::Graphics g (image);
        drawable.drawWithin (g, { 0.0f, 0.0f, 28.0f, 28.0f }, juce::RectanglePlacement::centred, 1.0f);
    }
    float brightest = 0.0f, darkest = 1.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() > 0xc0)
            {
                brightest = juce::jmax (brightest, pixel.getBrightness());
                darkest = juce::jmin (darkest, pixel.getBrightness());
            }
    return (brightest + darkest) / 2.0f;
}
} // namespace HomeViewTestSupport
