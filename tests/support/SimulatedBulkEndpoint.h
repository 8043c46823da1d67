#pragma once

#include "support/SimulatedInstrument.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

/** The instrument's side of bulk transfers, installed as handlers on a
    simulated instrument: it collects pushed chunks into blocks, answers the
    receive, transmit and save status polls, and hands out pull data in
    pieces no longer than its payload allows. Each status can be scripted to
    stay busy for some polls (or for ever) and to end in a given value, so
    tests can make a transfer fail at each step. */
class SimulatedBulkEndpoint
{
public:
    static constexpr uint16_t chunkParameter = 0x04;
    static constexpr uint16_t processParameter = 0x05;
    static constexpr uint16_t rxStatusParameter = 0x0A;
    static constexpr uint16_t txDataParameter = 0x10;
    static constexpr uint16_t preparePullParameter = 0x11;
    static constexpr uint16_t txStatusParameter = 0x12;

    /** Busy polls that never end. */
    static constexpr int forever = -1;

    struct Block
    {
        uint16_t blobType = 0;
        std::vector<uint8_t> bytes;
    };

    /** The data a pull request block asks for; the whole answer of one request. */
    using PullSource = std::function<std::vector<uint8_t> (const Block& request)>;

    /** Installs the handlers; maxPayload is the instrument's largest payload
        (its GET data replies carry at most maxPayload - 4 data bytes). */
    SimulatedBulkEndpoint (SimulatedInstrument& instrument, int maxPayload);

    /** Busy answers before each final status, and the final status values. */
    void scriptReceiveStatus (int busyPolls, uint8_t finalStatus);
    void scriptTransmitStatus (int busyPolls, uint8_t finalStatus);
    void scriptSaveStatus (int busyPolls, uint8_t finalStatus);

    /** Answers the save command and save-status GET of this parameter. */
    void addSaveParameter (uint16_t parameter);

    void setPullSource (PullSource source);

    /** Told of every pushed block when the instrument is asked to process it. */
    using PushSink = std::function<void (const Block& block)>;
    void setPushSink (PushSink sink);

    std::vector<Block> getPushedBlocks() const;
    std::vector<Block> getPullRequests() const;
    std::vector<uint16_t> getSaves() const;

private:
    struct Status
    {
        int busyPolls = 0;
        uint8_t finalStatus = 2;
        int busyLeft = 0;
    };

    void onChunk (SimulatedInstrument& instrument, const SimulatedInstrument::Request& request);
    void answerStatus (SimulatedInstrument& instrument, const SimulatedInstrument::Request& request, Status& status);
    static void restart (Status& status) { status.busyLeft = status.busyPolls; }

    /** True when the request is the frame handled last, written again by the
        transport because its answer came late. A resent step is neither
        carried out twice nor answered twice: the answer already on its way
        completes it, and a second one would reach the link as a late reply.
        Call with lock held. */
    bool isResend (const SimulatedInstrument::Request& request);

    SimulatedInstrument* simulated = nullptr;
    mutable std::mutex lock;
    const int dataPerReply;
    Block current;
    std::vector<Block> pushed, pullRequests;
    std::vector<uint16_t> saves;
    Status rx, tx, save;
    PullSource pullSource;
    PushSink pushSink;
    std::vector<uint8_t> txData;
    size_t txPosition = 0;
    std::vector<uint8_t> lastFrame;
};
