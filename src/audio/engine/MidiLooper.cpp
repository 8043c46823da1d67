// The looper's global state, its recording path and the memory dump.

#include "audio/engine/MidiLooper.h"

#include <cstdio>
#include <cstring>

// Whole record length in bytes, looked up by the type in the low four bits of a record's first
// byte. Zero marks a type that has no length, where ml_recordSizeAt() and the dump stop. Code that
// writes a record must advance writeIndex by the same length, or every later record is read from
// the wrong place.
const uint8_t ml_evtSizes[16] = { 8, 0, 0, 0, 4, 6, 4, 4, 4, 0, 0, 0, 0, 0, 0, 3 };

ml_looper_t loopers[ML_NUM_LOOPERS];
uint8_t ml0_memory[ML_MEMORY_SIZE];
uint8_t ml1_memory[ML_MEMORY_SIZE];
uint8_t ml2_memory[ML_MEMORY_SIZE];
uint8_t ml3_memory[ML_MEMORY_SIZE];
uint8_t ml4_memory[ML_MEMORY_SIZE];
ml_input_ring_t usrInputBuf[ML_NUM_INPUTS];
ml_input_state_t lprInState[ML_NUM_LOOPERS];
ml_loop_state_t lState;
ml_thinner_t gThinner;
ml_od_state_t odState;
ml_start_buf_t playbackStartBuf[ML_NUM_LOOPERS];
const int16_t grooveTicks_quant16[16] = { 0, 15, 0, 15, 0, 15, 0, 15, 0, 15, 0, 15, 0, 15, 0, 15 };

// The slot's own length, for example 24 ticks x 4 notes x 2 bars = 192. It is 0 while nBars is 0,
// and ml_add_noteOff() then falls back on the global length.
uint32_t ml_loopLengthTicks (uint8_t slot)
{
    const auto& lpr = loopers[slot];
    return (uint32_t) lpr.config.beatLengthTicks * lpr.config.notesPerBar * lpr.nBars;
}

// Counts four beats to the bar, and gives 0 until globalLoopSet is true. ml_add_msg() uses that 0
// to tell that no common loop exists yet.
uint32_t ml_globalLoopLengthTicks()
{
    return (uint32_t) lState.loopMultiplier * lState.globalLoopBars * (lState.globalLoopSet ? ML_TICKS_PER_BEAT : 0u) *
           4u;
}

// Gives the length of the record at pos, or 0 where a walk has to stop.
uint32_t ml_recordSizeAt (const ml_looper_t& lpr, uint32_t pos)
{
    // Loop data come from outside: a type without a size would keep a walk on
    // the same record for ever, and one crossing writeIndex would read bytes
    // that are not part of the loop.
    const uint32_t end = lpr.writeIndex < lpr.memorySize ? lpr.writeIndex : lpr.memorySize;
    if (pos >= end)
        return 0;
    const uint32_t size = ml_evtSizes[lpr.memory[pos] & 0x0F];
    // Compares with the bytes left rather than adding to pos. With end at 20 and pos at 16, a
    // 4-byte record passes and an 8-byte one gives 0.
    if (size == 0 || size > end - pos)
        return 0;
    return size;
}

