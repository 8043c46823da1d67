// The play page's frame: the four part visualizers and the preset badge
// painted into an image at the window's size of the visualizer area
// (975 x 310), as a share of one frame at 30 frames per second (33.3 ms) of
// the benchmark thread's CPU time (one core). A busy moment: four held pads
// in every part with expression, tilt and spin, three drum ripples under way,
// the badge's cover drawn. "Frame" adds the animator step and the
// visualizers' updates before each paint, with a drum bump every 8 frames so
// that rings of every size are on screen.

#include "ui/home/HomeTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

namespace
{
constexpr double frameSeconds = 1.0 / 30.0;

struct BusyPlayPage : HomeTestSupport::ContainerRig
{
    juce::Image image { juce::Image::ARGB, width, height, true };

    BusyPlayPage()
    {
        device.state.setSongName ("Night Drive");
        for (int m = 0; m < 4; ++m)
        {
            auto mode = HomeTestSupport::mode (performance, m);
            mode.setProperty ("tilt", 0.3, nullptr);
            mode.setProperty ("spin", 0.6, nullptr);
            for (int i : { 0, 2, 5, 7 })
            {
                auto pad = HomeTestSupport::pad (performance, m, i);
                pad.setProperty ("velocity", 0.4 + 0.08 * i, nullptr);
                pad.setProperty ("radiate", 0.1 * i, nullptr);
                pad.setProperty ("pressure", 0.5, nullptr);
            }
        }
        for (int ripple = 0; ripple < 3; ++ripple)
        {
            HomeTestSupport::mode (performance, 0).setProperty ("bump", 0.3 + 0.2 * ripple, nullptr);
            update();
            step (1);
        }
    }

    void paintFrame()
    {
        juce::Graphics g (image);
        container->paintEntireComponent (g, true);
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
    other work. */
template <typename Work>
void measureFrames (benchmark::State& state, Work&& work)
{
    double cpu = 0.0, wall = 0.0;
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
}

void BM_PlayPagePaint (benchmark::State& state)
{
    BusyPlayPage page;
    measureFrames (state, [&page] { page.paintFrame(); });
}

void BM_PlayPageFrame (benchmark::State& state)
{
    BusyPlayPage page;
    int frame = 0;
    measureFrames (state,
                   [&page, &frame]
                   {
                       // Keep the drums bumping so ripples stay under way.
                       if (++frame % 8 == 0)
                           page.performance.getChildWithName ("modes").getChild (0).setProperty ("bump", 0.5, nullptr);
                       page.step (1);
                       page.paintFrame();
                   });
}
} // namespace

BENCHMARK (BM_PlayPagePaint)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlayPageFrame)->Unit (benchmark::kMillisecond);
