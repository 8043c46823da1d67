/*
 * Turns a raw byte stream into CRC-checked requests and answers them from tables that tests fill
 * in. Bytes go from receive to feed, which assembles and records a frame; handleRequest then
 * replays stored answers or calls dispatch, which chooses between no answer, a scripted error and
 * a handler. Answers leave through makeFrame and sendBytes to the sink, and are dropped if no sink
 * is set. One non-recursive mutex guards the tables, the record and the receiver state, so it must
 * be released before a handler runs, because sending an answer takes it again.
 */
#include "support/SimulatedInstrument.h"

#include "foundation/Crc16Step.h"

#include <algorithm>
#include <chrono>

std::vector<uint8_t> SimulatedInstrument::Request::data() const
{
    // The first four bytes hold type, group and the two parameter bytes. Without this test,
    // begin() + 4 would pass the end of a shorter payload. A 6-byte payload yields 2 data bytes.
    if (payload.size() <= 4)
        return {};
    return { payload.begin() + 4, payload.end() };
}

SimulatedInstrument::SimulatedInstrument()
{
    setSystemInfo (1, 0, 0, 1024 + 8);
    setSerialNumber ("SIM0000001");

    // Both defaults sit under the widest key, so a handler set for a group or parameter takes
    // precedence, while one set with -1, -1 replaces the default.
    setHandler (typeSet, -1, -1, [] (SimulatedInstrument& self, const Request& r) { self.sendAck (r, errorNone); });
    setHandler (typeGet, -1, -1, [] (SimulatedInstrument& self, const Request& r) { self.answerGetFromTable (r); });
}

void SimulatedInstrument::setOutput (std::function<void (const std::vector<uint8_t>&)> sink)
{
    std::lock_guard<std::mutex> l (lock);
    output = std::move (sink);
}

void SimulatedInstrument::setHandler (uint8_t type, int group, int parameter, Handler handler)
{
    std::lock_guard<std::mutex> l (lock);
    handlers[{ type, group, parameter }] = std::move (handler);
}

void SimulatedInstrument::removeHandler (uint8_t type, int group, int parameter)
{
    std::lock_guard<std::mutex> l (lock);
    handlers.erase ({ type, group, parameter });
}

void SimulatedInstrument::setGetValue (uint8_t group, uint16_t parameter, std::vector<uint8_t> value)
{
    std::lock_guard<std::mutex> l (lock);
    getValues[{ group, parameter }] = std::move (value);
}

void SimulatedInstrument::setSystemInfo (uint8_t major, uint8_t minor, uint8_t patch, uint16_t maxPayload)
{
    // The size sent is 8 more than maxPayload, high byte first: the constructor's 1032 becomes
    // 1040, sent as 4 and 16. A maxPayload above 65527 wraps in 16 bits.
    const uint16_t size = (uint16_t) (maxPayload + 8);
    setGetValue (1, 1, { major, minor, patch, (uint8_t) (size >> 8), (uint8_t) (size & 0xFF) });
}

void SimulatedInstrument::setSerialNumber (const juce::String& serial)
{
    std::vector<uint8_t> value;
    for (auto c : serial)
        value.push_back ((uint8_t) c);
    value.push_back (0);
    setGetValue (1, 6, std::move (value));
}

void SimulatedInstrument::setSilent (bool s)
{
    std::lock_guard<std::mutex> l (lock);
    silent = s;
}

// A negative group or parameter matches any value. Entries accumulate, and dispatch takes the
// first match in the order they were added, so an earlier broad entry is used up before a later
// narrow one.
void SimulatedInstrument::scriptAckError (uint8_t type, int group, int parameter, uint16_t errorCode, int count)
{
    std::lock_guard<std::mutex> l (lock);
    scriptedErrors.push_back ({ { type, group, parameter }, errorCode, count });
}

void SimulatedInstrument::clearScriptedErrors()
{
    std::lock_guard<std::mutex> l (lock);
    scriptedErrors.clear();
}

