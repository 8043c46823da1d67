#pragma once

#include "device/link/Comm.h"
#include "device/protocol/AudioEngineFieldRouting.h"
#include "device/protocol/LumoCommandSet.h"
#include "device/protocol/LumoPatchParameterSets.h"
#include "device/protocol/LumoReplyDecoder.h"
#include "device/protocol/audioEngineSetCommandData.h"
#include "device/state/LumoDeviceProperties.h"
#include "foundation/MessageThreadPoster.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/** The command layer of the instrument. It turns writes to the instrument's
    state tree into named commands on the link's send queue (one bound
    callable per commanded property of its own state record), decodes GET
    replies back into the tree, keeps two poll lists, runs the requests of a
    new connection and sends every patch edit back through five per-part
    write-back queues.

    The decoder runs on "commsEventThread"; its tree writes reach the tree on
    the message thread through the layer's poster, in the order they were
    decoded. Values read from the instrument are written with notify-self off,
    so this layer does not send back what it has just read. */
class LumoComm : public Comm
{
public:
    using ModeId = LumoMode::ModeId;

    /** One read field of a patch block and the setter that stores its byte
        into this layer's patch records (call on the message thread). */
    struct AudioEngineParameter
    {
        eAudioEngineField field;
        std::function<void (juce::uint8)> setter;
    };
    using ParameterSet = std::vector<AudioEngineParameter>;

    /** Milliseconds since start, as juce::Time::getMillisecondCounter gives them. */
    using MillisecondClock = std::function<juce::uint32()>;

    /** Parts with a write-back queue: Drums, Bass, Chords, Lead and Mixer. */
    static constexpr int numWriteBackQueues = 5;

    /** The debounce of a value just set: replies that differ are dropped for this long after the SET. */
    static constexpr juce::uint32 justSetHoldMs = 2000;

    /** Song and preset names travel in fields of this many bytes. */
    static constexpr int nameFieldBytes = 63;

    /** How long a synth reload may keep reporting busy. */
    static constexpr int reloadTimeoutMs = 1000;

    LumoComm();
    ~LumoComm() override;

    void parseCommandGetDerived (GetCommand reply, juce::uint8 sequence, CompletionCallable done) override;
    void parseCommandSetDerived (SetCommand reply, juce::uint8 sequence, CompletionCallable done) override;
    void derivedInit (juce::ValueTree persistentDeviceTree, juce::ValueTree runtimeDeviceTree) override;
    void linkLost() override;

    //==========================================================================
    // Sound-engine field writes

    /** Files one field write on the queue of the field's part and schedules
        the part's send when needed; a field routed to no part is dropped. */
    void queueAudioEngineSetCommand (juce::uint16 field, juce::uint8 value);

    /** Files the update-synth-patch record for a part (0..4) on its queue;
        any other part is ignored. */
    void queueAudioEngineUpdateSynthPatchCommand (int part);

    /** Drains the part's queue into one SET, as many records as the payload
        size allows, and queues the rest at the front. Runs inside a send
        action, on the link thread that performs it. */
    void dequeueAudioEngineSetCommands (int part);

    /** The five read sets (Drums, Bass, Chords, Lead, Mixer), each bound to
        this layer's own patch records; built on first use. */
    const std::vector<ParameterSet>& getParameterSets();

    /** Records still waiting in a part's queue, and whether its send is scheduled. */
    int getWriteBackQueueSize (int part);
    bool isWriteBackScheduled (int part);

    //==========================================================================
    // Queueing helpers shared by the command handlers

    /** A SET that the poll entry of the same group and parameter debounces:
        stores the expected value, then queues the SET with IsManuallyQueued
        no, which marks the entry pending. */
    void queueDebouncedSetCommand (const char* name, juce::uint8 group, juce::uint16 parameter,
                                   std::vector<juce::uint8> data, const juce::var& expectedValue,
                                   std::function<void()> onFailure);

    /** The clock the just-set rule reads; tests inject their own. */
    void setMillisecondClock (MillisecondClock clock);