namespace
{
/** Bytes a batch may add: note-ons 8, controllers and pressure 4, bends 6. */
uint32_t estimateBatchBytes (const uint8_t msgs[][3], int count)
{
    uint32_t bytes = 0;
    for (int i = 0; i < count; ++i)
    {
        switch (msgs[i][0] & 0xF0)
        {
            case 0x90:
                bytes += 8;
                break;
            case 0xB0:
            case 0xD0:
                bytes += 4;
                break;
            case 0xE0:
                bytes += 6;
                break;
            // Note-offs end up here: ml_add_noteOff() completes a record already written, so they
            // need no room.
            default:
                break;
        }
    }
    return bytes;
}

// Asks for 64 free bytes whatever the batch holds. The second test matters only for larger
// batches, such as nine note-ons with 72 bytes.
bool batchFits (const ml_looper_t& lpr, uint32_t estimate)
{
    return lpr.writeIndex <= ML_MEMORY_SIZE - 64 && lpr.writeIndex + estimate <= ML_MEMORY_SIZE;
}

// Passes the batch through the overdub translation and records the result in the overdub target,
// which need not be the slot the input belongs to.
void recordOverdubBatch (uint32_t tick, const uint8_t msgs[][3], int count)
{
    uint8_t translated[ML_OD_MAX_MSGS * 3];
    const uint8_t n = ml_handle_midi_overdub (tick, (uint8_t) count, &msgs[0][0], translated);
    const uint8_t target = lState.overdubTargetSlot;

    if (tick == 0)
    {
        // Held back until a call with a tick, before that call's own messages.
        const int room = ML_OD_MAX_MSGS - odState.heldCount;
        // Takes only what there is room for; the rest of the translated messages are dropped.
        const int keep = n < room ? n : room;
        std::memcpy (odState.heldMsgs + odState.heldCount * 3, translated, (size_t) keep * 3);
        odState.heldCount = (uint8_t) (odState.heldCount + keep);
    }
    else
    {
        // Held messages are stamped with this call's tick, and clearing the count afterwards keeps
        // them from being added twice.
        for (int i = 0; i < odState.heldCount; ++i)
            ml_add_msg (target, tick, odState.heldMsgs + i * 3, false);
        odState.heldCount = 0;

        for (int i = 0; i < n; ++i)
            ml_add_msg (target, tick, translated + i * 3, false);
    }
    ml_thinner_process (target, tick);
}

// The first slot bound to the input, so the lowest one wins if two share an id; -1 when there is
// none.
int slotForInput (uint8_t inputId)
{
    for (int i = 0; i < ML_NUM_LOOPERS; ++i)
        if (loopers[i].inputId == inputId)
            return i;
    return -1;
}

/** Binds a thinner channel position for channel ch, or -1 when none is free. */
int thinnerPosition (uint8_t* channels, uint8_t ch)
{
    // Looks for an existing binding before taking a free place. With channel 3 bound at position 1
    // and position 0 free, a single pass would bind it a second time at 0 and split its values.
    for (int i = 0; i < ML_THNR_CHANNELS; ++i)
        if (channels[i] == ch)
            return i;
    for (int i = 0; i < ML_THNR_CHANNELS; ++i)
    {
        if (channels[i] == ML_FREE)
        {
            channels[i] = ch;
            return i;
        }
    }
    return -1;
}

// Writes the note's record at once with release velocity and duration still 0, and leaves a
// tracker pointing at it. ml_add_noteOff() finds that tracker later and fills in both.
void recordNoteOn (uint8_t slot, uint32_t tick, uint32_t rel, const uint8_t* msg)
{
    auto& lpr = loopers[slot];
    auto& in = lprInState[slot];
    const uint8_t channel = msg[0] & 0x0F;

    bool allBusy = true;
    for (auto& n : in.notes)
        allBusy = allBusy && n.note != ML_FREE;

    if (allBusy)
    {
        // Prefer the oldest note of this pass; a note begun in the previous
        // pass (start above rel) never displaces one of this pass.
        int choice = 0;
        for (int j = 1; j < ML_NUM_NOTE_TRACKERS; ++j)
        {
            const uint32_t sj = in.notes[j].startTime;
            const uint32_t sc = in.notes[choice].startTime;
            // With rel at 100, a start of 10 displaces one of 40, and 200 displaces 300, since
            // both of those lie in the previous pass.
            if (sj < sc && (sc < rel || sj > rel))
                choice = j;
        }
        const ml_input_note_t ended = in.notes[choice];
        const uint8_t off[3] = { (uint8_t) (0x80 | ended.channel), ended.note, 0 };
        // Ending the note the usual way stores its duration and frees its tracker, which the
        // search further down then picks up.
        ml_add_noteOff (slot, rel, off);

        for (auto& pn : lpr.playingNotes)
        {
            // Only a playing note with the same start and channel is ended along with it. Its
            // whole record must lie in memory, because the pitch is read from there.
            if (! pn.active || pn.startTime != ended.startTime || pn.recordOffset + 8 > lpr.memorySize)
                continue;
            const uint8_t* rec = lpr.memory + pn.recordOffset;
            if (ml_evtChannel (rec) != ended.channel)
                continue;
            const uint8_t pOff[3] = { (uint8_t) (0x80 | ml_evtChannel (rec)), rec[3], 0 };
            ml_add_noteOff (slot, rel, pOff);
            pn = {};
        }
    }

    ml_input_note_t* tracker = nullptr;
    for (auto& n : in.notes)
    {
        if (n.note == ML_FREE)
        {
            tracker = &n;
            break;
        }
    }
    if (tracker == nullptr)
        return;

    // A record holds only its distance from the one before, so lastRecordTime has to move on with
    // each note-on.
    const uint16_t delta = (uint16_t) (rel - in.lastRecordTime);
    in.lastRecordTime = rel;

    if (lpr.writeIndex + 8 > lpr.memorySize)
        return;

    uint8_t* rec = lpr.memory + lpr.writeIndex;
    rec[0] = (uint8_t) (ML_EVT_NOTE | (channel << 4));
    // Low byte first: a delta of 300 is stored as 44, then 1.
    rec[1] = (uint8_t) (delta & 0xFF);
    rec[2] = (uint8_t) (delta >> 8);
    rec[3] = msg[1];
    rec[4] = msg[2];
    rec[5] = 0;
    rec[6] = 0;
    rec[7] = 0;

    // The tracker is taken only once the record is known to fit. A note without a record therefore
    // leaves no tracker behind, and its note-off finds nothing to complete. The offset is noted
    // before writeIndex moves past the record.
    tracker->note = msg[1];
    tracker->channel = channel;
    tracker->startTime = rel;
    tracker->recordOffset = lpr.writeIndex;
    tracker->inSourceLooper = 0;
    lpr.writeIndex += 8;
    lpr.lastEventTime = tick;
}
} // namespace

