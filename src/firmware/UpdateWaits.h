#pragma once

#include <functional>

/** The fixed waits of a firmware update (the service's one-second polls, the
    volume scans, the spacing of tool runs), all slept through here so that
    tests can run them on a clock of their own: the counts and intervals stay
    the real ones, only the time they take is the test's. */
class UpdateWaits
{
public:
    using Sleeper = std::function<void (int milliseconds)>;

    /** Sleeps milliseconds on the calling thread (or hands them to the
        test's sleeper). */
    static void sleep (int milliseconds);

    /** Test-only: waits go to sleeper instead; an empty one restores real
        sleeps. Set while no update runs. */
    static void setSleeperForTests (Sleeper sleeper);

private:
    UpdateWaits() = delete;
};
