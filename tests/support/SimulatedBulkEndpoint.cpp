/*
 * Plays the instrument's end of bulk pushes, pulls and saves by registering handlers on a
 * simulated instrument. Chunks gather in one block under construction, which either the process
 * command closes as a push or the prepare-pull command closes as a pull request. The answer to a
 * pull is then read out piece by piece through the data GET, while status GETs run down scripted
 * busy counts. One mutex guards all of this changing state, and callbacks and replies run after it
 * is released.
 */
#include "support/SimulatedBulkEndpoint.h"

#include <algorithm>

namespace
{
constexpr uint8_t systemGroup = 1;
constexpr uint16_t errorLengthMismatch = 9;
constexpr uint8_t busy = 0;
} // namespace

// At least one byte goes into each data reply, even if maxPayload is 4 or less; a payload of 64
// gives pieces of 60 bytes. The handlers capture this, so the endpoint must live as long as the
// instrument may call them.
SimulatedBulkEndpoint::SimulatedBulkEndpoint (SimulatedInstrument& instrument, int maxPayload)
    : dataPerReply (std::max (1, maxPayload - 4))
{
    using Request = SimulatedInstrument::Request;
    const auto set = SimulatedInstrument::typeSet;
    const auto get = SimulatedInstrument::typeGet;

    instrument.setHandler (set, systemGroup, chunkParameter,
                           [this] (SimulatedInstrument& s, const Request& r) { onChunk (s, r); });

    instrument.setHandler (set, systemGroup, processParameter,
                           [this] (SimulatedInstrument& s, const Request& r)
                           {
                               PushSink sink;
                               Block block;
                               {
                                   std::lock_guard<std::mutex> l (lock);
                                   if (isResend (r))
                                       return;
                                   // One copy stays for getPushedBlocks and the original moves out
                                   // for the sink. Resetting current keeps the next transfer from
                                   // inheriting bytes or a type, since a moved-from block has no
                                   // promised content.
                                   pushed.push_back (current);
                                   block = std::move (current);
                                   current = {};
                                   restart (rx);
                                   sink = pushSink;
                               }
                               // Called without the lock, so the sink may use this object's
                               // getters, and before the ack, so its effects are in place when the
                               // sender hears that the step is done.
                               if (sink)
                                   sink (block);
                               s.sendAck (r, SimulatedInstrument::errorNone);
                           });

    instrument.setHandler (set, systemGroup, preparePullParameter,
                           [this] (SimulatedInstrument& s, const Request& r)
                           {
                               PullSource source;
                               Block request;
                               {
                                   std::lock_guard<std::mutex> l (lock);
                                   if (isResend (r))
                                       return;
                                   pullRequests.push_back (current);
                                   request = current;
                                   // Pull requests arrive through the same chunk parameter as
                                   // pushes, so the shared block has to be emptied here too.
                                   current = {};
                                   source = pullSource;
                                   restart (tx);
                               }
                               auto data = source ? source (request) : std::vector<uint8_t>();
                               {
                                   // The source ran unlocked on its own copy of the request. Its
                                   // data is stored and the read position reset before the ack
                                   // goes out, so a data GET sent after that ack starts at byte 0
                                   // of the new answer.
                                   std::lock_guard<std::mutex> l (lock);
                                   txData = std::move (data);
                                   txPosition = 0;
                               }
                               s.sendAck (r, SimulatedInstrument::errorNone);
                           });

    instrument.setHandler (get, systemGroup, rxStatusParameter,
                           [this] (SimulatedInstrument& s, const Request& r) { answerStatus (s, r, rx); });
    instrument.setHandler (get, systemGroup, txStatusParameter,
                           [this] (SimulatedInstrument& s, const Request& r) { answerStatus (s, r, tx); });

    instrument.setHandler (get, systemGroup, txDataParameter,
                           [this] (SimulatedInstrument& s, const Request& r)
                           {
                               std::vector<uint8_t> piece;
                               {
                                   std::lock_guard<std::mutex> l (lock);
                                   if (isResend (r))
                                       return;
                                   // Once the data is used up the count is 0 and the reply is
                                   // empty. With 60 bytes per reply, 150 bytes go out as 60, 60,
                                   // 30 and then nothing.
                                   const auto count = std::min ((size_t) dataPerReply, txData.size() - txPosition);
                                   piece.assign (txData.begin() + (long) txPosition,
                                                 txData.begin() + (long) (txPosition + count));
                                   txPosition += count;
                               }
                               s.sendGetReply (r, systemGroup, txDataParameter, piece);
                           });

    simulated = &instrument; // addSaveParameter adds handlers later
}

