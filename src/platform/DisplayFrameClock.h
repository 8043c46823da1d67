#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The clock of something drawn in one component: once started it calls its
    tick a fixed number of times a second, taking the ticks from the display
    frames of the component's window, which the framework counts anyway, so
    it adds no wake-up of its own; none come while the component is on no
    screen. A tick runs on the first display frame after each 1/rate of a
    second, and after a stall the count starts afresh rather than catching up.

    The framework tells nobody when a window is minimised and goes on counting
    its frames, so while ticking the clock asks whether the component shows (a
    question to the display server) once every showingCheckMs of display
    frames: minimised, no tick runs, and ticks take up again within that time
    once the window is restored.

    Made to hold while hidden, it also stops for good while the component or
    a parent is hidden or the chain is on no window, decided again on every
    change of visibility or parents along the chain, whatever the window's
    state: a page shown while its window is minimised runs again on restore.
    What a tick moves on stays where it stood while no tick runs.

    The component must outlive the clock (the clock a member of it, or of its
    owner). Message thread only. */
class DisplayFrameClock : private juce::ComponentListener
{
public:
    DisplayFrameClock (juce::Component& drawnIn, int ticksPerSecond, std::function<void()> onTick,
                       bool holdWhileHidden = true);
    ~DisplayFrameClock() override;

    /** Ticks are wanted from now on; the first comes 1/rate of a second on. */
    void start();
    void stop();
    bool isStarted() const { return started; }

    /** Whether the component is hidden along its chain or on no window (only
        for a clock made to hold while hidden). */
    bool isHeld() const { return held; }

    /** Started and not held: its ticks come with the display's frames,
        skipped while the window is minimised. */
    bool isRunning() const { return started && ! held; }

    /** How often ticks on a window's display look at whether it shows. */
    static constexpr double showingCheckMs = 250.0;

private:
    void componentVisibilityChanged (juce::Component&) override { decideHold(); }
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component& component) override;
    void watchChain();
    void unwatchChain();
    void decideHold();
    void restartCount();
    void onDisplayFrame();
    bool componentShows (double nowMs);

    juce::Component& component;
    const int rate;
    const std::function<void()> tick;
    const bool holdsWhileHidden;
    std::vector<juce::Component*> chain; // the component and its parents, listened to
    bool started = false;
    bool held = false;
    bool showing = true;
    double lastTickMs = 0.0;
    double lastShowingCheckMs = 0.0;
    // Kept for the clock's life: dropping it from within its own callback,
    // where a tick may stop the clock, is not safe, and an idle display
    // frame costs one test of a flag.
    std::unique_ptr<juce::VBlankAttachment> displayFrames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayFrameClock)
};
