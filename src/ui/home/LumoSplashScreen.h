#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

/** The start-up splash: a dark page with the logo that covers the main
    window for the first seconds of the application's life. Once its checks
    are started it deletes itself at the first check (every 50 ms) after more
    than five seconds since its creation, or after any mouse click since then. */
class LumoSplashScreen : public juce::SplashScreen
{
public:
    static constexpr int logoSize = 206;
    static constexpr int displayMs = 5000;
    static constexpr int checkIntervalMs = 50;

    using Clock = std::function<juce::int64()>;

    /** clock gives the milliseconds the display time is measured in; the
        system's time when not given. */
    explicit LumoSplashScreen (const juce::String& componentName, Clock clock = {});
    ~LumoSplashScreen() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Starts the checks that remove the splash. */
    void startRemovalChecks();

    /** One check: deletes the splash when its time is over or a click has
        happened since its creation. */
    void timerCallback() override;

    /** The square the logo is drawn into, set on every layout. */
    juce::Rectangle<float> getLogoArea() const { return logoArea; }

private:
    std::unique_ptr<juce::Drawable> logo;
    juce::Rectangle<float> logoArea;
    const Clock clock;
    const juce::int64 createdAt;
    const int clicksAtCreation;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoSplashScreen)
};
