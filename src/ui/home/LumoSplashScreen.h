#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

/** The start-up splash: a dark square with the logo that covers the main
    window for the first seconds of the application's life. It deletes itself
    through the framework's splash-screen timer once its display time is over
    or the user has clicked. */
class LumoSplashScreen : public juce::SplashScreen
{
public:
    static constexpr int logoSize = 206;

    explicit LumoSplashScreen (const juce::String& componentName);
    ~LumoSplashScreen() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The square the logo is drawn into, set on every layout. */
    juce::Rectangle<float> getLogoArea() const { return logoArea; }

private:
    std::unique_ptr<juce::Drawable> logo;
    juce::Rectangle<float> logoArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoSplashScreen)
};
