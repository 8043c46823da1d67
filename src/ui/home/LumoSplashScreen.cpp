#include "ui/home/LumoSplashScreen.h"

#include "BinaryData.h"
#include "foundation/DebugLog.h"

namespace
{
LumoSplashScreen::Clock orSystemClock (LumoSplashScreen::Clock clock)
{
    if (clock)
        return clock;
    // A monotonic clock: a change of the wall clock neither ends the
    // splash early nor keeps it up.
    return [] { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); };
}
} // namespace

LumoSplashScreen::LumoSplashScreen (const juce::String& componentName, Clock clockToUse)
    : juce::SplashScreen (componentName, logoSize, logoSize, false),
      logo (juce::Drawable::createFromImageData (BinaryData::LumoSplashLogo_svg, BinaryData::LumoSplashLogo_svgSize)),
      clock (orSystemClock (std::move (clockToUse))), createdAt (clock()),
      clicksAtCreation (juce::Desktop::getInstance().getMouseButtonClickCounter())
{
    resized();
}

LumoSplashScreen::~LumoSplashScreen() = default;

void LumoSplashScreen::startRemovalChecks()
{
    // The framework's own checks run on this timer; the time and the click
    // test are ours (timerCallback), so a test can drive them.
    deleteAfterDelay (juce::RelativeTime::milliseconds (displayMs), true);
}

void LumoSplashScreen::timerCallback()
{
    if (clock() - createdAt > displayMs || juce::Desktop::getInstance().getMouseButtonClickCounter() > clicksAtCreation)
    {
        DebugLog ("LumoSplashScreen", "splash screen removed");
        delete this;
    }
}

void LumoSplashScreen::resized()
{
    logoArea = juce::Rectangle<int> (getWidth() / 2 - logoSize / 2, getHeight() / 2 - logoSize / 2, logoSize, logoSize)
                   .toFloat();
}

void LumoSplashScreen::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2e2e2e));

    if (logo != nullptr)
        logo->drawWithin (g, logoArea, juce::RectanglePlacement::centred, 1.0f);
}
