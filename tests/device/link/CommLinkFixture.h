#pragma once

#include "device/link/CommProperties.h"
#include "support/MessageLoopWait.h"
#include "support/SimulatedSerialInstrument.h"
#include "support/TestComm.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>
#include <vector>

/** A requester of completion tokens: writes "requestUserCallback" with a
    forced broadcast through its own record and collects every "userCallback"
    it hears, checking that each arrives on the message thread. */
struct TokenClient
{
    explicit TokenClient (juce::ValueTree runtimeDeviceTree)
    {
        record.wrap (runtimeDeviceTree);
        record.onUserCallback = [this] (juce::int64 token)
        {
            EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
            heard.push_back (token);
        };
        record.valueTree.addListener (&record);
    }
    ~TokenClient() { record.valueTree.removeListener (&record); }

    void request (juce::int64 token)
    {
        ValueTreeWrapper::ScopedAnnounceUnchanged announce (record);
        record.setValue (token, CommProperties::RequestUserCallbackPropertyId, false);
    }

    /** Requests a token and waits until it comes back: everything queued
        before it has then been done. */
    bool roundTrip (juce::int64 token, int timeoutMs = 10000)
    {
        const auto before = heard.size();
        request (token);
        return TestComm::waitFor ([&] { return heard.size() > before && heard.back() == token; }, timeoutMs);
    }

    CommProperties record;
    std::vector<juce::int64> heard;
};

/** A record of the test's own on the connection node that hears its
    changes for as long as it lives: it stops listening when it goes, also
    when a failed assertion ends the test early, so the tree never calls a
    listener (or the callbacks' captures) that is gone. */
struct ListeningRecord : public CommProperties
{
    explicit ListeningRecord (juce::ValueTree runtimeDeviceTree)
    {
        wrap (runtimeDeviceTree);
        valueTree.addListener (this);
    }
    ~ListeningRecord() override { valueTree.removeListener (this); }
};

/** A connection over a pseudo-terminal to the simulated instrument. */
struct CommLinkFixture : public ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (instrument.isReady());
        // Values the tests read; GETs of anything else are refused by the instrument.
        for (int parameter = 1; parameter <= 8; ++parameter)
            instrument.setGetValue (7, (uint16_t) parameter, { (uint8_t) parameter });
        instrument.setGetValue (1, 3, { 2 });
        comm = std::make_unique<TestComm>();
    }

    void TearDown() override
    {
        tokens.reset();
        comm.reset();
    }

    /** A fresh connection and fresh trees on the same instrument, for tests
        that walk a table of cases. */
    void restart()
    {
        TearDown();
        trees = TestDeviceTrees();
        instrument.resetReceiver();
        instrument.clearRecord();
        comm = std::make_unique<TestComm>();
    }

    void start (bool connect = true)
    {
        comm->init (trees.persistent, trees.runtime);
        tokens = std::make_unique<TokenClient> (trees.runtime);
        if (connect)
        {
            ASSERT_TRUE (comm->connectOverSerial (instrument.getPortPath(), 10000));
        }
    }

    TestDeviceTrees trees;
    SimulatedSerialInstrument instrument;
    std::unique_ptr<TestComm> comm;
    std::unique_ptr<TokenClient> tokens;
};

/** Names recorded from several threads. */
struct Recorder
{
    void add (const juce::String& name)
    {
        std::lock_guard<std::mutex> l (lock);
        names.add (name);
    }
    juce::StringArray get() const
    {
        std::lock_guard<std::mutex> l (lock);
        return names;
    }
    int size() const { return get().size(); }

    mutable std::mutex lock;
    juce::StringArray names;
};
