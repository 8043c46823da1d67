#pragma once

#include "device/link/NuvraComm.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

/** An in-process stand-in for the instrument's link, for measuring the
    connection base's own share of a round trip: it is always open, and its
    own thread answers every written GET with a one-byte reply (the system
    information with a valid one) and every SET with a success
    acknowledgement. */
class LoopbackTransport : public NuvraComm
{
public:
    explicit LoopbackTransport (CommType kind = SerialCommType);
    ~LoopbackTransport() override;

    void open() override {}
    bool isOpen() override { return true; }
    /** Stays open; only counts the requests. */
    void close() override { ++closeRequests; }

    std::atomic<int> closeRequests { 0 };
    bool isOutputAvailable() override;
    void setResponseReceived (uint8_t sequence) override;
    void write (const uint8_t* payload, uint16_t length, uint8_t sequence, bool responseExpected,
                CommsSignatureVersion version) override;

private:
    void run();

    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::pair<uint8_t, std::vector<uint8_t>>> pending;
    bool awaitingResponse = false;
    bool stopping = false;
    std::thread thread;
};
