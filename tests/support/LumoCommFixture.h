#pragma once

#include "device/link/CommProperties.h"
#include "device/protocol/LumoComm.h"
#include "support/MessageLoopWait.h"
#include "support/SimulatedSerialInstrument.h"
#include "support/TestComm.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

/** A command layer connected over the serial transport to a port path
    without port discovery, its poll timers stopped when a test says so. */
template <typename Layer>
class SerialTestLayer : public Layer
{
public:
    ~SerialTestLayer() override { this->stopCommsThreads(); }

    /** Opens the serial transport on path and waits (bounded, pumping the
        message loop) until the link is connected and idle. */
    bool connectOverSerial (const juce::String& path, int timeoutMs = 20000)
    {
        this->serialComm.setPortPath (path);
        this->setDeviceDetectionState (DeviceDetectionState::waitingForOpenToComplete);
        this->serialComm.open();
        return waitUntilConnected (timeoutMs);
    }

    /** Makes the layer's own MIDI transport current and opens it (its open
        report makes detection ask for the system information); waits
        (bounded, pumping the message loop) until the link is connected and
        idle. MidiIo must name the instrument's ports. */
    bool connectOverMidi (int timeoutMs = 20000)
    {
        this->midiComm.connectionProperties.setValue (true, CommProperties::allowUsbMidi4AllId, false);
        this->currentTransport = &this->midiComm;
        this->requestedTransport = &this->midiComm;
        this->setDeviceDetectionState (DeviceDetectionState::waitingForOpenToComplete);
        this->midiComm.open();
        return waitUntilConnected (timeoutMs);
    }

    /** Waits (bounded, pumping the message loop) until the link is connected and idle. */
    bool waitUntilConnected (int timeoutMs)
    {
        return MessageLoopWait::until (
            [this]
            { return this->getDeviceDetectionState() == DeviceDetectionState::connected && ! this->isSendBusy(); },
            timeoutMs);
    }

    /** Closes the serial port from the application's side, as a lost link does. */
    bool dropLink (int timeoutMs = 20000)
    {
        this->serialComm.close();
        return MessageLoopWait::until (
            [this] { return this->getDeviceDetectionState() != DeviceDetectionState::connected; }, timeoutMs);
    }

    /** Keeps the poll timers quiet, so the wire carries only what a test sends. */
    void stopPollTimers()
    {
        this->highPriorityPollTimer.stopTimer();
        this->lowPriorityPollTimer.stopTimer();
    }

    void tickHighPriority() { this->highPriorityPollTimer.callable(); }
    std::vector<PollEntry>& getHighPriorityPolls() { return this->highPriorityPolls; }
};

/** The command layer with the handles its tests need: the poll lists and
    their ticks, the link's status bytes and the payload size. */
class TestLumoComm : public SerialTestLayer<LumoComm>
{
public:
    // The threads stop before any base destructor changes the object's type under them.
    ~TestLumoComm() override { stopCommsThreads(); }

    /** Tests that stop polling keep the link idle for a while: no stall report then. */
    void disableStallReport() { stallTimeoutMs = 0; }

    void startPollTimers()
    {
        highPriorityPollTimer.startTimer (125);
        lowPriorityPollTimer.startTimer (1000);
    }
    void tickLowPriority() { lowPriorityPollTimer.callable(); }

    std::vector<PollEntry>& getLowPriorityPolls() { return lowPriorityPolls; }
    std::vector<std::function<void()>>& getConnectionEvents() { return connectionEventCallbacks; }
    std::atomic<bool>& getPollingEnabled() { return pollingEnabled; }
    void setMaxPayloadSize (juce::uint16 size) { maxPayloadSize = size; }
    void setConnectedForTest() { deviceDetectionState = DeviceDetectionState::connected; }

    std::atomic<bool>& flag (LumoReplyDecoder::InFlight which) { return *flagFor (which); }

    juce::uint8 getRxStatus() const { return bulk.rxStatus.load(); }
    juce::uint8 getTxStatus() const { return bulk.txStatus.load(); }
    juce::uint8 getSaveStatus() const { return bulk.saveStatusFlag.load(); }
    bool getEndOfTxData() const { return bulk.endOfTxData.load(); }
    bool getBulkDataFlag() const { return bulkDataFlag.load(); }
    bool getReloadState() const { return reloadState.load(); }
    juce::uint8 getSeekerVersion() const { return seekerVersion.load(); }
    juce::uint8 getModifierVersion() const { return modifierVersion.load(); }

