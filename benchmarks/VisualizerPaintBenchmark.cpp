// The play page's frame on the display: the page at the window's size
// (975 x 665) in a window, its four part visualizers and the preset badge
// repainted through the window's own paint path, as a share of one frame at
// 30 frames per second (33.3 ms) of the benchmark thread's CPU time (one
// core); at most 0.15. A busy moment: four held pads in every part with
// expression, and the player moving every part's tilt and spin each frame,
// three drum ripples under way, the badge's cover drawn. "Frame" adds the
// gestures' arrival, the animator step and the posted updates before each
// paint, with a drum bump every 8 frames so that rings of every size are on
// screen; "Paint" repaints the whole page each time. "PulseFrame" is the
// page at rest with the badge's ring pulsing: one step of the pulse and
// the repaint it asks for, in microseconds of CPU and as a share of a core
// at 30 frames a second.

#include "OnScreenView.h"

#include "ui/home/PlayPageTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>

namespace
{
constexpr double frameSeconds = 1.0 / 30.0;

struct BusyPlayPage
{
    PlayPageTestSupport::PlayRig rig;
    OnScreenView screen { 975, 665 };
    PerformView* page = nullptr;
    VisualizerComponent* container = nullptr;
    juce::ValueTree performance;
    int frame = 0;

    BusyPlayPage()
    {
        screen.show (rig.controller);
        page = &rig.home<PerformView> (PerformView::BrenvikViewName);
        container = &page->getVisualizer();
        container->getAnimator().setManualFrameStep (true);
        performance = container->getVisualizer (0)->valueTree.getParent().getParent();
        rig.device.state.setSongName ("Night Drive");
        for (int m = 0; m < 4; ++m)
            for (int i : { 0, 2, 5, 7 })
            {
                auto pad = HomeTestSupport::pad (performance, m, i);
                pad.setProperty ("velocity", 0.4 + 0.08 * i, nullptr);
                pad.setProperty ("radiate", 0.1 * i, nullptr);
                pad.setProperty ("pressure", 0.5, nullptr);
            }
        for (int ripple = 0; ripple < 3; ++ripple)
        {
            HomeTestSupport::mode (performance, 0).setProperty ("bump", 0.3 + 0.2 * ripple, nullptr);
            OnScreenView::runQueuedMessages();
            container->getAnimator().stepFrame();
        }
        screen.settle();
    }

    /** One frame as the app makes it: the player's gestures arrive, the
        animator steps, the posted updates run and the window paints. */
    void nextFrame()
    {
        ++frame;
        for (int m = 0; m < 4; ++m)
        {
            auto mode = HomeTestSupport::mode (performance, m);
            mode.setProperty ("tilt", 0.3 + 0.2 * std::sin (0.2 * frame + m), nullptr);
            mode.setProperty ("spin", 0.5 + 0.3 * std::cos (0.15 * frame + m), nullptr);
        }
        if (frame % 8 == 0)
            HomeTestSupport::mode (performance, 0).setProperty ("bump", 0.5, nullptr);
        container->getAnimator().stepFrame();
        OnScreenView::runQueuedMessages();
        screen.paintNow();
    }

    void repaintPage()
    {
        page->repaint();
        screen.paintNow();
    }
};

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** The share of a frame on one core is the benchmark thread's own CPU time;
    the wall-clock share beside it also counts the time the machine gave to
    other work and the wait for the display to take the previous frame. */
template <typename Work>
void measureFrames (benchmark::State& state, BusyPlayPage& page, Work&& work)
{
    double cpu = 0.0, wall = 0.0;
    const int paintsBefore = page.screen.getChangedPaintCount();
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto cpuStart = threadCpuSeconds();
        work();
        cpu += threadCpuSeconds() - cpuStart;
        wall += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    const auto frames = (double) state.iterations();
    state.counters["share_of_30fps_frame"] = cpu / frames / frameSeconds;
    state.counters["wall_share_of_30fps_frame"] = wall / frames / frameSeconds;
    state.counters["painted_frames_share"] = (page.screen.getChangedPaintCount() - paintsBefore) / frames;
}

void BM_PlayPagePaint (benchmark::State& state)
{
    BusyPlayPage page;
    measureFrames (state, page, [&page] { page.repaintPage(); });
}

void BM_PlayPageFrame (benchmark::State& state)
{
    BusyPlayPage page;
    measureFrames (state, page, [&page] { page.nextFrame(); });
}

/** The page at rest with the badge's ring pulsing: a frame is the pulse's
    step and the repaint it asks for, the one thing that moves. */
void BM_PlayPagePulseFrame (benchmark::State& state)
{
    PlayPageTestSupport::PlayRig rig;
    OnScreenView screen { 975, 665 };
    screen.show (rig.controller);
    auto& container = rig.home<PerformView> (PerformView::BrenvikViewName).getVisualizer();
    container.getAnimator().setManualFrameStep (true);
    auto& badge = *container.getPresetComponent();
    badge.timerCallback(); // the time without playing is up
    screen.settle();
    if (! badge.isPulsing())
    {
        state.SkipWithError ("the ring does not pulse");
        return;
    }
    double cpu = 0.0;
    for (auto _ : state)
    {
        const auto cpuStart = threadCpuSeconds();
        container.getAnimator().stepFrame();
        OnScreenView::runQueuedMessages();
        screen.paintNow();
        cpu += threadCpuSeconds() - cpuStart;
    }
    state.counters["pulse_frame_us"] = cpu / (double) state.iterations() * 1.0e6;
    state.counters["share_of_a_core_at_30fps"] = cpu / (double) state.iterations() * 30.0;
}
} // namespace

BENCHMARK (BM_PlayPagePulseFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PlayPagePaint)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlayPageFrame)->Unit (benchmark::kMillisecond);