    /** This layer's state record (bound by derivedInit). Read it on the message thread only. */
    LumoDeviceProperties& getDeviceProperties() { return deviceProperties; }

protected:
    //==========================================================================
    // Poll lists and connection requests

    /** Eight entries into the high list, then two into the low list. */
    void addAllPolling();

    /** The requests made each time the instrument connects, in order. */
    void addAllConnectionEvents();

    /** The command's poll entry in the high list, or null. */
    PollEntry* findHighPriorityPoll (juce::uint8 group, juce::uint16 parameter);

    /** Forgets every value just set: the link went, so no SET of it is on its way. */
    void resetJustSetState();

    //==========================================================================
    // Command handlers (the bindings only call these)

public:
    // Settings.
    void queueActiveMode (ModeId part);
    void queueSetAmpVolume (juce::uint8 volume);
    void queueAutoPowerDown (bool enabled);
    void queueSetDeviceUiLock (bool locked);
    void queueSetMetronomeMode (e_metronome_mode mode);
    void queueMidiModeCommand (LumoDeviceProperties::MidiMode mode);
    void queuePitchBendRange (juce::uint8 range);
    void queueUsbMode (bool mobileMidiMode);
    void queueVibration (bool enabled);
    void queuePresetName (ModeId part, const juce::String& name);
    void queuePresetCrcs (const LumoDeviceProperties::CrcList& crcs);
    void queueQuantize (ModeId part, LumoQuantize::ml_quantizer_mode mode);
    void queueRootNote (juce::int8 rootNote);
    void queueScaleIndex (juce::int8 scale);
    void queueSetSongName (const juce::String& name);
    void queueSpeakerEnable (bool enabled);
    void queueTempo (float tempo);

    // Transport, markers and progress.
    void queueTransport (juce::uint8 operation);
    void queueEraseActiveLoop();
    void queueEraseSong();
    void queueRestartCommand();
    void queueDfuModeCommand();
    void queueLoadPresetCompleteCallback();
    void queueLoadSongCompleteCallback();
    void queuePullPresetCompleteCallback();
    void queuePullSongCompleteCallback();
    void queueProgressMessage (const juce::String& message);

    // Requests (the connection list and the request properties).
    void queueRequestSerialNumber();
    void queueRequestSongName();
    void queueRequestMetronomeMode();
    void queueRequestAutoPowerDown();
    void queueRequestRootNote();
    void queueRequestScaleIndex();
    void queueRequestQuantize (ModeId part);
    void queueRequestModeDelay (ModeId part);
    void queueRequestModeReverb (ModeId part);
    void queueRequestPresetName (ModeId part);
    void queueRequestPresetCrcs();
    void queueRequestTempo();
    void queueRequestAmpVolume();
    void queueRequestBatteryChargePercent();
    void queueRequestLooperCrcs();
    void queueRequestTransportState();
    void restartDeviceDetection();

    // Part tunings.
    void queueModeTuning (ModeId part, const juce::String& tuning);
    void queueRequestTuning (ModeId part);

    /** A tuning text as the SET's note bytes: comma-separated decimal numbers, low 8 bits each. */
    static std::vector<juce::uint8> tuningBytes (const juce::String& tuning);

    /** The tuning a failed read puts in place; empty outside Drums..Lead. */
    static juce::String getDefaultTuning (int part);

    // Synth reload and content versions.
    void queueReloadSynthPart();
    void queueRequestReloadSynthPartState();
    void queueIncrementSeekerVersion();
    void queueIncrementModifierVersion();
    void queueSetSeekerVersion (juce::uint8 version);
    void queueSetModifierVersion (juce::uint8 version);

    // Content pushes and pulls, from the record's callback arguments.
    void handleBezierCurves (ModeId part, const juce::String& base64);
    void handleEventCurveAssignments (ModeId part, const juce::String& base64);
    void handleGestureCurveAssignments (ModeId part, const juce::String& base64);
    void handleSendUserConfig();
    void handleSendLoops (ModeId part);
    void handleSendModifiers (ModeId part, const juce::StringArray& modifiers);
    void handleSendSeekers (ModeId part, const juce::StringArray& seekers);
    void handleRequestPresetData (ModeId part);
    void handleRequestSongData();