    /** Opens a received block for bulk data replies, as the engine does before reading. */
    void openReceivedBlock()
    {
        bulk.withReceivedBlocks ([] (BulkTransferOperation::Blocks& received) { received.emplace_back(); });
    }
    std::vector<std::vector<juce::uint8>> getReceivedBlocks()
    {
        return bulk.withReceivedBlocks ([] (BulkTransferOperation::Blocks& received) { return received; });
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

    LumoDeviceProperties record { LumoDeviceProperties::LumoDevicePropertiesId };
};

/** A command layer on fresh device trees, started but not connected, with
    the simulated instrument on a pseudo-terminal to connect to. */
struct LumoCommFixture : public ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (instrument.isReady());
        answerEverything();
        comm = std::make_unique<TestLumoComm>();
    }

    /** Values for every GET of the connection list and the poll lists, so a
        connection raises no error of its own. */
    void answerEverything()
    {
        for (uint16_t parameter : { 20, 21 })
            instrument.setGetValue (1, parameter, { 1 });
        instrument.setGetValue (1, 3, { 1 });
        for (uint16_t parameter : { 12, 13, 14, 15, 18, 19, 29, 32 })
            instrument.setGetValue (3, parameter, { 1 });
        instrument.setGetValue (3, 1, { 100, 0, 0, 0 });
        instrument.setGetValue (3, 20, std::vector<uint8_t> (16, 0));
        instrument.setGetValue (3, 21, { 'S', 'o', 'n', 'g' });
        for (uint16_t parameter = 8; parameter <= 11; ++parameter)
            instrument.setGetValue (3, parameter, { 60, 62, 64, 65, 67, 69, 71, 72 });
        for (uint16_t parameter = 25; parameter <= 28; ++parameter)
            instrument.setGetValue (3, parameter, { 'P', (uint8_t) ('0' + parameter - 25) });
        for (uint16_t parameter = 1; parameter <= 8; ++parameter)
            instrument.setGetValue (7, parameter, { 0 });
        instrument.setGetValue (7, 7, { 0x2E, 0xE0 });
        // The part settings as a new state tree holds them: a decoded change
        // of these is sent back, which would mix into the tests' own traffic.
        for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
            instrument.setGetValue (2, LumoCommandSet::volumeField (part), { 200 });
        const std::pair<uint16_t, uint8_t> sends[] = { { 0x5019, 255 }, { 0x5012, 100 }, { 0x5013, 50 },
                                                       { 0x500A, 100 }, { 0x500B, 50 },  { 0x5002, 129 },
                                                       { 0x5003, 100 } };
        for (const auto& [field, value] : sends)
            instrument.setGetValue (2, field, { value });
    }

    void TearDown() override { comm.reset(); }

    void start()
    {
        comm->init (trees.persistent, trees.runtime);
        comm->disableStallReport();
        observer = std::make_unique<StateObserver> (trees.runtime);
    }

    /** Starts, connects and waits until the connection's requests are done.
        The poll timers are stopped: a test polls with its own ticks, or
        starts them again. */
    void startAndConnect()
    {
        start();
        comm->stopPollTimers();
        // A machine so busy that the system information goes unanswered
        // gives the port up; the second attempt opens it again.
        if (! comm->connectOverSerial (instrument.getPortPath()))
        {
            ASSERT_TRUE (waitForIdle());
            ASSERT_TRUE (comm->connectOverSerial (instrument.getPortPath()));
        }
        ASSERT_TRUE (settle());
    }

    /** The requests received since the last forgetRequests without the
        transport's resends: a packet written again because its answer came
        late on a busy machine follows itself as the same frame. */
    std::vector<SimulatedInstrument::Request> uniqueRequests() const
    {
        auto previous = lastForgotten;
        std::vector<SimulatedInstrument::Request> unique;
        for (const auto& r : instrument.getRequests())
        {
            if (r.frame != previous)
                unique.push_back (r);
            previous = r.frame;
        }
        return unique;
    }

    /** Starts a new record; a resend of the last frame before it is still known as one. */
    void forgetRequests()
    {
        const auto all = instrument.getRequests();
        if (! all.empty())
            lastForgotten = all.back().frame;
        instrument.clearRecord();
    }

    /** Every unique request, one line each, for failure messages. */
    std::string describeRequests() const
    {
        std::string text;
        for (const auto& r : uniqueRequests())
            text += juce::String::toHexString (r.payload.data(), (int) r.payload.size()).toStdString() + "\n";
        return text;
    }

    /** Waits until the link is idle with the tree writes it posted done, and
        what those writes queued (a decoded part setting is sent back) sent. */
    bool settle()
    {
        for (int round = 0; round < 3; ++round)
        {
            if (! waitForIdle() || ! MessageLoopWait::runPostedMessages (20000))
                return false;
        }
        return waitForIdle();
    }

    /** Waits until the link has nothing queued or in flight. */
    bool waitForIdle (int timeoutMs = 20000)
    {
        return MessageLoopWait::until ([this] { return comm->getSendQueueSize() == 0 && ! comm->isSendBusy(); },
                                       timeoutMs);
    }

    /** The distinct requests of one message type, group and parameter. */
    std::vector<SimulatedInstrument::Request> requestsOf (uint8_t type, int group, int parameter) const
    {
        std::vector<SimulatedInstrument::Request> found;
        for (const auto& r : uniqueRequests())
            if (r.type() == type && r.group() == group && r.parameter() == parameter)
                found.push_back (r);
        return found;
    }

    /** Waits until the instrument has received count such requests. */
    bool waitForRequests (uint8_t type, int group, int parameter, size_t count = 1, int timeoutMs = 20000)
    {
        return MessageLoopWait::until ([&] { return requestsOf (type, group, parameter).size() >= count; }, timeoutMs);
    }

    static bool criticalErrorReported (const juce::String& text)
    {
        return CommProperties::getCriticalCommsErrors().contains (text);
    }

    static bool generalErrorReported (const juce::String& text)
    {
        return CommProperties::getCommsErrors().contains (text);
    }

    /** The distinct requests of one message type and group. */
    std::vector<SimulatedInstrument::Request> requestsOf (uint8_t type, int group) const
    {
        std::vector<SimulatedInstrument::Request> found;
        for (const auto& r : uniqueRequests())
            if (r.type() == type && r.group() == group)
                found.push_back (r);
        return found;
    }

    TestDeviceTrees trees;
    SimulatedSerialInstrument instrument;
    std::unique_ptr<TestLumoComm> comm;
    std::unique_ptr<StateObserver> observer;
    std::vector<uint8_t> lastForgotten;
};