// Empties the input's ring into a batch and hands it to the slot bound to that input. The ring is
// drained before the slot is looked at, so messages played while it neither records nor overdubs
// are discarded instead of turning up in a later recording.
void ml_api_processUsrInput (uint32_t tick, uint8_t inputId)
{
    // Only inputs 0..3 have a ring; the spare slot's id 4 has none.
    if (inputId >= ML_NUM_INPUTS)
        return;

    auto& ring = usrInputBuf[inputId];
    uint8_t batch[ML_INPUT_RING_SIZE][3];
    int count = 0;
    // The two positions are equal both in an empty and in a full ring, and the full flag tells
    // them apart. Taking one message out is enough to clear it.
    while ((ring.full || ring.readPos != ring.writePos) && count < ML_INPUT_RING_SIZE)
    {
        std::memcpy (batch[count++], ring.msgs[ring.readPos], 3);
        ring.readPos = (uint8_t) ((ring.readPos + 1) % ML_INPUT_RING_SIZE);
        ring.full = 0;
    }

    const int slotIndex = slotForInput (inputId);
    if (slotIndex < 0)
        return;
    const auto slot = (uint8_t) slotIndex;
    auto& lpr = loopers[slot];
    if (! lpr.isRecording && ! lpr.isOverdubbing)
        return;

    // The messages have already left the ring, so a batch that might not fit is dropped whole, not
    // cut off in the middle.
    if (! batchFits (lpr, estimateBatchBytes (batch, count)))
        return;

    // Recording takes precedence if both flags are set.
    if (lpr.isRecording)
    {
        for (int i = 0; i < count; ++i)
            ml_add_msg (slot, tick, batch[i], false);
        // The thinner gets time counted from the start of the recording, the same scale as rel in
        // ml_add_msg().
        ml_thinner_process (slot, tick - lpr.recordStartTime);
        return;
    }

    recordOverdubBatch (tick, batch, count);
}