    //==========================================================================
    // Content transfers (LumoCommContentWrites.cpp, LumoCommContentReads.cpp)
    // and the patch read and pulls (LumoCommPulls.cpp).

    /** Pushes of a part's content; each queues one blob transfer at the back. */
    void queueSeekerData (ModeId part, std::vector<juce::String> seekers);
    void queueModifierData (ModeId part, std::vector<juce::String> modifiers);
    /** Transport 6, then the loop's metadata. */
    void queueLoopMetaData (ModeId part);
    /** Transport 6, then the loop's event data when it has any. */
    void queueLoopData (ModeId part);
    /** The records' bytes are copied while the call runs. */
    void queueGestureCurveAssignments (ModeId part, const juce::uint8* record);
    void queueEventCurveAssignments (ModeId part, const juce::uint8* record);
    void queueBezierCurves (ModeId part, const juce::uint8* record);
    void queueUserConfig (const juce::uint8* block);

    /** Reads of a part's content; each queues one blob transfer at the back
        and writes what arrives (or its defaults after a failed first request). */
    void queueRequestModifierData (ModeId part);
    void queueRequestSeekerData (ModeId part);
    void queueRequestLooperMetadata (ModeId part);
    void queueRequestLooperEventData (ModeId part);
    void queueRequestBezierCurves (ModeId part);
    void queueRequestEventCurveAssignments (ModeId part);
    void queueRequestGestureCurveAssignments (ModeId part);
    /** A curve read of the blob type; onSuccess gets the Base64 text and,
        like onFailure, runs on the message thread. */
    void queueRequestCurves (ModeId part, e_blob_rx_type_t type, std::function<void (const juce::String&)> onSuccess,
                             std::function<void()> onFailure);

    /** The five sound patches in one bulk read, decoded into this layer's
        own records on the message thread; nothing is sent back. */
    void queueRequestPatchData();

    /** A part's whole preset, piece by piece, at the back of the send queue. */
    void queueRequestPresetPieces (ModeId part);

protected:
    //==========================================================================
    /** Binds the 61 command callables into the state record, in table order. */
    void bindCommands();

    /** Binds the update-synth-patch callable and the write callable of every
        mapped patch field, registering each patch record after its last one. */
    void initSynthPatchCallbacks();

    /** Applies a decoded reply: flag, response mark, tree write, completion. */
    void applyReply (const LumoReplyDecoder::Result& reply, juce::uint8 sequence, const CompletionCallable& done);

    //==========================================================================
    // Ways of queueing shared by the handlers

    /** A failure handler reporting its text as a critical communication error. */
    std::function<void()> reportingFailure (const char* text);

    /** A failure handler that reports its text (none when null) and then
        posts a restoring write into the tree. */
    std::function<void()> reportingFailureAndRestoring (const char* text,
                                                        std::function<void (LumoDeviceProperties&)> restore);

    /** A SET at the back, only while connected, reporting its failure text. */
    void queueSetting (const char* name, juce::uint8 group, juce::uint16 parameter, std::vector<juce::uint8> data,
                       const char* failureText);

    /** A SET as an own send action, queued in any link state. */
    void queueOwnSend (const char* name, std::vector<juce::uint8> body, ResponseToMsgExpected response,
                       OnlySendIfConnected onlyIfConnected, std::function<void()> onFailure);

    /** A GET without data at the back, only while connected. */
    void queueRequest (const char* name, juce::uint8 group, juce::uint16 parameter,
                       std::function<void()> onFailure = nullptr);

    /** A GET as an own send action, queued in any link state. */
    void queueOwnRequest (const char* name, juce::uint8 group, juce::uint16 parameter, std::function<void()> onFailure);

    /** A send action that sends nothing: when the send thread reaches it, it
        posts its write behind every write posted before, optionally turns
        polling back on, and frees the send slot. */
    void queueMarker (const char* name, std::function<void (LumoDeviceProperties&)> write, bool enablesPolling);

    /** An own send action of the system group with what to do just before it
        is sent (the answer may be handled on the event thread before the send
        call returns), on success and on failure. */
    void queueSystemStep (const char* name, juce::uint8 messageType, std::vector<juce::uint8> body,
                          QueuePlacement placement, std::function<void()> beforeSending,
                          std::function<void()> onSuccess, std::function<void()> onFailure);

