#pragma once

#include "support/LogLineRecorder.h"
#include "support/LumoCommFixture.h"
#include "support/SimulatedBulkEndpoint.h"
#include "support/SimulatedContentSource.h"

#include <functional>
#include <memory>

/** The command layer connected to a simulated instrument that holds content
    for the bulk reads and takes bulk pushes, with a second state record on
    the layer's node (as a view keeps one). Labels the instrument's requests
    so that tests can compare their order. */
struct ContentLinkFixture : public LumoCommFixture
{
    static constexpr int payloadSize = 496;

    ContentLinkFixture() : endpoint (instrument, payloadSize)
    {
        instrument.setSystemInfo (1, 0, 0, (uint16_t) payloadSize);
        endpoint.addSaveParameter (8);
        endpoint.addSaveParameter (9);
        content.install (endpoint);
    }

    /** Starts and connects the layer with a second state record on its
        node, stops its polls (the tests look at the order of what the layer
        queues itself) and forgets what the connection sent. */
    void SetUp() override
    {
        LumoCommFixture::SetUp();
        SimulatedContentSource::setSongValues (instrument);
        startAndConnect();
        comm->stopPollTimers();
        ASSERT_TRUE (waitUntilIdle());
        instrument.clearRecord();
    }

    /** Waits (bounded, pumping the message loop) until the link has nothing
        left to send and every write it posted has reached the tree. */
    bool waitUntilIdle (int timeoutMs = 30000)
    {
        const bool idle = MessageLoopWait::until (
            [this] { return comm->getSendQueueSize() == 0 && ! comm->isSendBusy() && comm->getBulkQueueSize() == 0; },
            timeoutMs);
        // The writes posted by the last handler run on the message thread.
        return idle && MessageLoopWait::runPostedMessages (timeoutMs);
    }

    /** One label per request the application sent: bulk request and push
        blocks by blob type ("bulk 11"), looper transport SETs ("transport 6"),
        and every other GET or SET as "get g/p" or "set g/p". The bulk
        engine's own steps are left out. */
    std::vector<juce::String> requestLabels() const
    {
        std::vector<juce::String> labels;
        for (const auto& r : requestsWithoutResends())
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

    /** The requests without the transport's resends. A resend may land just
        behind the next command when its answer came late on a busy machine,
        so a frame equal to one of the two before it is left out (a frame can
        only come again legitimately 255 sequence numbers later). */
    std::vector<SimulatedInstrument::Request> requestsWithoutResends() const
    {
        std::vector<SimulatedInstrument::Request> result;
        for (const auto& r : instrument.getRequests())
        {
            const auto n = result.size();
            if ((n >= 1 && result[n - 1].frame == r.frame) || (n >= 2 && result[n - 2].frame == r.frame))
                continue;
            result.push_back (r);
        }
        return result;
    }

    /** Requests that would change what the instrument holds: pushed bulk
        blocks, audio-engine SETs and saves. */
    bool nothingWrittenBack() const
    {
        if (! endpoint.getPushedBlocks().empty() || ! endpoint.getSaves().empty())
            return false;
        for (const auto& r : requestsWithoutResends())
            if (r.type() == SimulatedInstrument::typeSet && r.group() == 2)
                return false;
        return true;
    }

    LumoDeviceProperties& view() { return observer->record; }

    SimulatedBulkEndpoint endpoint;
    SimulatedContentSource content;
};