// The key is looked up exactly, so -1 is no wildcard here. The delay stays in force until another
// call for the same key overwrites it; 0 ends the wait.
void SimulatedInstrument::setAnswerDelay (uint8_t type, int group, int parameter, int delayMs)
{
    std::lock_guard<std::mutex> l (lock);
    answerDelays[{ type, group, parameter }] = delayMs;
}

void SimulatedInstrument::ignoreNext (int count)
{
    std::lock_guard<std::mutex> l (lock);
    // Calls add up: ignoreNext (2) followed by ignoreNext (1) drops three requests.
    ignoreCount += count;
}

// Layout is two signature bytes, sequence, 16-bit payload length, payload and CRC, both numbers
// high byte first. The CRC covers everything before it, signature included. A 3-byte
// acknowledgement payload gives a 10-byte frame with length bytes 0 and 3 and the CRC at offsets 8
// and 9.
std::vector<uint8_t> SimulatedInstrument::makeFrame (uint8_t sequence, CommsSignatureVersion version,
                                                     const std::vector<uint8_t>& payload)
{
    const bool v2 = version == CommsSignatureVersion2;
    std::vector<uint8_t> f (payload.size() + 7);
    f[0] = v2 ? 0x82 : 0x2D;
    f[1] = v2 ? 0x01 : 0x3E;
    f[2] = sequence;
    f[3] = (uint8_t) (payload.size() >> 8);
    f[4] = (uint8_t) (payload.size() & 0xFF);
    std::copy (payload.begin(), payload.end(), f.begin() + 5);
    const uint16_t crc = Crc16Step::compute (f.data(), payload.size() + 5);
    f[payload.size() + 5] = (uint8_t) (crc >> 8);
    f[payload.size() + 6] = (uint8_t) (crc & 0xFF);
    return f;
}

void SimulatedInstrument::sendBytes (const std::vector<uint8_t>& bytes)
{
    std::function<void (const std::vector<uint8_t>&)> sink;
    {
        std::lock_guard<std::mutex> l (lock);
        sink = output;
        // Only answers sent by the thread now inside handleRequest are kept for replay. When
        // nothing is being captured the id is the default one, which equals no running thread, so
        // replayed answers are not stored again.
        if (capturingThread == std::this_thread::get_id())
            lastAnswers.push_back (bytes);
    }
    if (sink)
        sink (bytes);
}

void SimulatedInstrument::sendFrame (uint8_t sequence, CommsSignatureVersion version,
                                     const std::vector<uint8_t>& payload)
{
    sendBytes (makeFrame (sequence, version, payload));
}

void SimulatedInstrument::sendAck (const Request& request, uint16_t errorCode)
{
    sendFrame (request.sequence, request.version,
               { typeAck, (uint8_t) (errorCode >> 8), (uint8_t) (errorCode & 0xFF) });
}

void SimulatedInstrument::sendGetReply (const Request& request, uint8_t group, uint16_t parameter,
                                        const std::vector<uint8_t>& value)
{
    std::vector<uint8_t> payload { typeGet, group, (uint8_t) (parameter >> 8), (uint8_t) (parameter & 0xFF) };
    payload.insert (payload.end(), value.begin(), value.end());
    sendFrame (request.sequence, request.version, payload);
}

// The value is copied out under the lock and sent after its release, since sendBytes locks again.
// A request too short to carry a parameter reports -1, which no table entry can have, so it gets
// the error acknowledgement.
void SimulatedInstrument::answerGetFromTable (const Request& request)
{
    std::vector<uint8_t> value;
    bool known = false;
    {
        std::lock_guard<std::mutex> l (lock);
        auto it = getValues.find ({ request.group(), request.parameter() });
        if (it != getValues.end())
        {
            value = it->second;
            known = true;
        }
    }
    if (known)
        sendGetReply (request, (uint8_t) request.group(), (uint16_t) request.parameter(), value);
    else
        sendAck (request, errorInvalidParameterId);
}