// Records one message. Notes go to their trackers and records at once. Bends, pressure and
// controllers only set the thinner's current value for their channel, so a newer value replaces
// one not yet processed; forcePoint has the thinner process it straight away.
void ml_add_msg (uint8_t slot, uint32_t tick, const uint8_t* msg, bool forcePoint)
{
    auto& lpr = loopers[slot];
    const uint8_t kind = msg[0] & 0xF0;
    const uint8_t channel = msg[0] & 0x0F;

    if (kind != 0x80 && kind != 0x90 && kind != 0xB0 && kind != 0xD0 && kind != 0xE0)
        return;
    // A controller on channel 0 cannot be what starts a recording.
    if (kind == 0xB0 && channel == 0 && lpr.writeIndex == 0)
        return;

    // An empty memory means this message sets the origin for rel. If a first note comes at tick
    // 50, it lies at 50 when a global loop exists or leading silence is allowed, and at 0
    // otherwise. Forcing the point gives the first value to the thinner without waiting for its
    // next run.
    if (lpr.writeIndex == 0)
    {
        lpr.recordStartTime = (ml_globalLoopLengthTicks() != 0 || lpr.config.allowRecordingSilenceStart) ? 0 : tick;
        forcePoint = true;
    }
    const uint32_t rel = tick - lpr.recordStartTime;

    switch (kind)
    {
        case 0x90:
            recordNoteOn (slot, tick, rel, msg);
            return;

        case 0x80:
            if (ml_add_noteOff (slot, rel, msg))
                lpr.lastEventTime = tick;
            return;

        default:
            break;
    }

    // With the thinner off, only notes are recorded; they have been dealt with above.
    if (gThinner.mode == 0)
        return;

    if (kind == 0xE0)
    {
        const int pos = thinnerPosition (gThinner.pbend.channel, channel);
        if (pos < 0)
            return;
        // Joins two 7-bit halves, the low one first: bytes 0 and 64 give 8192, the centre of the
        // range.
        gThinner.pbend.entries[pos].current = (int16_t) ((msg[1] & 0x7F) + 128 * (msg[2] & 0x7F));
        if (forcePoint)
            ml_thnr_processSinglePbendThinner (slot, pos, rel, true);
        return;
    }

    // Pressure carries its value in the second byte, a controller in the third. Only the three
    // configured controllers are kept, and the first match wins if two share a number.
    int group = ML_THNR_PRESSURE;
    uint8_t value = msg[1];
    if (kind == 0xB0)
    {
        if (msg[1] == lpr.config.ccA)
            group = ML_THNR_CC_A;
        else if (msg[1] == lpr.config.ccB)
            group = ML_THNR_CC_B;
        else if (msg[1] == lpr.config.ccC)
            group = ML_THNR_CC_C;
        else
            return;
        value = msg[2];
    }

    auto& g = gThinner.cc[group];
    const int pos = thinnerPosition (g.channel, channel);
    // All positions belong to other channels, so the message is dropped.
    if (pos < 0)
        return;
    g.entries[pos].current = value;
    if (forcePoint)
        ml_thnr_processSingleThinner (slot, group, pos, rel, true);
}

