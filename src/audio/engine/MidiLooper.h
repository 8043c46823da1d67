#pragma once

// The instrument's MIDI looper, carried so that recorded loops can be replayed
// on the computer. It is a set of plain functions over fixed global state: five
// looper slots with a 4096-byte event memory each, input rings, the controller
// thinner, the overdub state and the global loop state. Nothing allocates.
// The library is single-threaded and not re-entrant: one caller at a time.
//
// Time is counted in ticks, 480 per beat and 1920 per bar; channels are 0..15.
//
// Event memory: records back to back from byte 0 up to writeIndex. Every record
// starts with byte 0 = type (low nibble) | channel << 4, bytes 1-2 = ticks since
// the previous record (little-endian). Sizes by type: note 8 (note, velocity,
// release velocity, uint16 duration), channel pressure 4 (value), pitch bend 6
// (reserved 0, uint16 14-bit value), controllers A/B/C 4 (value), time step 3.
// These bytes are exactly a part's loop "eventData" once Base64-decoded.

#include <cstdint>

constexpr int ML_NUM_LOOPERS = 5;
constexpr uint32_t ML_MEMORY_SIZE = 4096;
constexpr int ML_NUM_INPUTS = 4;
constexpr int ML_INPUT_RING_SIZE = 64;
constexpr int ML_NUM_NOTE_TRACKERS = 4;
constexpr int ML_NUM_QUANT_QUEUES = 5;
constexpr int ML_QUANT_QUEUE_SIZE = 12;
constexpr int ML_START_BUF_MSGS = 4;
constexpr int ML_THNR_CHANNELS = 4;
constexpr int ML_THICKENER_BLOCKS = 5;
constexpr int ML_OD_MAX_MSGS = 16;
constexpr uint32_t ML_TICKS_PER_BEAT = 480;
constexpr uint32_t ML_TICKS_PER_BAR = 1920;
constexpr uint16_t ML_THNR_MAX_INTERVAL = 5000;
constexpr uint8_t ML_FREE = 0xFF;

/** A playback call never writes more messages than its 8-bit count can say. */
constexpr int ML_MAX_PLAYBACK_MSGS = 255;

enum ml_evt_type : uint8_t
{
    ML_EVT_NOTE = 0,
    ML_EVT_CHAN_PRESSURE = 4,
    ML_EVT_PITCH_BEND = 5,
    ML_EVT_CC_A = 6,
    ML_EVT_CC_B = 7,
    ML_EVT_CC_C = 8,
    ML_EVT_TIME_STEP = 15
};

/** Record sizes by type nibble; 0 marks a type that is never written. */
extern const uint8_t ml_evtSizes[16];

struct ml_playing_note_t
{
    uint32_t recordOffset;
    uint32_t startTime;
    uint16_t duration;
    uint8_t velocityOff;
    uint8_t active;
};

struct ml_thickener_entry_t
{
    uint32_t startTime;
    uint16_t rampTicks;
    uint16_t targetValue; // 8-bit for controllers and pressure, 14-bit for pitch bend
    float value;
};

struct ml_thickener_block_t
{
    uint8_t channel[ML_THNR_CHANNELS];
    ml_thickener_entry_t entries[ML_THNR_CHANNELS];
};

/** Thickener blocks of a slot, in this order. */
enum ml_thickener_block_index : int
{
    ML_THK_CC_A = 0,
    ML_THK_CC_B = 1,
    ML_THK_CC_C = 2,
    ML_THK_PRESSURE = 3,
    ML_THK_PBEND = 4
};

struct ml_quant_entry_t
{
    uint32_t tick;
    const uint8_t* record;
    uint8_t cancelled;
};

struct ml_quant_queue_t
{
    ml_quant_entry_t entries[ML_QUANT_QUEUE_SIZE];
    uint8_t head;
    uint8_t tail;
    uint8_t full;
    uint32_t tickOffset;
    uint8_t channel;
};

struct ml_quantiser_t
{
    ml_quant_queue_t queues[ML_NUM_QUANT_QUEUES];
    uint32_t quantReadTime;
    uint8_t lookaheadWrapped;
};

struct ml_looper_config_t
{
    uint16_t loopBarEndTolerance;
    uint16_t beatLengthTicks;
    uint8_t notesPerBar;
    uint32_t quantMode;
    uint16_t quantStartSnapTicks;
    uint16_t quantBarEndSnapTicks;
    uint8_t allowRecordingSilenceStart;
    uint8_t allowRecordingSilenceEnd;
    uint32_t thinnerMode;
    float cc_error_limit;
    float pbend_error_limit;
    uint8_t ccA;
    uint8_t ccB;
    uint8_t ccC;
    uint32_t thickenerMode;
    uint16_t thickenerEmitPrd;
    uint16_t thickenerMaxDt;
    uint16_t noteStartWindow;
};

struct ml_looper_t
{
    ml_looper_config_t config;

