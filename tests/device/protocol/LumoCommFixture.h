#pragma once

#include "device/protocol/LumoComm.h"
#include "support/MessageLoopWait.h"
#include "support/SimulatedSerialInstrument.h"
#include "support/TestComm.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/** The command layer with the handles its tests need: the poll lists and
    their ticks, the link's status bytes, the payload size, and a connection
    over the serial transport to a port path without port discovery. */
class TestLumoComm : public LumoComm
{
public:
    ~TestLumoComm() override { stopCommsThreads(); }

    /** Opens the serial transport on path and waits (bounded, pumping the
        message loop) until the link is connected and idle. */
    bool connectOverSerial (const juce::String& path, int timeoutMs = 10000)
    {
        serialComm.setPortPath (path);
        setDeviceDetectionState (DeviceDetectionState::waitingForOpenToComplete);
        serialComm.open();
        return MessageLoopWait::until (
            [this] { return getDeviceDetectionState() == DeviceDetectionState::connected && ! isSendBusy(); },
            timeoutMs);
    }

    /** Closes the serial port from the application's side, as a lost link does. */
    bool dropLink (int timeoutMs = 10000)
    {
        serialComm.close();
        return MessageLoopWait::until (
            [this] { return getDeviceDetectionState() != DeviceDetectionState::connected; }, timeoutMs);
    }

    void stopPollTimers()
    {
        highPriorityPollTimer.stopTimer();
        lowPriorityPollTimer.stopTimer();
    }
    void tickHighPriority() { highPriorityPollTimer.callable(); }
    void tickLowPriority() { lowPriorityPollTimer.callable(); }

    std::vector<PollEntry>& getHighPriorityPolls() { return highPriorityPolls; }
    std::vector<PollEntry>& getLowPriorityPolls() { return lowPriorityPolls; }
    std::vector<std::function<void()>>& getConnectionEvents() { return connectionEventCallbacks; }
    std::atomic<bool>& getPollingEnabled() { return pollingEnabled; }
    void setMaxPayloadSize (juce::uint16 size) { maxPayloadSize = size; }
    void setConnectedForTest() { deviceDetectionState = DeviceDetectionState::connected; }

    std::atomic<bool>& flag (LumoReplyDecoder::InFlight which) { return *flagFor (which); }

    juce::uint8 getRxStatus() const { return rxStatus.load(); }
    juce::uint8 getTxStatus() const { return txStatus.load(); }
    juce::uint8 getSaveStatus() const { return saveStatusFlag.load(); }
    bool getEndOfTxData() const { return endOfTxData.load(); }
    bool getBulkDataFlag() const { return bulkDataFlag.load(); }
    bool getReloadState() const { return reloadState.load(); }
    juce::uint8 getSeekerVersion() const { return seekerVersion.load(); }
    juce::uint8 getModifierVersion() const { return modifierVersion.load(); }

    /** Opens a received block for bulk data replies, as the engine does before reading. */
    void openReceivedBlock()
    {
        std::lock_guard<RecursivePriorityMutex> lock (bulkLock);
        receivedBlocks.emplace_back();
    }
    std::vector<std::vector<juce::uint8>> getReceivedBlocks()
    {
        std::lock_guard<RecursivePriorityMutex> lock (bulkLock);
        return receivedBlocks;
    }

    using Comm::setDeviceDetectionState;
    using LumoComm::findHighPriorityPoll;
};

/** A second state record on the command layer's node, as a view keeps one. */
struct StateObserver
{
    explicit StateObserver (const juce::ValueTree& runtimeTree)
    {
        record.wrap (runtimeTree);
        record.valueTree.addListener (&record);
    }
    ~StateObserver() { record.valueTree.removeListener (&record); }

    LumoDeviceProperties record{ LumoDeviceProperties::LumoDevicePropertiesId };
};

/** A command layer on fresh device trees, started but not connected, with
    the simulated instrument on a pseudo-terminal to connect to. */
struct LumoCommFixture : public ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (instrument.isReady());
        comm = std::make_unique<TestLumoComm>();
    }

    void TearDown() override { comm.reset(); }

    void start()
    {
        comm->init (trees.persistent, trees.runtime);
        observer = std::make_unique<StateObserver> (trees.runtime);
    }

    void startAndConnect()
    {
        start();
        ASSERT_TRUE (comm->connectOverSerial (instrument.getPortPath()));
    }

    /** The distinct requests of one message type and group. */
    std::vector<SimulatedInstrument::Request> requestsOf (uint8_t type, int group) const
    {
        std::vector<SimulatedInstrument::Request> found;
        for (const auto& r : instrument.getDistinctRequests())
            if (r.type() == type && r.group() == group)
                found.push_back (r);
        return found;
    }

    TestDeviceTrees trees;
    SimulatedSerialInstrument instrument;
    std::unique_ptr<TestLumoComm> comm;
    std::unique_ptr<StateObserver> observer;
};
