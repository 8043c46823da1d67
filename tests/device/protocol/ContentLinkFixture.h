#pragma once

#include "device/protocol/LumoComm.h"
#include "support/LogLineRecorder.h"
#include "support/MessageLoopWait.h"
#include "support/SimulatedBulkEndpoint.h"
#include "support/SimulatedContentSource.h"
#include "support/SimulatedSerialInstrument.h"
#include "support/TestComm.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/** The command layer, connected over the serial transport to a port path
    without port discovery. */
class ContentTestComm : public LumoComm
{
public:
    ~ContentTestComm() override { stopCommsThreads(); }

    bool connectOverSerial (const juce::String& path, int timeoutMs = 10000)
    {
        serialComm.setPortPath (path);
        setDeviceDetectionState (DeviceDetectionState::waitingForOpenToComplete);
        serialComm.open();
        return MessageLoopWait::until (
            [this] { return getDeviceDetectionState() == DeviceDetectionState::connected && ! isSendBusy(); },
            timeoutMs);
    }

    /** The poll timers stop: the tests look at the order of what the layer queues itself. */
    void stopPolling()
    {
        highPriorityPollTimer.stopTimer();
        lowPriorityPollTimer.stopTimer();
    }
};

/** The command layer connected to a simulated instrument that holds content
    for the bulk reads and takes bulk pushes, with a second state record on
    the layer's node (as a view keeps one). Labels the instrument's requests
    so that tests can compare their order. */
struct ContentLinkFixture : public ::testing::Test
{
    static constexpr int payloadSize = 496;

    ContentLinkFixture() : endpoint (instrument, payloadSize)
    {
        instrument.setSystemInfo (1, 0, 0, (uint16_t)payloadSize);
        endpoint.addSaveParameter (8);
        endpoint.addSaveParameter (9);
        content.install (endpoint);
    }

    /** Starts the layer with a second state record on its node, connects it
        and forgets what the connection sent. */
    void SetUp() override
    {
        ASSERT_TRUE (instrument.isReady());
        comm = std::make_unique<ContentTestComm>();
        comm->init (trees.persistent, trees.runtime);
        view().wrap (trees.runtime);
        view().valueTree.addListener (&view());
        ASSERT_TRUE (comm->connectOverSerial (instrument.getPortPath()));
        comm->stopPolling();
        ASSERT_TRUE (waitUntilIdle());
        instrument.clearRecord();
    }

    void TearDown() override
    {
        view().valueTree.removeListener (&view());
        comm.reset();
    }

    /** Waits (bounded, pumping the message loop) until the link has nothing
        left to send and every write it posted has reached the tree. */
    bool waitUntilIdle (int timeoutMs = 30000)
    {
        const bool idle = MessageLoopWait::until (
            [this] { return comm->getSendQueueSize() == 0 && ! comm->isSendBusy() && comm->getBulkQueueSize() == 0; },
            timeoutMs);
        // The writes posted by the last handler run on the message thread.
        bool flushed = false;
        juce::MessageManager::callAsync ([&flushed] { flushed = true; });
        return idle && MessageLoopWait::until ([&flushed] { return flushed; }, timeoutMs);
    }

    /** One label per request the application sent: bulk request and push
        blocks by blob type ("bulk 11"), looper transport SETs ("transport 6"),
        and every other GET or SET as "get g/p" or "set g/p". The bulk
        engine's own steps are left out. */
    std::vector<juce::String> requestLabels() const
    {
        std::vector<juce::String> labels;
        for (const auto& r : instrument.getDistinctRequests())
        {
            const auto data = r.data();
            if (r.group() == 1)
            {
                if (r.type() == SimulatedInstrument::typeSet && r.parameter() == 4 && data.size() >= 4 &&
                    data[0] == 0 && data[1] == 0)
                    labels.push_back ("bulk " + juce::String ((data[2] << 8) | data[3]));
                continue;
            }
            if (r.type() == SimulatedInstrument::typeSet && r.group() == 7 && r.parameter() == 2 && ! data.empty())
            {
                labels.push_back ("transport " + juce::String (data[0]));
                continue;
            }
            labels.push_back (juce::String (r.type() == SimulatedInstrument::typeGet ? "get " : "set ") +
                              juce::String (r.group()) + "/" + juce::String::toHexString (r.parameter()));
        }
        return labels;
    }

    /** Requests that would change what the instrument holds: pushed bulk
        blocks, audio-engine SETs and saves. */
    bool nothingWrittenBack() const
    {
        if (! endpoint.getPushedBlocks().empty() || ! endpoint.getSaves().empty())
            return false;
        for (const auto& r : instrument.getDistinctRequests())
            if (r.type() == SimulatedInstrument::typeSet && r.group() == 2)
                return false;
        return true;
    }

    LumoDeviceProperties& view() { return viewRecord; }

    TestDeviceTrees trees;
    SimulatedSerialInstrument instrument;
    SimulatedBulkEndpoint endpoint;
    SimulatedContentSource content;
    std::unique_ptr<ContentTestComm> comm;
    LumoDeviceProperties viewRecord{ LumoDeviceProperties::LumoDevicePropertiesId };
};