// Called with lock held. The search runs from exact key to whole group to whole type and stops at
// the first hit. A handler stored with group -1 but a specific parameter is therefore not reached
// by a request that has a group.
SimulatedInstrument::Handler SimulatedInstrument::findHandler (const Request& r) const
{
    for (const Key& key :
         { Key { r.type(), r.group(), r.parameter() }, Key { r.type(), r.group(), -1 }, Key { r.type(), -1, -1 } })
    {
        auto it = handlers.find (key);
        if (it != handlers.end())
            return it->second;
    }
    return {};
}

void SimulatedInstrument::handleRequest (const Request& request)
{
    if (! repeatAnswersToResends.load())
    {
        dispatch (request);
        return;
    }

    std::vector<std::vector<uint8_t>> repeated;
    {
        std::lock_guard<std::mutex> l (lock);
        // Only the frame answered last is remembered, and the comparison covers every byte,
        // sequence and CRC included. Any different frame in between makes the old one count as
        // new.
        if (! lastAnsweredFrame.empty() && request.frame == lastAnsweredFrame)
            repeated = lastAnswers;
        else
        {
            // Forgetting the old answer before dispatching keeps it from being paired with this
            // request if this one goes unanswered.
            lastAnsweredFrame.clear();
            lastAnswers.clear();
            capturingThread = std::this_thread::get_id();
        }
    }
    if (! repeated.empty())
    {
        for (const auto& answer : repeated)
            sendBytes (answer);
        return;
    }

    dispatch (request);

    std::lock_guard<std::mutex> l (lock);
    capturingThread = {};
    // The frame is remembered only if something was sent, so a resend of an ignored or silenced
    // request is dispatched afresh.
    if (! lastAnswers.empty())
        lastAnsweredFrame = request.frame;
}

void SimulatedInstrument::setRepeatAnswersToResends (bool shouldRepeat)
{
    repeatAnswersToResends = shouldRepeat;
}

