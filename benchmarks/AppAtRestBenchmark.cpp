// The built app at rest in each state an owner leaves it in, started on an
// X server of this process's own: without an instrument on its first page
// (the power-on page of the onboarding); against the simulated instrument,
// connected, nothing played, on each page of its home screen in turn (PLAY
// with the current preset's ring pulsing, the one animation of a page at
// rest, then PRESETS and SAMPLE); and on PLAY again after the instrument has
// gone away. Once a state has settled, the processor time of the whole
// process (user and system, all its threads, as the kernel accounts it) over
// some seconds of wall time, as a share of one core:
// rest_share_of_a_core_<state>. Its target lies above the floor, which is
// rest_share_of_a_core_bare_window: an empty window of the framework in
// this process, measured the same way in the same run. The targets are the
// floor plus 0.6 % of a core without an instrument, after the instrument
// went, and minimised on any page; plus 1 % on PRESETS and SAMPLE; plus
// 1.5 % on PLAY while the ring pulses. rest_ratio_to_target_<state> is the
// share over its target, at most 1 when met.
//
// A window manager (openbox, when installed) runs on the display, so that
// the app's window can be minimised as an owner's desktop does it: on PLAY
// and PRESETS connected, and on the first page without an instrument
// (<state>_minimised). The label says when there is none; the minimised
// states are left out then. Minimised on PLAY with a progress dialog up (a
// synchronisation the instrument keeps going, listing after listing, as a
// slow instrument does) is play_progress_dialog_minimised: its target is
// play_minimised plus 0.3 % of a core, measured in the same run, and
// rest_over_play_minimised_play_progress_dialog_minimised is what the
// dialog adds.
//
// Each state is measured on two displays: the X server as it starts, which
// reports no refresh rate, so that the framework counts every window's
// frames at its fallback of 100 a second (argument 0); and the same server
// with a 60 Hz mode and a desktop's work area, which is what an owner's
// screen reports (argument 60). The framework's frame count is the floor.
//
// LUMO2_AT_REST_APP names another build of the app to measure (an earlier
// one, for figures before and after a change on the same machine).

#include "ConnectedAppHome.h"
#include "DisplayRefreshRate.h"

#include "support/AppProcess.h"
#include "support/AppWindow.h"
#include "support/MessageLoopWait.h"
#include "support/ProcessorTime.h"
#include "support/X11TestDisplay.h"
#include "support/X11TestServer.h"
#include "ui/home/PresetComponent.h"
#include "ui/home/SliderView.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <unistd.h>

namespace
{
constexpr int measureMs = 10000;
// After a page has slid in: what it loads on being shown has arrived.
constexpr int settleMs = 3000;

using Clock = std::chrono::steady_clock;

/** The share of a core the process uses while wait() runs (about the
    measure's length); negative when it could not be read. */
double shareWhile (int pid, const std::function<void()>& wait)
{
    const auto startCpu = ProcessorTime::secondsOf (pid);
    const auto start = Clock::now();
    wait();
    const auto endCpu = ProcessorTime::secondsOf (pid);
    const auto wall = std::chrono::duration<double> (Clock::now() - start).count();
    return startCpu < 0.0 || endCpu < 0.0 ? -1.0 : (endCpu - startCpu) / wall;
}

/** The app's share at rest. No input reaches it meanwhile; the instrument
    answers its polls as ever. */
double shareAtRest (int pid)
{
    return shareWhile (pid, [] { juce::Thread::sleep (measureMs); });
}

/** The steps that take the running app to a page, each waiting on the
    app's log. */
struct AtRest
{
    const ConnectedAppHome& home;
    AppProcess& app;

    int countInLog (const juce::String& text) const
    {
        const auto all = home.readLog();
        int found = 0;
        for (int at = all.indexOf (text); at >= 0; at = all.indexOf (at + text.length(), text))
            ++found;
        return found;
    }

    bool waitForLogCount (const juce::String& text, int count, int timeoutMs = 60000) const
    {
        return MessageLoopWait::until ([&] { return countInLog (text) >= count; }, timeoutMs);
    }

    /** Takes the step in the app's window and waits until the app logs the
        text once more than before it. */
    bool stepAndWaitFor (const std::function<bool (AppWindow&)>& step, const juce::String& text) const
    {
        AppWindow window (home.getFolder(), app.pid, "rest");
        const int before = countInLog (text);
        return window.find() && step (window) && waitForLogCount (text, before + 1);
    }

