#pragma once

#include "support/LumoCommFixture.h"

#include "device/protocol/PavonaComm.h"
#include "support/SimulatedBulkEndpoint.h"
#include "support/SimulatedFileSystem.h"

#include <atomic>
#include <memory>

/** The second-generation layer, connected over the serial transport to a
    port path without port discovery. */
using TestPavonaComm = SerialTestLayer<PavonaComm>;

/** A second-generation layer on fresh device trees with the simulated
    instrument and its file system on a pseudo-terminal. The observer is a
    state record of its own on the layer's node, as a view or the device
    instance keeps one; tests write properties through it. */
struct PavonaCommFixture : public ::testing::Test
{
    static constexpr int maxPayload = 1024;

    void SetUp() override
    {
        ASSERT_TRUE (instrument.isReady());
        // A busy machine delays acknowledgements past the resend time: the
        // instrument must not carry out a resent command twice.
        instrument.setRepeatAnswersToResends (true);
        comm = std::make_unique<TestPavonaComm>();
    }

    void TearDown() override
    {
        observer.reset();
        comm.reset();
        if (comms.isBound())
            comms.valueTree.removeListener (&comms);
    }

    void start()
    {
        comm->init (trees.persistent, trees.runtime);
        comm->stopPollTimers();
        observer = std::make_unique<StateObserver> (trees.runtime);
        comms.wrap (trees.runtime);
        comms.onReportCommsError = [this] { ++generalErrors; };
        comms.onReportCriticalCommsError = [this] { ++criticalErrors; };
        comms.valueTree.addListener (&comms);
    }

    void startAndConnect()
    {
        start();
        ASSERT_TRUE (comm->connectOverSerial (instrument.getPortPath()));
        // The connection-time requests go first; the simulated instrument
        // refuses most of them, which is not what the tests look at.
        ASSERT_TRUE (
            MessageLoopWait::until ([this] { return comm->getSendQueueSize() == 0 && ! comm->isSendBusy(); }, 10000));
        settle (100);
        instrument.clearRecord();
        generalErrors = 0;
        criticalErrors = 0;
    }

    LumoDeviceProperties& state() { return observer->record; }

    /** Writes a property so that it is heard even when unchanged, as the application's writers do. */
    template <typename Value>
    void write (const juce::Identifier& id, const Value& value)
    {
        ValueTreeWrapper::ScopedAnnounceUnchanged announce (state());
        state().setValue (value, id, false);
    }

    /** The distinct requests of one message type, group and parameter. */
    std::vector<SimulatedInstrument::Request> requestsOf (uint8_t type, int group, int parameter) const
    {
        std::vector<SimulatedInstrument::Request> found;
        for (const auto& r : instrument.getDistinctRequests())
            if (r.type() == type && r.group() == group && (parameter < 0 || r.parameter() == parameter))
                found.push_back (r);
        return found;
    }

    bool waitForRequests (uint8_t type, int group, int parameter, size_t count, int timeoutMs = 10000)
    {
        return MessageLoopWait::until ([&] { return requestsOf (type, group, parameter).size() >= count; }, timeoutMs);
    }

    /** Waits until the link has sent everything queued so far and the
        message thread has run what the replies posted. */
    bool linkIdle()
    {
        return MessageLoopWait::until (
                   [&]
                   { return comm->getSendQueueSize() == 0 && ! comm->isSendBusy() && comm->getBulkQueueSize() == 0; },
                   20000) &&
               MessageLoopWait::runPostedMessages (20000);
    }

    /** Pumps the message loop for a while, for tests that expect nothing to happen. */
    static void settle (int ms = 400)
    {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        MessageLoopWait::until ([until] { return juce::Time::getMillisecondCounter() >= until; }, ms + 1000);
    }

    TestDeviceTrees trees;
    SimulatedSerialInstrument instrument;
    SimulatedBulkEndpoint bulk { instrument, maxPayload };
    SimulatedFileSystem files { instrument, bulk };
    std::unique_ptr<TestPavonaComm> comm;
    std::unique_ptr<StateObserver> observer;
    CommProperties comms;
    // Toggled on the link's threads.
    std::atomic<int> generalErrors { 0 }, criticalErrors { 0 };
};