void SimulatedInstrument::dispatch (const Request& request)
{
    Handler handler;
    int scriptedCode = -1;
    int delayMs = 0;
    {
        std::lock_guard<std::mutex> l (lock);
        if (silent)
            return;
        if (const auto delay = answerDelays.find ({ request.type(), request.group(), request.parameter() });
            delay != answerDelays.end())
            delayMs = delay->second;
        // Dropping comes before scripted errors, so an ignored request uses none of them up. It
        // also returns before the delay is waited out.
        if (ignoreCount > 0)
        {
            --ignoreCount;
            return;
        }
        for (auto it = scriptedErrors.begin(); it != scriptedErrors.end(); ++it)
        {
            const auto& [type, group, parameter] = it->key;
            if (type == request.type() && (group < 0 || group == request.group()) &&
                (parameter < 0 || parameter == request.parameter()))
            {
                scriptedCode = it->errorCode;
                // A count of 2 serves two requests: it falls to 1, then to 0 and the entry goes. A
                // count of 0 or less still gives one error. Erasing invalidates the iterator, so
                // the loop must end here.
                if (--it->remaining <= 0)
                    scriptedErrors.erase (it);
                break;
            }
        }
        // The handler is copied so that it can run unlocked and even remove or replace itself in
        // the table.
        if (scriptedCode < 0)
            handler = findHandler (request);
    }

    // Sleeping without the lock lets other threads read the record or change behaviour meanwhile.
    // The handler or scripted code has already been chosen, so such changes do not affect this
    // request.
    if (delayMs > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
    if (scriptedCode >= 0)
        sendAck (request, (uint16_t) scriptedCode);
    else if (handler)
        handler (*this, request);
    else
        sendAck (request, errorInvalidCommand);
}

void SimulatedInstrument::resetReceiver()
{
    std::lock_guard<std::mutex> l (lock);
    frame.clear();
    expectedLength = 0;
}

void SimulatedInstrument::receive (const uint8_t* bytes, size_t count)
{
    // The lock is taken once per run of bytes, not per byte: the simulated
    // instrument's own time is not the link's. Each completed frame is
    // answered before the bytes after it are looked at.
    size_t i = 0;
    while (i < count)
    {
        Request complete;
        bool haveFrame = false;
        {
            std::lock_guard<std::mutex> l (lock);
            // feed stops the run as soon as a frame completes, leaving i at the first byte after
            // it for the next pass.
            while (i < count && ! haveFrame)
                haveFrame = feed (bytes[i++], complete);
        }
        if (haveFrame)
        {
            arrived.notify_all();
            handleRequest (complete);
        }
    }
}

// Until two matching signature bytes are seen, bytes are noise: recorded in receivedBytes but not
// framed. After that, the length alone decides where the frame ends, so signature values inside a
// payload do not restart it.
bool SimulatedInstrument::feed (uint8_t b, Request& complete)
{
    receivedBytes.push_back (b);

    if (frame.empty())
    {
        if (b == 0x2D || b == 0x82)
            frame.push_back (b);
        return false;
    }
    if (frame.size() == 1)
    {
        if ((frame[0] == 0x2D && b == 0x3E) || (frame[0] == 0x82 && b == 0x01))
            frame.push_back (b);
        else
            frame.clear();
        return false;
    }

    frame.push_back (b);
    if (frame.size() == 5)
    {
        // The 7 extra bytes are the 5-byte header and the CRC, so a length of 3 means 10 bytes in
        // total.
        expectedLength = (size_t) ((frame[3] << 8) | frame[4]) + 7;
        // A frame with no payload has no message type; it is abandoned at its header, and its CRC
        // bytes are then read as noise.
        if (expectedLength == 7)
        {
            frame.clear();
            return false;
        }
    }
    // The test against 5 is needed because expectedLength still holds the previous frame's value
    // until the length bytes are in.
    if (frame.size() < 5 || frame.size() < expectedLength)
        return false;

    bool haveFrame = false;
    const uint16_t crc = Crc16Step::compute (frame.data(), frame.size() - 2);
    if (crc == (uint16_t) ((frame[frame.size() - 2] << 8) | frame.back()))
    {
        complete.sequence = frame[2];
        complete.version = frame[0] == 0x82 ? CommsSignatureVersion2 : CommsSignatureVersion1;
        complete.payload.assign (frame.begin() + 5, frame.end() - 2);
        complete.frame = frame;
        complete.receivedAtMs = juce::Time::getMillisecondCounterHiRes();
        // Only neighbours are compared, as in getDistinctRequests: frames A, A, B, A count as
        // three.
        if (requests.empty() || requests.back().frame != complete.frame)
            ++distinctRequests;
        requests.push_back (complete);
        haveFrame = true;
    }
    // A frame with a wrong CRC is dropped without an answer or a request entry, so the sender sees
    // only silence.
    frame.clear();
    return haveFrame;
}

std::vector<SimulatedInstrument::Request> SimulatedInstrument::getRequests() const
{
    std::lock_guard<std::mutex> l (lock);
    return requests;
}

std::vector<SimulatedInstrument::Request> SimulatedInstrument::getDistinctRequests() const
{
    std::vector<Request> result;
    for (auto& r : getRequests())
        if (result.empty() || result.back().frame != r.frame)
            result.push_back (r);
    return result;
}

size_t SimulatedInstrument::getDistinctRequestCount() const
{
    std::lock_guard<std::mutex> l (lock);
    return distinctRequests;
}

size_t SimulatedInstrument::getRequestCount() const
{
    std::lock_guard<std::mutex> l (lock);
    return requests.size();
}

std::vector<uint8_t> SimulatedInstrument::getReceivedBytes() const
{
    std::lock_guard<std::mutex> l (lock);
    return receivedBytes;
}

// Requests already recorded count, so this may return at once; false means the time ran out.
// Recording precedes handling, so true does not mean the last request has been answered.
bool SimulatedInstrument::waitForRequests (size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> l (lock);
    return arrived.wait_for (l, std::chrono::milliseconds (timeoutMs), [&] { return requests.size() >= count; });
}

// Clears only what observers read. A half-received frame, the answer kept for resends and the
// scripted behaviour survive.
void SimulatedInstrument::clearRecord()
{
    std::lock_guard<std::mutex> l (lock);
    requests.clear();
    distinctRequests = 0;
    receivedBytes.clear();
}
