#pragma once

#include "device/link/NuvraCommStatus.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

/** Records the statuses a transport reports, from whatever thread, for
    tests to wait on and compare. */
class StatusRecorder
{
public:
    using Entry = std::pair<NuvraCommStatus, uint16_t>;

    void record (NuvraCommStatus status, uint16_t detail);

    std::vector<Entry> entries() const;
    std::vector<NuvraCommStatus> statuses() const;
    int count (NuvraCommStatus status) const;
    /** juce::Time::getMillisecondCounterHiRes() when status was first reported; 0 if never. */
    double firstTimeOf (NuvraCommStatus status) const;
    void clear();

    /** Waits (bounded, pumping the message loop on the message thread) until
        status has been reported at least times times. */
    bool waitFor (NuvraCommStatus status, int timeoutMs, int times = 1) const;

private:
    mutable std::mutex lock;
    std::vector<Entry> recorded;
    std::vector<double> times;
};
