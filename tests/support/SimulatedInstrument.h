#pragma once

#include "device/link/CommsSignatureVersion.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

/** The instrument's side of the wire protocol, for tests and benchmarks.
    Transport-free: a carrier (pseudo-terminal, loopback MIDI) feeds it the
    bytes of received frames and gives it a sink for the frames it answers
    with. Frames of either signature version are read, and each answer uses
    the version of the frame it answers.

    Received messages are dispatched through a handler table keyed by message
    type, group and parameter (group or parameter -1 matches any); the
    defaults acknowledge every SET, answer GETs from a value table (the
    system information and serial number included) and answer anything else
    with an error acknowledgement. Tests replace handlers or script the next
    answers to make the instrument fail in the ways they need. */
class SimulatedInstrument
{
public:
    static constexpr uint8_t typeAck = 1;
    static constexpr uint8_t typeGet = 2;
    static constexpr uint8_t typeSet = 3;

    static constexpr uint16_t errorNone = 0;
    static constexpr uint16_t errorInvalidParameterId = 2;
    static constexpr uint16_t errorInvalidCommand = 8;

    /** One frame received from the application. */
    struct Request
    {
        uint8_t sequence = 0;
        CommsSignatureVersion version = CommsSignatureVersion1;
        std::vector<uint8_t> payload; // message type first
        std::vector<uint8_t> frame;   // the whole frame as it arrived
        double receivedAtMs = 0;      // juce::Time::getMillisecondCounterHiRes() on arrival

        uint8_t type() const { return payload.empty() ? 0 : payload[0]; }
        int group() const { return payload.size() > 1 ? payload[1] : -1; }
        int parameter() const { return payload.size() > 3 ? (payload[2] << 8) | payload[3] : -1; }
        /** Bytes after type, group and parameter. */
        std::vector<uint8_t> data() const;
    };

    /** Answers one request; runs on the carrier's thread with no lock held. */
    using Handler = std::function<void (SimulatedInstrument&, const Request&)>;

    SimulatedInstrument();
    virtual ~SimulatedInstrument() = default;

    // Carrier side --------------------------------------------------------
    /** Where answer frames go (raw frame bytes). */
    void setOutput (std::function<void (const std::vector<uint8_t>&)> sink);

    /** Bytes received from the application; frames may be split anyhow. */
    void receive (const uint8_t* bytes, size_t count);

    /** Drops a frame in progress (a carrier that delivers whole frames calls
        this before each one). */
    void resetReceiver();

    // Behaviour -----------------------------------------------------------
    void setHandler (uint8_t type, int group, int parameter, Handler handler);
    void removeHandler (uint8_t type, int group, int parameter);

    /** The value a GET of (group, parameter) answers with. */
    void setGetValue (uint8_t group, uint16_t parameter, std::vector<uint8_t> value);

    /** System information: firmware version and largest frame payload. */
    void setSystemInfo (uint8_t major, uint8_t minor, uint8_t patch, uint16_t maxPayload);

    /** The serial-number text (sent with a terminating zero byte). */
    void setSerialNumber (const juce::String& serial);

    /** While set, received frames are recorded but never answered. */
    void setSilent (bool silent);

    /** The next count requests of this key are acknowledged with this error
        code instead of being handled. */
    void scriptAckError (uint8_t type, int group, int parameter, uint16_t errorCode, int count = 1);

    /** Requests of this key (type, group, parameter) are handled only after
        the delay, as an instrument busy with its flash answers; the frames
        after them wait as long. */
    void setAnswerDelay (uint8_t type, int group, int parameter, int delayMs);

    /** Drops every scripted error not yet given. */
    void clearScriptedErrors();

    /** The next count requests (of any kind) are recorded but not answered. */
    void ignoreNext (int count);

    /** When set, a frame received again right after it was answered (the
        transport's resend of a packet whose acknowledgement came late) gets
        the same answer again instead of being handled twice, as the
        instrument treats a resend. Off unless a test asks for it. */
    void setRepeatAnswersToResends (bool shouldRepeat);

    // Answers --------------------------------------------------------------
    void sendAck (const Request& request, uint16_t errorCode);
    void sendGetReply (const Request& request, uint8_t group, uint16_t parameter, const std::vector<uint8_t>& value);
    void sendFrame (uint8_t sequence, CommsSignatureVersion version, const std::vector<uint8_t>& payload);
    void sendBytes (const std::vector<uint8_t>& bytes);

    /** A whole frame as the instrument writes it. */
    static std::vector<uint8_t> makeFrame (uint8_t sequence, CommsSignatureVersion version,
                                           const std::vector<uint8_t>& payload);

    // Observation ----------------------------------------------------------
    std::vector<Request> getRequests() const;
    /** The requests without the transport's resends (a frame received again
        right after itself): a slow machine can delay an answer past the resend time. */
    std::vector<Request> getDistinctRequests() const;
    /** getDistinctRequests().size() without copying the record: an observer
        that counts while the link runs holds up the instrument's answers no
        longer than a lock takes. */
    size_t getDistinctRequestCount() const;
    size_t getRequestCount() const;
    /** Every byte received, frames and noise alike. */
    std::vector<uint8_t> getReceivedBytes() const;
    /** Waits (bounded) until at least count requests arrived. */
    bool waitForRequests (size_t count, int timeoutMs) const;
    void clearRecord();

protected:
    /** Called for each complete frame with a matching CRC. */
    virtual void handleRequest (const Request& request);

private:
    using Key = std::tuple<int, int, int>;

    struct ScriptedError
    {
        Key key;
        uint16_t errorCode;
        int remaining;
    };

    /** Takes one byte with lock held; true when it completed a frame, which is then in complete. */
    bool feed (uint8_t b, Request& complete);
    void dispatch (const Request& request);
    Handler findHandler (const Request& request) const;
    void answerGetFromTable (const Request& request);

    mutable std::mutex lock;
    mutable std::condition_variable arrived;
    std::function<void (const std::vector<uint8_t>&)> output;
    std::map<Key, Handler> handlers;
    std::map<std::pair<int, int>, std::vector<uint8_t>> getValues;
    std::vector<ScriptedError> scriptedErrors;
    std::map<Key, int> answerDelays;
    bool silent = false;
    int ignoreCount = 0;

    std::atomic<bool> repeatAnswersToResends { false };
    std::vector<uint8_t> lastAnsweredFrame;
    std::vector<std::vector<uint8_t>> lastAnswers;
    std::thread::id capturingThread;

    std::vector<Request> requests;
    size_t distinctRequests = 0;
    std::vector<uint8_t> receivedBytes;

    // Receiver of the byte stream.
    std::vector<uint8_t> frame;
    size_t expectedLength = 0;
};