// Completes the record of a sounding note instead of adding one. Returns false, with nothing
// changed, when no tracker holds this pitch on this channel; if several do, the first is ended.
bool ml_add_noteOff (uint8_t slot, uint32_t rel, const uint8_t* msg)
{
    auto& lpr = loopers[slot];
    auto& in = lprInState[slot];
    const uint8_t channel = msg[0] & 0x0F;

    int index = -1;
    for (int i = 0; i < ML_NUM_NOTE_TRACKERS; ++i)
    {
        if (in.notes[i].note == msg[1] && in.notes[i].channel == channel)
        {
            index = i;
            break;
        }
    }
    if (index < 0)
        return false;

    auto& tracker = in.notes[index];
    uint16_t duration;
    if (tracker.startTime <= rel)
    {
        duration = (uint16_t) (rel - tracker.startTime);
    }
    else
    {
        // Begun in the previous pass: it runs over the loop end, and must end
        // at the latest one tick before it.
        const uint32_t slotLength = ml_loopLengthTicks (slot);
        const uint32_t loopLength = slotLength != 0 ? slotLength : ml_globalLoopLengthTicks();
        // In a 384-tick loop, a note begun at 380 and released at 10 lasts 14 ticks. Released at 0
        // it would end exactly on 384, so its 4 ticks become 3.
        duration = (uint16_t) (rel + loopLength - tracker.startTime);
        if (tracker.startTime + duration == loopLength)
            --duration;
    }

    uint8_t* memory = lpr.memory;
    uint32_t size = lpr.writeIndex;
    uint32_t offset = tracker.recordOffset;
    // The record lies in the source slot's memory here, so the offset must come from that slot's
    // tracker at the same index. Both trackers are freed, or the note would stay marked as
    // sounding in the source.
    if (tracker.inSourceLooper)
    {
        const uint8_t source = lState.overdubSourceSlot;
        auto& sourceTracker = lprInState[source].notes[index];
        memory = loopers[source].memory;
        size = loopers[source].writeIndex;
        offset = sourceTracker.recordOffset;
        sourceTracker.note = ML_FREE;
        sourceTracker.startTime = 0;
        sourceTracker.inSourceLooper = 0;
    }

    // A copied tracker may carry no real record offset: write only into a
    // note record that lies in the memory in use.
    if (memory != nullptr && offset + 8 <= size && ml_evtType (memory + offset) == ML_EVT_NOTE)
    {
        memory[offset + 5] = msg[2];
        memory[offset + 6] = (uint8_t) (duration & 0xFF);
        memory[offset + 7] = (uint8_t) (duration >> 8);
    }

    // Freed even when no record could be completed; otherwise the tracker would stay taken after
    // the key is up.
    tracker.note = ML_FREE;
    tracker.startTime = 0;
    tracker.inSourceLooper = 0;
    ml_thnr_clrCcChannel (channel);
    return true;
}

