#include "ui/home/LumoSplashScreen.h"

#include "BinaryData.h"

LumoSplashScreen::LumoSplashScreen (const juce::String& componentName)
    : juce::SplashScreen (componentName, logoSize, logoSize, false),
      logo (juce::Drawable::createFromImageData (BinaryData::LumoSplashLogo_svg,
                                                 BinaryData::LumoSplashLogo_svgSize))
{
    resized();
}

LumoSplashScreen::~LumoSplashScreen() = default;

void LumoSplashScreen::resized()
{
    logoArea = juce::Rectangle<int> (getWidth() / 2 - logoSize / 2, getHeight() / 2 - logoSize / 2, logoSize,
                                     logoSize)
                   .toFloat();
}

void LumoSplashScreen::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2e2e2e));

    if (logo != nullptr)
        logo->drawWithin (g, logoArea, juce::RectanglePlacement::centred, 1.0f);
}