    /** Past the splash, which takes the first click, to the PLAY page, and
        until the app has logged the text. */
    bool reachPlayAndWaitFor (const juce::String& text) const
    {
        const auto clickSplash = [] (AppWindow& w) { return w.clickAt ({ 4, w.bounds.getHeight() / 2 }); };
        return app.started && waitForLogCount ("shown Slider", 1) &&
               stepAndWaitFor (clickSplash, "splash screen removed") && waitForLogCount (text, 1);
    }

    bool showPage (int page, int pageShown) const
    {
        return stepAndWaitFor ([&] (AppWindow& w) { return w.clickTab (page, pageShown); },
                               "shown page " + SliderView::pageNames[page]);
    }

    /** Has the window manager minimise the app's window, or bring it back,
        and waits until the window's state says so. */
    bool minimise (bool minimised) const
    {
        const auto window = X11TestDisplay::findWindow ("Lumo 2", app.pid);
        return window != 0 && X11TestDisplay::setMinimised (window, minimised) &&
               MessageLoopWait::until ([&] { return X11TestDisplay::isMinimised (window) == minimised; }, 10000);
    }
};

/** The app to measure: the one built here unless LUMO2_AT_REST_APP names another. */
juce::String appUnderMeasure()
{
    const auto other = juce::SystemStats::getEnvironmentVariable ("LUMO2_AT_REST_APP", {});
    return other.isNotEmpty() ? other : juce::String (LUMO2_APP_PATH);
}

/** What a state may use above the floor, as a share of a core; and what a
    progress dialog may add to a minimised window. */
constexpr double idleAllowance = 0.006, pageAllowance = 0.01, pulsingAllowance = 0.015, dialogAllowance = 0.003;

/** One run's measures: the floor, and whether the display has a window
    manager to minimise with. */
struct Run
{
    benchmark::State& state;
    double floor = 0.0;
    bool managed = false;

    /** Measures the app at rest now and reports the share as the state's
        counters, against a target of the allowance over the floor, or over
        the share of the state named by over; false (with the benchmark
        skipped) when it was not readable. */
    bool report (int pid, const std::string& name, double allowance, const std::string& over = {}) const
    {
        const auto share = shareAtRest (pid);
        if (share < 0.0)
        {
            state.SkipWithError ("the app's processor time was not readable");
            return false;
        }
        const double base = over.empty() ? floor : (double) state.counters["rest_share_of_a_core_" + over];
        state.counters["rest_share_of_a_core_" + name] = share;
        state.counters["rest_ratio_to_target_" + name] = share / (base + allowance);
        if (! over.empty())
            state.counters["rest_over_" + over + "_" + name] = share - base;
        return true;
    }

