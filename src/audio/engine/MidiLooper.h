#pragma once

// The instrument's MIDI looper, carried so that recorded loops can be replayed
// on the computer. It is a set of plain functions over fixed global state: five
// looper slots with a 4096-byte event memory each, input rings, the controller
// thinner, the overdub state and the global loop state. Nothing allocates.
// The types of that state, one a file, are in audio/engine/looper/.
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

#include "audio/engine/looper/MidiLooperLimits.h"
#include "audio/engine/looper/ml_evt_type.h"
#include "audio/engine/looper/ml_input_note_t.h"
#include "audio/engine/looper/ml_input_ring_t.h"
#include "audio/engine/looper/ml_input_state_t.h"
#include "audio/engine/looper/ml_loop_state_t.h"
#include "audio/engine/looper/ml_looper_config_t.h"
#include "audio/engine/looper/ml_looper_t.h"
#include "audio/engine/looper/ml_od_chanmap_t.h"
#include "audio/engine/looper/ml_od_global_cc_t.h"
#include "audio/engine/looper/ml_od_kind.h"
#include "audio/engine/looper/ml_od_note_t.h"
#include "audio/engine/looper/ml_od_state_t.h"
#include "audio/engine/looper/ml_playing_note_t.h"
#include "audio/engine/looper/ml_quant_entry_t.h"
#include "audio/engine/looper/ml_quant_queue_t.h"
#include "audio/engine/looper/ml_quantiser_t.h"
#include "audio/engine/looper/ml_start_buf_t.h"
#include "audio/engine/looper/ml_thickener_block_index.h"
#include "audio/engine/looper/ml_thickener_block_t.h"
#include "audio/engine/looper/ml_thickener_entry_t.h"
#include "audio/engine/looper/ml_thinner_t.h"
#include "audio/engine/looper/ml_thnr_cc_entry_t.h"
#include "audio/engine/looper/ml_thnr_cc_group_t.h"
#include "audio/engine/looper/ml_thnr_group_index.h"
#include "audio/engine/looper/ml_thnr_pb_entry_t.h"
#include "audio/engine/looper/ml_thnr_pb_group_t.h"

#include <cstdint>

/** Record sizes by type nibble; 0 marks a type that is never written. */
extern const uint8_t ml_evtSizes[16];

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

inline uint16_t ml_evtDelta (const uint8_t* rec)
{
    return (uint16_t) (rec[1] | (rec[2] << 8));
}
inline uint8_t ml_evtType (const uint8_t* rec)
{
    return rec[0] & 0x0F;
}
inline uint8_t ml_evtChannel (const uint8_t* rec)
{
    return rec[0] >> 4;
}
inline uint16_t ml_noteDuration (const uint8_t* rec)
{
    return (uint16_t) (rec[6] | (rec[7] << 8));
}
inline uint16_t ml_pbendValue (const uint8_t* rec)
{
    return (uint16_t) (rec[4] | (rec[5] << 8));
}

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
bool ml_findNextEvt (uint8_t slot, uint8_t firstByte, uint32_t startTime, uint32_t limit, uint32_t& foundTime,
                     const uint8_t*& foundRecord);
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