// Prints the slot's settings, then walks its records from the start without changing them. Adding
// up the deltas gives each record's tick.
void ml_api_dumpLprMem (uint8_t slot)
{
    const auto& lpr = loopers[slot];
    const auto& c = lpr.config;
    const auto percent = (uint8_t) ((double) lpr.writeIndex / ML_MEMORY_SIZE * 100.0);

    std::printf ("\r\n\r\n***** INFO FOR LOOP ID %u *****\r\n\r\n\t Using %lu of %u bytes of looper memory available "
                 "(%u %%)\r\n\r\n",
                 (unsigned) slot, (unsigned long) lpr.writeIndex, (unsigned) ML_MEMORY_SIZE, (unsigned) percent);
    std::printf ("\t Looper Configuration:\r\n");
    std::printf ("\t\tloopBarEndTolerance: %u\r\n", (unsigned) c.loopBarEndTolerance);
    std::printf ("\t\tbeatLengthTicks: %u\r\n", (unsigned) c.beatLengthTicks);
    std::printf ("\t\tnotesPerBar: %u\r\n", (unsigned) c.notesPerBar);
    std::printf ("\t\tquantMode: %u\r\n", (unsigned) c.quantMode);
    std::printf ("\t\tquantStartSnapTicks: %u\r\n", (unsigned) c.quantStartSnapTicks);
    std::printf ("\t\tquantBarEndSnapTicks: %u\r\n", (unsigned) c.quantBarEndSnapTicks);
    std::printf ("\t\tallowRecordingSilenceStart: %u\r\n", (unsigned) c.allowRecordingSilenceStart);
    std::printf ("\t\tallowRecordingSilenceEnd: %u\r\n", (unsigned) c.allowRecordingSilenceEnd);
    std::printf ("\t\tthinnerMode: %u\r\n", (unsigned) c.thinnerMode);
    std::printf ("\t\tcc_error_limit: %lu\r\n", (unsigned long) c.cc_error_limit);
    std::printf ("\t\tpbend_error_limit: %lu\r\n", (unsigned long) c.pbend_error_limit);
    std::printf ("\t\tccA: %u\r\n", (unsigned) c.ccA);
    std::printf ("\t\tccB: %u\r\n", (unsigned) c.ccB);
    std::printf ("\t\tccC: %u\r\n", (unsigned) c.ccC);
    std::printf ("\t\tthickenerMode: %u\r\n", (unsigned) c.thickenerMode);
    std::printf ("\t\tthickenerEmitPrd: %u\r\n", (unsigned) c.thickenerEmitPrd);
    std::printf ("\t\tthickenerMaxDt: %u\r\n", (unsigned) c.thickenerMaxDt);
    std::printf ("\t\tnoteStartWindow: %u\r\n\r\n\r\n", (unsigned) c.noteStartWindow);

    const uint32_t end = lpr.writeIndex < lpr.memorySize ? lpr.writeIndex : lpr.memorySize;
    uint32_t tick = 0;
    // Type, channel and delta take three bytes, so the walk goes on only while that many remain.
    for (uint32_t pos = 0; pos + 3 <= end;)
    {
        const uint8_t* rec = lpr.memory + pos;
        const uint8_t type = ml_evtType (rec);
        const uint32_t size = ml_evtSizes[type];
        // A record of no known size, or one that crosses writeIndex, ends the
        // dump: its length or its bytes are not to be trusted.
        if (size != 0 && size > end - pos)
            break;

        tick += ml_evtDelta (rec);
        std::printf ("MemIdx = %lu - ", (unsigned long) pos);
        switch (type)
        {
            case ML_EVT_NOTE:
                std::printf ("MIDI Note at tick %lu, channel %u, note %u, duration %u, von %u, voff %u\r\n",
                             (unsigned long) tick, (unsigned) ml_evtChannel (rec), (unsigned) rec[3],
                             (unsigned) ml_noteDuration (rec), (unsigned) rec[4], (unsigned) rec[5]);
                break;
            case ML_EVT_PITCH_BEND:
                std::printf ("MIDI Pitch Bend at tick: %lu, channel: %u, PBend Val: %i\r\n", (unsigned long) tick,
                             (unsigned) ml_evtChannel (rec), (int) ml_pbendValue (rec));
                break;
            case ML_EVT_CHAN_PRESSURE:
            case ML_EVT_CC_A:
            case ML_EVT_CC_B:
            case ML_EVT_CC_C:
            {
                // A record says only which of the three controllers it holds. The number printed
                // comes from the present configuration, and 255 stands for pressure.
                const unsigned number = type == ML_EVT_CHAN_PRESSURE ? 255u
                                        : type == ML_EVT_CC_A        ? c.ccA
                                        : type == ML_EVT_CC_B        ? c.ccB
                                                                     : c.ccC;
                std::printf ("MIDI CC at tick: %lu, channel: %u, CC Num: %u, CC Val: %u\r\n", (unsigned long) tick,
                             (unsigned) ml_evtChannel (rec), number, (unsigned) rec[3]);
                break;
            }
            default:
                std::printf ("ERROR - UNKNOWN EVT %u\r\n", (unsigned) type);
                break;
        }
        if (size == 0)
            break;
        pos += size;
    }
    std::fflush (stdout);
}