    /** With a window manager: minimises the window, measures it settled as
        <name>_minimised (against report's target of the allowance over the
        floor or over the state named by over), and brings it back. True
        without one. */
    bool reportMinimised (const AtRest& rest, const std::string& name, double allowance = idleAllowance,
                          const std::string& over = {}) const
    {
        if (! managed)
            return true;
        if (! rest.minimise (true))
        {
            state.SkipWithError ("the window manager did not minimise the app's window");
            return false;
        }
        juce::Thread::sleep (settleMs);
        if (! report (rest.app.pid, name + "_minimised", allowance, over))
            return false;
        if (! rest.minimise (false))
        {
            state.SkipWithError ("the window manager did not bring the app's window back");
            return false;
        }
        juce::Thread::sleep (settleMs);
        return true;
    }
};

/** What the framework spends on a window at rest, whatever is in it: a
    window of this process's own at the app's size with nothing to paint,
    the message loop waiting as the app's does (the framework counts the
    display's frames with a timer of its own all the while). The floor under
    every state; it has no target. */
bool measureBareWindow (Run& run)
{
    auto& state = run.state;
    juce::DocumentWindow window ("bare", juce::Colours::black, 0);
    window.setUsingNativeTitleBar (true);
    window.setSize (1000, 700);
    window.setVisible (true);
    MessageLoopWait::pumpFor (settleMs);
    const auto share = shareWhile ((int) ::getpid(),
                                   []
                                   {
                                       const auto end = Clock::now() + std::chrono::milliseconds (measureMs);
                                       while (Clock::now() < end)
                                           MessageLoopWait::turn();
                                   });
    if (share < 0.0)
    {
        state.SkipWithError ("this process's processor time was not readable");
        return false;
    }
    state.counters["rest_share_of_a_core_bare_window"] = share;
    run.floor = share;
    return true;
}

/** Without an instrument: the app shows the power-on page once the splash
    has gone, and waits there for one. */
bool measureWithoutInstrument (const Run& run)
{
    auto& state = run.state;
    ConnectedAppHome home;
    home.unplug();
    AppProcess app (home.getFolder(), {}, {}, appUnderMeasure());
    const AtRest rest { home, app };
    const auto clickSplash = [] (AppWindow& w) { return w.clickAt ({ 900, 300 }); };
    if (! app.started || ! rest.stepAndWaitFor (clickSplash, "splash screen removed") ||
        ! rest.waitForLogCount ("shown PowerOnView", 1))
    {
        state.SkipWithError ("the app did not reach its first page without an instrument");
        return false;
    }
    juce::Thread::sleep (settleMs);
    return run.report (app.pid, "no_instrument_first_page", idleAllowance) &&
           run.reportMinimised (rest, "no_instrument_first_page");
}

/** Connected, on each page of the home screen, then on PLAY again after
    the instrument went away. */
bool measureConnected (const Run& run)
{
    auto& state = run.state;
    constexpr int presetsPage = 0, playPage = 1, samplePage = 2;
    ConnectedAppHome home;
    AppProcess app (home.getFolder(), {}, {}, appUnderMeasure());
    const AtRest rest { home, app };
    if (! rest.reachPlayAndWaitFor ("detected with serial number"))
    {
        state.SkipWithError ("the app did not reach its PLAY page connected");
        return false;
    }
    // PLAY shows first. Its ring begins to pulse after a while connected
    // without playing, counted from no later than now; so it does once PLAY
    // is shown again.
    const int pulsingMs = PresetComponent::idleMs + settleMs;
    const struct
    {
        int page, pageBefore, settleMs;
        const char* name;
        double allowance;
        const char* minimisedName;
    } visits[] = { { playPage, -1, pulsingMs, "play_pulsing", pulsingAllowance, "play" },
                   { presetsPage, playPage, settleMs, "presets", pageAllowance, "presets" },
                   { samplePage, presetsPage, settleMs, "sample", pageAllowance, nullptr },
                   { playPage, samplePage, pulsingMs, nullptr, 0.0, nullptr } };
    for (const auto& visit : visits)
    {
        if (visit.pageBefore >= 0 && ! rest.showPage (visit.page, visit.pageBefore))
        {
            state.SkipWithError (("no " + SliderView::pageNames[visit.page] + " page").toRawUTF8());
            return false;
        }
        juce::Thread::sleep (visit.settleMs);
        if (visit.name != nullptr && ! run.report (app.pid, visit.name, visit.allowance))
            return false;
        if (visit.minimisedName != nullptr && ! run.reportMinimised (rest, visit.minimisedName))
            return false;
    }
    // Pulled out while the ring pulses: the link's threads end, the app
    // looks for the instrument again.
    home.unplug();
    juce::Thread::sleep (settleMs);
    return run.report (app.pid, "play_after_unplug", idleAllowance);
}

/** Connected, on PLAY minimised while a progress dialog is up: the
    instrument takes its time over the listings of many sample sets, so the
    synchronisation's dialog stays up while it is measured. The dialog's
    clocks stand still in a window nobody sees: its target is the same state
    without the dialog (play_minimised, measured before) plus
    dialogAllowance. */
bool measureMinimisedWithProgressDialog (const Run& run)
{
    auto& state = run.state;
    if (! run.managed)
        return true;
    // A listing each 0.6 s or so: the dialog stays up for a minute.
    constexpr int sampleSets = 100, stepDelayMs = 200;
    ConnectedAppHome home;
    home.holdSynchronisationOpen (sampleSets, stepDelayMs);
    AppProcess app (home.getFolder(), {}, {}, appUnderMeasure());
    const AtRest rest { home, app };
    if (! rest.reachPlayAndWaitFor ("shown Progress Dialog"))
    {
        state.SkipWithError ("the app showed no progress dialog while synchronising");
        return false;
    }
    if (! run.reportMinimised (rest, "play_progress_dialog", dialogAllowance, "play_minimised"))
        return false;
    if (rest.countInLog ("closed Progress Dialog") > 0)
    {
        state.SkipWithError ("the progress dialog closed before the measure ended");
        return false;
    }
    return true;
}

void appAtRestPerPage (benchmark::State& state)
{
    juce::String error;
    if (! X11TestServer::start (error))
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    Run run { state };
    run.managed = X11TestServer::startWindowManager (error);
    state.SetLabel (run.managed ? "under openbox" : ("no window manager, no minimised states: " + error).toStdString());
    if (! DisplayRefreshRate::set ((int) state.range (0)))
    {
        state.SkipWithError ("the display did not take the refresh rate");
        return;
    }
    for (auto _ : state)
        if (! measureBareWindow (run) || ! measureWithoutInstrument (run) || ! measureConnected (run) ||
            ! measureMinimisedWithProgressDialog (run))
            break;
}
} // namespace

BENCHMARK (appAtRestPerPage)->Arg (0)->Arg (60)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
