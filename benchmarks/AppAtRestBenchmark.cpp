// The built app at rest: started on an X server of this process's own
// against the simulated instrument, connected, nothing played, and shown on
// each page of its home screen in turn (PLAY, PRESETS, SAMPLE). Once a page
// shows and has settled, the processor time of the whole process (user and
// system, as the kernel accounts it) over some seconds of wall time, as a
// share of one core: at most 3 % on every page (rest_ratio_to_3_percent_<page>
// at most 1). On PLAY the measure starts once the current preset's ring pulses, the
// one animation of the page at rest.

#include "ConnectedAppHome.h"

#include "support/AppProcess.h"
#include "support/AppWindow.h"
#include "support/MessageLoopWait.h"
#include "support/X11TestServer.h"
#include "ui/home/PresetComponent.h"
#include "ui/home/SliderView.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <unistd.h>

namespace
{
constexpr double targetShare = 0.03;
constexpr int measureMs = 8000;
// After a page has slid in: what it loads on being shown has arrived.
constexpr int settleMs = 3000;

using Clock = std::chrono::steady_clock;

/** The processor seconds the process has used so far (utime and stime in
    /proc/<pid>/stat, its ended threads included); negative when unreadable. */
double processorSecondsOf (int pid)
{
    // After the name in parentheses come the state (field 3), ..., utime (14) and stime (15).
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
    if (fields.size() <= 12)
        return -1.0;
    return (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / (double) ::sysconf (_SC_CLK_TCK);
}

/** The share of a core the process uses over the measure; negative when it
    could not be read. No input reaches the app meanwhile; the instrument
    answers its polls as ever. */
double shareAtRest (int pid)
{
    const auto startCpu = processorSecondsOf (pid);
    const auto start = Clock::now();
    juce::Thread::sleep (measureMs);
    const auto endCpu = processorSecondsOf (pid);
    const auto wall = std::chrono::duration<double> (Clock::now() - start).count();
    return startCpu < 0.0 || endCpu < 0.0 ? -1.0 : (endCpu - startCpu) / wall;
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

    bool showPage (int page, int pageShown) const
    {
        return stepAndWaitFor ([&] (AppWindow& w) { return w.clickTab (page, pageShown); },
                               "shown page " + SliderView::pageNames[page]);
    }
};

void appAtRestPerPage (benchmark::State& state)
{
    juce::String error;
    if (! X11TestServer::start (error))
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    constexpr int presetsPage = 0, playPage = 1, samplePage = 2;
    for (auto _ : state)
    {
        const ConnectedAppHome home;
        AppProcess app (home.getFolder(), {});
        const AtRest rest { home, app };
        // The splash takes the first click and leaves the PLAY page.
        const auto clickSplash = [] (AppWindow& w) { return w.clickAt ({ 4, w.bounds.getHeight() / 2 }); };
        if (! app.started || ! rest.waitForLogCount ("shown Slider", 1)
            || ! rest.stepAndWaitFor (clickSplash, "splash screen removed")
            || ! rest.waitForLogCount ("detected with serial number", 1))
        {
            state.SkipWithError ("the app did not reach its PLAY page connected");
            break;
        }
        // PLAY shows first. Its ring begins to pulse after a while connected
        // without playing, counted from no later than now.
        const struct
        {
            int page, pageBefore, settleMs;
        } visits[] = { { playPage, -1, PresetComponent::idleMs + settleMs },
                       { presetsPage, playPage, settleMs },
                       { samplePage, presetsPage, settleMs } };
        for (const auto& visit : visits)
        {
            const auto& name = SliderView::pageNames[visit.page];
            if (visit.pageBefore >= 0 && ! rest.showPage (visit.page, visit.pageBefore))
            {
                state.SkipWithError (("no " + name + " page").toRawUTF8());
                break;
            }
            juce::Thread::sleep (visit.settleMs);
            const auto share = shareAtRest (app.pid);
            if (share < 0.0)
            {
                state.SkipWithError ("the app's processor time was not readable");
                break;
            }
            const auto page = name.toLowerCase().toStdString();
            state.counters["rest_share_of_a_core_" + page] = share;
            state.counters["rest_ratio_to_3_percent_" + page] = share / targetShare;
        }
    }
}
} // namespace

BENCHMARK (appAtRestPerPage)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