    /** Reads a version counter, then writes it back one higher at the front. */
    void queueIncrementVersion (const char* getName, juce::uint16 parameter, std::atomic<juce::uint8>& version,
                                void (LumoComm::*queueSet) (juce::uint8), const char* failureText);

    /** Posts one write to the tree; it runs on the message thread, in order. */
    void postWrite (std::function<void (LumoDeviceProperties&)> write);

    /** The in-flight flag a decoded reply clears, or null. */
    std::atomic<bool>* flagFor (LumoReplyDecoder::InFlight flag);

    /** The just-set rule for the active part, the tempo and the parts'
        volumes, asked when a polled value's write runs on the message
        thread: true when the value may be written (clears the entry when it
        does). A value filed since holds until the instrument agrees or the
        hold after that value's own send has passed. */
    bool passesJustSetRule (juce::uint8 group, juce::uint16 parameter, const juce::var& decoded);

    //==========================================================================
    // Members, after the connection base's.

    /** This layer's own view of the instrument's state: all bindings are made
        on it and all decoded values are written through it. */
    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };

    /** From the reply to kGroupSystem parameter 11. */
    std::atomic<bool> reloadState { false };

    // In-flight flags of the polled and requested values.
    std::atomic<bool> activeModeInFlight { false };
    std::atomic<bool> ampVolumeInFlight { false };
    std::atomic<bool> anyEventsInLooperInFlight { false };
    std::atomic<bool> batteryChargePercentInFlight { false };
    std::atomic<bool> looperCrcsInFlight { false };
    std::atomic<bool> tempoInFlight { false };
    std::atomic<bool> transportStateInFlight { false };
    std::atomic<bool> bassVolumeInFlight { false };
    std::atomic<bool> chordsVolumeInFlight { false };
    std::atomic<bool> drumsVolumeInFlight { false };
    std::atomic<bool> leadVolumeInFlight { false };

    // Bytes of the link's bulk and version exchanges that the decoder stores.
    std::atomic<bool> bulkDataFlag { false };
    std::atomic<juce::uint8> seekerVersion { 0 };
    std::atomic<juce::uint8> modifierVersion { 0 };

    /** Guards the just-set state (pending, time stamp, expected value) of the poll entries. */
    std::mutex justSetLock;
    MillisecondClock millisecondClock;

    /** The five write-back queues and the lock held while one is picked.
        Shared with the send actions, which may be dropped after this layer. */
    struct WriteBackQueues
    {
        std::array<audioEngineSetCommandData, numWriteBackQueues> queues;
        RecursivePriorityMutex selectionLock;

        audioEngineSetCommandData& select (int part);
    };
    std::shared_ptr<WriteBackQueues> writeBack = std::make_shared<WriteBackQueues>();

    std::once_flag parameterSetsBuilt;
    std::vector<ParameterSet> parameterSets;

    /** The read sets of the patch read, bound to this layer's own records. */
    LumoPatchParameterSets patchReadSets { LumoPatchFieldMap::Records::of (deviceProperties) };

    /** A content transfer at the back of the send queue. */
    void queueContentTransfer (const BulkTransferOperation& transfer, std::function<void()> onFailure,
                               const juce::String& name);
    void queueRequestRecordList (ModeId part, bool modifiers);
    std::atomic<bool>* modeVolumeInFlight (ModeId part);

    /** Declared last: decoded writes still queued when the layer goes are dropped. */
    MessageThreadPoster treeWriter;

private:
    /** Files a record on a part's queue and schedules the part's send when needed. */
    void fileWriteBackRecord (int part, const audioEngineSetCommandData::Record& record, const char* actionName);

    /** The send action of a part's queue. */
    SendEvent::Action makeWriteBackAction (int part, const char* failureText);

    /** Schedules the send of every queue that holds records and none is
        scheduled for: the records filed while the link was down go out as
        it connects, not with the next edit. */
    void scheduleWaitingWriteBacks();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoComm)
};