    uint8_t* memory;
    uint32_t memorySize;
    uint32_t readIndex;
    uint32_t writeIndex;
    uint32_t readTime;
    uint32_t lastPlayTime;
    ml_playing_note_t playingNotes[ML_NUM_NOTE_TRACKERS];
    uint32_t recordStartTime;
    uint32_t recordStopTime;
    uint32_t lastEventTime;
    uint16_t nBars;
    uint8_t isRecording;
    uint8_t isPlaying;
    uint8_t isOverdubbing;
    uint8_t stopRequested;
    uint32_t inputId;
    ml_thickener_block_t thickenerBlocks[ML_THICKENER_BLOCKS];
    uint16_t thickenerEmitPrd;
    uint16_t thickenerMaxDt;
    uint32_t thickenerMode;
    ml_quantiser_t quantiser;
};

struct ml_input_ring_t
{
    uint8_t msgs[ML_INPUT_RING_SIZE][3];
    uint8_t writePos;
    uint8_t readPos;
    uint8_t full;
};

struct ml_input_note_t
{
    uint8_t note;
    uint8_t channel;
    uint32_t startTime;
    uint32_t recordOffset;
    uint8_t inSourceLooper;
};

struct ml_input_state_t
{
    ml_input_note_t notes[ML_NUM_NOTE_TRACKERS];
    uint32_t lastRecordTime;
};

struct ml_loop_state_t
{
    uint8_t loopMultiplier;
    uint8_t globalLoopSet;
    uint16_t globalLoopBars;
    uint8_t overdubSourceSlot;
    uint8_t overdubTargetSlot;
};

struct ml_thnr_cc_entry_t
{
    uint16_t elapsed;
    uint8_t lastKept;
    uint8_t current;
    float area;
};

struct ml_thnr_cc_group_t
{
    uint8_t channel[ML_THNR_CHANNELS];
    ml_thnr_cc_entry_t entries[ML_THNR_CHANNELS];
    float errorLimit;
    uint16_t maxInterval;
    uint8_t recordType;
};

struct ml_thnr_pb_entry_t
{
    uint16_t elapsed;
    int16_t lastKept;
    int16_t current;
    float area;
};

struct ml_thnr_pb_group_t
{
    uint8_t channel[ML_THNR_CHANNELS];
    ml_thnr_pb_entry_t entries[ML_THNR_CHANNELS];
    float errorLimit;
    uint16_t maxInterval;
    uint8_t recordType;
};

/** Controller groups of the thinner, in this order. */
enum ml_thnr_group_index : int
{
    ML_THNR_PRESSURE = 0,
    ML_THNR_CC_A = 1,
    ML_THNR_CC_B = 2,
    ML_THNR_CC_C = 3,
    ML_THNR_NUM_CC_GROUPS = 4
};

struct ml_thinner_t
{
    ml_thnr_cc_group_t cc[ML_THNR_NUM_CC_GROUPS];
    ml_thnr_pb_group_t pbend;
    uint32_t mode;
    uint32_t lastProcessTime;
};

enum ml_od_kind : uint32_t
{
    ML_OD_FREE = 0,
    ML_OD_LOOPED = 1,
    ML_OD_USER = 2
};

struct ml_od_note_t
{
    uint8_t note;
    uint8_t channel;
    uint32_t startTime;
    uint32_t kind;
};

struct ml_od_chanmap_t
{
    uint32_t kind;
    uint8_t refCount;
    uint8_t sourceChannel;
    uint8_t mappedChannel;
};

struct ml_od_global_cc_t
{
    uint8_t key; // controller number, 128 pitch bend, 129 channel pressure; 0xFF free
    uint8_t active;
    uint8_t value;
};

struct ml_od_state_t
{
    ml_od_note_t notes[ML_NUM_NOTE_TRACKERS];
    ml_od_chanmap_t maps[ML_NUM_NOTE_TRACKERS];
    uint8_t mappedChannelInUse[16];
    ml_od_global_cc_t globalCcs[5];
    // A translation made at tick 0 waits here for the next call with a tick.
    uint8_t heldMsgs[ML_OD_MAX_MSGS * 3];
    uint8_t heldCount;
};

struct ml_start_buf_t
{
    uint8_t msgs[ML_START_BUF_MSGS * 3];
    uint8_t count; // bytes, a multiple of 3
};

extern ml_looper_t loopers[ML_NUM_LOOPERS];
extern uint8_t ml0_memory[ML_MEMORY_SIZE];
extern uint8_t ml1_memory[ML_MEMORY_SIZE];
extern uint8_t ml2_memory[ML_MEMORY_SIZE];
extern uint8_t ml3_memory[ML_MEMORY_SIZE];
extern uint8_t ml4_memory[ML_MEMORY_SIZE];
extern ml_input_ring_t usrInputBuf[ML_NUM_INPUTS];
extern ml_input_state_t lprInState[ML_NUM_LOOPERS];
extern ml_loop_state_t lState;
extern ml_thinner_t gThinner;
extern ml_od_state_t odState;
extern ml_start_buf_t playbackStartBuf[ML_NUM_LOOPERS];
extern const int16_t grooveTicks_quant16[16];

// --- shared helpers ---------------------------------------------------------