// A chunk starts with a two-byte offset, high byte first; the chunk at offset 0 adds a two-byte
// blob type before its data. Each accepted chunk extends current, and a refused one is answered
// with errorLengthMismatch.
void SimulatedBulkEndpoint::onChunk (SimulatedInstrument& instrument, const SimulatedInstrument::Request& request)
{
    const auto data = request.data();
    bool ok = data.size() >= 2;
    if (ok)
    {
        std::lock_guard<std::mutex> l (lock);
        if (isResend (request))
            return;
        const int offset = (data[0] << 8) | data[1];
        size_t start = 2;
        // Offset 0 begins a new block and drops whatever an unfinished transfer left behind, even
        // when the chunk then proves too short to hold a type.
        if (offset == 0)
        {
            ok = data.size() >= 4;
            current = {};
            if (ok)
                current.blobType = (uint16_t) ((data[2] << 8) | data[3]);
            start = 4;
        }
        // Chunks must follow each other without gap or overlap: after 300 bytes only offset 300
        // (0x01, 0x2C) is accepted. A wrong offset other than 0 leaves the gathered bytes as they
        // were. The test also guards the insert, as start may lie past the end of a short first
        // chunk.
        ok = ok && (size_t) offset == current.bytes.size();
        if (ok)
            current.bytes.insert (current.bytes.end(), data.begin() + (long) start, data.end());
    }
    instrument.sendAck (request, ok ? SimulatedInstrument::errorNone : errorLengthMismatch);
}

void SimulatedBulkEndpoint::answerStatus (SimulatedInstrument& instrument, const SimulatedInstrument::Request& request,
                                          Status& status)
{
    uint8_t value;
    {
        std::lock_guard<std::mutex> l (lock);
        if (isResend (request))
            return;
        // A negative count is never lowered, which is how forever stays busy. With two busy polls
        // the answers are busy, busy, then the final status on each later poll until restart
        // refills the count.
        if (status.busyLeft != 0)
        {
            value = busy;
            if (status.busyLeft > 0)
                --status.busyLeft;
        }
        else
        {
            value = status.finalStatus;
        }
    }
    // The parameter is echoed from the request, which lets one function serve the receive,
    // transmit and save polls.
    instrument.sendGetReply (request, systemGroup, (uint16_t) request.parameter(), { value });
}

// All save parameters share the one save status, so a save through any of them restarts the busy
// count for the others too. The SET is recorded before its ack.
void SimulatedBulkEndpoint::addSaveParameter (uint16_t parameter)
{
    using Request = SimulatedInstrument::Request;
    simulated->setHandler (SimulatedInstrument::typeSet, systemGroup, parameter,
                           [this, parameter] (SimulatedInstrument& s, const Request& r)
                           {
                               {
                                   std::lock_guard<std::mutex> l (lock);
                                   if (isResend (r))
                                       return;
                                   saves.push_back (parameter);
                                   restart (save);
                               }
                               s.sendAck (r, SimulatedInstrument::errorNone);
                           });
    simulated->setHandler (SimulatedInstrument::typeGet, systemGroup, parameter,
                           [this] (SimulatedInstrument& s, const Request& r) { answerStatus (s, r, save); });
}

// Only the frame handled directly before is compared, and it is shared by all handlers: A, B, A
// counts as three fresh requests, A, A as one and its resend. An empty frame is never taken for a
// resend.
bool SimulatedBulkEndpoint::isResend (const SimulatedInstrument::Request& request)
{
    const bool again = ! request.frame.empty() && request.frame == lastFrame;
    lastFrame = request.frame;
    return again;
}

void SimulatedBulkEndpoint::scriptReceiveStatus (int busyPolls, uint8_t finalStatus)
{
    std::lock_guard<std::mutex> l (lock);
    // The third value fills busyLeft as well, so the script also holds for polls that come before
    // the next restart.
    rx = { busyPolls, finalStatus, busyPolls };
}

void SimulatedBulkEndpoint::scriptTransmitStatus (int busyPolls, uint8_t finalStatus)
{
    std::lock_guard<std::mutex> l (lock);
    tx = { busyPolls, finalStatus, busyPolls };
}

void SimulatedBulkEndpoint::scriptSaveStatus (int busyPolls, uint8_t finalStatus)
{
    std::lock_guard<std::mutex> l (lock);
    save = { busyPolls, finalStatus, busyPolls };
}

void SimulatedBulkEndpoint::setPullSource (PullSource source)
{
    std::lock_guard<std::mutex> l (lock);
    pullSource = std::move (source);
}

void SimulatedBulkEndpoint::setPushSink (PushSink sink)
{
    std::lock_guard<std::mutex> l (lock);
    pushSink = std::move (sink);
}

std::vector<SimulatedBulkEndpoint::Block> SimulatedBulkEndpoint::getPushedBlocks() const
{
    std::lock_guard<std::mutex> l (lock);
    return pushed;
}

std::vector<SimulatedBulkEndpoint::Block> SimulatedBulkEndpoint::getPullRequests() const
{
    std::lock_guard<std::mutex> l (lock);
    return pullRequests;
}

std::vector<uint16_t> SimulatedBulkEndpoint::getSaves() const
{
    std::lock_guard<std::mutex> l (lock);
    return saves;
}
