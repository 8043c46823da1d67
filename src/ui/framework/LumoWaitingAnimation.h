#pragma once

#include "platform/DisplayFrameClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

/** The spinner shown while the application waits for the instrument: a still
    picture over a blue wedge that turns around the centre and grows with the
    progress value its owner feeds it. It turns on a clock that stands still
    while the spinner is not on screen. */
class LumoWaitingAnimation : public juce::Component
{
public:
    static constexpr float angleStep = 0.06283186f;
    static constexpr float fullTurn = 6.2831855f;
    static constexpr float minimumSweep = 0.1f;
    static constexpr float sweepRange = 6.1831856f;

    LumoWaitingAnimation();
    ~LumoWaitingAnimation() override;

    void paint (juce::Graphics& g) override;

    /** Written by the progress dialog on every tick of its own timer. */
    void setProgress (float value) { progress.store (value); }
    float getProgress() const { return progress.load(); }

    float getAngle() const { return angle; }

    /** The wedge's sweep for the current progress. */
    float getSweep() const { return minimumSweep + progress.load() * sweepRange; }

    /** Advances the turn by one step and repaints (the clock's tick). */
    void tick();

    /** Where the picture is drawn for a component of this size. */
    static juce::Rectangle<float> getImageArea (float width, float height);

private:
    std::atomic<float> progress { 0.0f };
    std::unique_ptr<juce::Drawable> image;
    float angle = 0.0f;
    DisplayFrameClock clock { *this, 30, [this] { tick(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoWaitingAnimation)
};