/** The slot's loop length: beatLengthTicks x notesPerBar x nBars. */
uint32_t ml_loopLengthTicks (uint8_t slot);

/** The global loop length: loopMultiplier x globalLoopBars x 480 x 4 (0 unless set). */
uint32_t ml_globalLoopLengthTicks();

/** Size of the record at pos, or 0 when the walk must end there: a type with
    no size, or a record that does not lie wholly below writeIndex. */
uint32_t ml_recordSizeAt (const ml_looper_t& lpr, uint32_t pos);

/** Where the quantiser puts a note due at d: one tick before its grid point
    (with the groove offset in mode 2), 0 for the point 0. */
uint32_t ml_quantNoteTime (const ml_looper_t& lpr, uint32_t d);

inline uint16_t ml_evtDelta (const uint8_t* rec) { return (uint16_t) (rec[1] | (rec[2] << 8)); }
inline uint8_t ml_evtType (const uint8_t* rec) { return rec[0] & 0x0F; }
inline uint8_t ml_evtChannel (const uint8_t* rec) { return rec[0] >> 4; }
inline uint16_t ml_noteDuration (const uint8_t* rec) { return (uint16_t) (rec[6] | (rec[7] << 8)); }
inline uint16_t ml_pbendValue (const uint8_t* rec) { return (uint16_t) (rec[4] | (rec[5] << 8)); }

// --- memory and recording ---------------------------------------------------

void ml_api_processUsrInput (uint32_t tick, uint8_t inputId);
void ml_add_msg (uint8_t slot, uint32_t tick, const uint8_t* msg, bool forcePoint);
bool ml_add_noteOff (uint8_t slot, uint32_t rel, const uint8_t* msg);
void ml_api_dumpLprMem (uint8_t slot);

// --- playback and quantisation ------------------------------------------------

/** Plays the slot at one position. out holds maxMessages three-byte messages;
    what falls due beyond that (or beyond 255) is left for the next call. */
uint8_t ml_handle_playback (uint8_t slot, uint32_t tick, uint8_t* out, int maxMessages, bool swap);
void ml_fastForwardPlaybackToAbsoluteTick (uint8_t slot, uint32_t tick);
uint8_t ml_startNextEvent (const uint8_t* record, ml_playing_note_t* trackers, const uint8_t* memory,
                           uint32_t& readIndex, uint32_t time, uint8_t* out);
bool ml_okToOutputCcOnChannel (uint8_t slot, uint8_t channel, uint32_t readIndex);
bool ml_findNextEvt (uint8_t slot, uint8_t firstByte, uint32_t startTime, uint32_t limit,
                     uint32_t& foundTime, const uint8_t*& foundRecord);
uint8_t ml_handle_cc_evt (uint8_t slot, uint32_t time, const uint8_t* record, uint8_t* out, uint32_t& readIndex);
uint8_t ml_handle_pitch_bend_evt (uint8_t slot, uint32_t time, const uint8_t* record, uint8_t* out,
                                  uint32_t& readIndex);
bool ml_quant_addEvtToBuf (ml_quantiser_t& quantiser, uint32_t tick, const uint8_t* record, bool relative,
                           uint8_t slot);
void ml_quant_initSingleQueue (ml_quantiser_t& quantiser, bool flushOnly);

// --- thinner, thickener and overdub -------------------------------------------

void ml_thinner_process (uint8_t slot, uint32_t time);
void ml_thnr_processSingleThinner (uint8_t slot, int group, int position, uint32_t time, bool force);
void ml_thnr_processSinglePbendThinner (uint8_t slot, int position, uint32_t time, bool force);
void ml_thnr_clrCcChannel (uint8_t channel);
/** Frees every thinner channel for a new pass; the controller groups take the
    pressure group's error limit, the pitch-bend limit stays. */
void ml_thnr_reset();

uint8_t ml_thickener_get_messages (uint8_t slot, uint32_t position, uint8_t* out, int maxMessages);
uint8_t cc_thickener_get_messages (ml_thickener_block_t& block, uint8_t ccNum, bool pressure, uint16_t emitPeriod,
                                   uint32_t position, uint8_t* out, int maxMessages);
/** Arms the thickener ramp of a controller, pressure or pitch-bend record. */
void ml_thickener_arm (uint8_t slot, const uint8_t* record, uint32_t position);

uint8_t ml_handle_midi_overdub (uint32_t time, uint8_t count, const uint8_t* in, uint8_t* out);
uint8_t ml_odHandleMidiNoteOffOverdub (const uint8_t* msg, uint8_t* out);
void ml_odMarkNoteAsInactive (uint8_t note, uint32_t kind);
ml_od_chanmap_t* ml_odCheckAddSourceRecChannelMapping (uint32_t kind, uint8_t sourceChannel, bool addReference);
uint8_t ml_odHandleUserInputCutoffLooperNote (uint8_t note, uint8_t* out);
uint8_t ml_od_cutOffOldestLoopedNote (uint32_t time, uint8_t* out);
void ml_od_killNoteTrkrInSrcLpr (uint8_t note, uint8_t sourceChannel, uint8_t outputChannel);
void ml_od_swap();
