#include "HomeViewTestSupport.h"

#include "ui/home/LumoSplashScreen.h"

using namespace HomeViewTestSupport;

TEST (LumoSplashScreen, StaysFiveSecondsUnlessClicked)
{
    // Each case: milliseconds since creation at the check, whether a click
    // came before it, and whether the splash is still there after it.
    const struct
    {
        juce::int64 elapsed;
        bool clicked, remains;
    } cases[] = {
        { 0, false, true },
        { 5000, false, true },
        { 5001, false, false },
        { 10, true, false },
    };
    juce::Component elsewhere;
    elsewhere.setSize (100, 100);
    OnScreen screen (elsewhere);
    for (const auto& c : cases)
    {
        juce::int64 now = 1000000;
        juce::Component::SafePointer<LumoSplashScreen> splash (
            new LumoSplashScreen ("lumo splash screen", [&] { return now; }));
        if (c.clicked)
            click (elsewhere);
        now += c.elapsed;
        splash->timerCallback();
        EXPECT_EQ (splash != nullptr, c.remains) << c.elapsed << (c.clicked ? " clicked" : "");
        delete splash.getComponent();
    }
}

TEST (LumoSplashScreen, ItsOwnTimerTakesItAwayAfterAClick)
{
    juce::Component root;
    root.setSize (975, 665);
    OnScreen screen (root);
    juce::Component::SafePointer<LumoSplashScreen> splash (new LumoSplashScreen ("lumo splash screen"));
    root.addAndMakeVisible (splash);
    splash->setBounds (root.getLocalBounds());
    splash->startRemovalChecks();
    MessageLoopWait::pumpFor (200);
    ASSERT_NE (splash, nullptr);

    const auto clicked = juce::Time::getMillisecondCounter();
    click (root);
    EXPECT_TRUE (MessageLoopWait::until ([&] { return splash == nullptr; }, 5000));
    // Its checks run every 50 ms; a generous bound for a busy machine.
    EXPECT_LT (juce::Time::getMillisecondCounter() - clicked, 2000u);
}
