// Looper playback: one call per position, the direct walk, the quantised walk
// with its per-channel queues, and the fast-forward that prepares a new pass.

#include "audio/engine/MidiLooper.h"

#include "device/state/LumoQuantize.h"

#include <algorithm>
#include <cstring>

namespace
{
/** Most messages one note start writes: four stolen notes and its note-on. */
constexpr int maxNoteStartMsgs = ML_NUM_NOTE_TRACKERS + 1;

void putMsg (uint8_t* out, uint8_t status, uint8_t data1, uint8_t data2)
{
    out[0] = status;
    out[1] = data1;
    out[2] = data2;
}

/** The note-off of a playing note, built from its record. */
void putNoteOff (const uint8_t* memory, const ml_playing_note_t& note, uint8_t* out)
{
    const uint8_t* rec = memory + note.recordOffset;
    putMsg (out, (uint8_t) (0x80 | ml_evtChannel (rec)), rec[3], rec[5]);
}

// A note record is 8 bytes long, so its offset must leave room for all 8 before the end of the
// loop memory. Callers test this before they read through the offset.
bool trackerValid (const ml_playing_note_t& note)
{
    return note.active && note.recordOffset + 8 <= ML_MEMORY_SIZE;
}

// The range test depends on the numeric order of the event types, so renumbering them changes what
// gets played.
bool isPlayedType (uint8_t type)
{
    return type == ML_EVT_NOTE || (type >= ML_EVT_CHAN_PRESSURE && type <= ML_EVT_CC_C);
}

// Passing ML_FREE as the channel finds a queue that no channel has claimed yet.
ml_quant_queue_t* queueForChannel (ml_quantiser_t& quantiser, uint8_t channel)
{
    for (auto& q : quantiser.queues)
        if (q.channel == channel)
            return &q;
    return nullptr;
}

// Equal head and tail occur both when the ring is empty and when it holds ML_QUANT_QUEUE_SIZE
// entries; the full flag tells the two apart.
bool queueEmpty (const ml_quant_queue_t& q)
{
    return q.head == q.tail && ! q.full;
}

int queueCount (const ml_quant_queue_t& q)
{
    if (q.full)
        return ML_QUANT_QUEUE_SIZE;
    // Adding the size first keeps the difference from going negative once tail has wrapped. In a
    // ring of 8, head 7 and tail 1 give (1 + 8 - 7) % 8 = 2 entries.
    return (q.tail + ML_QUANT_QUEUE_SIZE - q.head) % ML_QUANT_QUEUE_SIZE;
}

/** Messages a note start would write with these trackers. */
int noteStartMsgCount (const ml_playing_note_t* trackers, const uint8_t* memory)
{
    int oldest = 0;
    for (int i = 0; i < ML_NUM_NOTE_TRACKERS; ++i)
    {
        if (! trackers[i].active)
            return 1;
        if (trackers[i].startTime < trackers[oldest].startTime)
            oldest = i;
    }
    const uint8_t channel = ml_evtChannel (memory + trackers[oldest].recordOffset);
    int n = 1;
    for (int i = 0; i < ML_NUM_NOTE_TRACKERS; ++i)
        if (trackers[i].startTime == trackers[oldest].startTime &&
            ml_evtChannel (memory + trackers[i].recordOffset) == channel)
            ++n;
    return n;
}

/** Plays one controller, pressure, pitch-bend or note record at time. */
uint8_t playRecord (uint8_t slot, const uint8_t* rec, uint32_t noteTime, uint32_t time, uint8_t* out,
                    uint32_t& readIndex)
{
    auto& lpr = loopers[slot];
    switch (ml_evtType (rec))
    {
        case ML_EVT_NOTE:
            return ml_startNextEvent (rec, lpr.playingNotes, lpr.memory, readIndex, noteTime, out);
        case ML_EVT_PITCH_BEND:
            return ml_handle_pitch_bend_evt (slot, time, rec, out, readIndex);
        case ML_EVT_CHAN_PRESSURE:
        case ML_EVT_CC_A:
        case ML_EVT_CC_B:
        case ML_EVT_CC_C:
            return ml_handle_cc_evt (slot, time, rec, out, readIndex);
        default:
            return 0;
    }
}

// A note start is given its worst case, so it is put off to a later call rather than cut short
// between its note-offs and its note-on.
int roomNeeded (const uint8_t* rec)
{
    return ml_evtType (rec) == ML_EVT_NOTE ? maxNoteStartMsgs : 1;
}

// Plays records straight from loop memory while their recorded time is at or before p. readTime
// holds the time of the last record consumed, so each due time is that plus the next delta; the
// two must advance together.
int directWalk (uint8_t slot, uint32_t p, uint8_t* out, int room)
{
    auto& lpr = loopers[slot];
    int n = 0;
    for (;;)
    {
        const uint32_t size = ml_recordSizeAt (lpr, lpr.readIndex);
        if (size == 0)
            break;
        const uint8_t* rec = lpr.memory + lpr.readIndex;
        if (! isPlayedType (ml_evtType (rec)))
            break;
        const uint32_t due = lpr.readTime + ml_evtDelta (rec);
        if (due > p || room - n < roomNeeded (rec))
            break;
        lpr.readTime = due;
        // The note keeps its recorded time as its start even when this call comes a few ticks
        // late, so its end does not drift.
        const uint8_t written = playRecord (slot, rec, due, p, out + n * 3, lpr.readIndex);
        n += written;
        // A suppressed controller writes nothing, but its handler has already moved readIndex on,
        // so the next call continues with the record after it.
        if (written == 0)
            break;
    }
    return n;
}

/** True when the run of records up to the first with a delta, after the one
    at pos, reaches a note on channel before any record with a delta. */
bool noteOnChannelFollows (const ml_looper_t& lpr, uint32_t pos, uint8_t channel)
{
    uint32_t j = pos + ml_recordSizeAt (lpr, pos);
    for (uint32_t size; (size = ml_recordSizeAt (lpr, j)) != 0; j += size)
    {
        const uint8_t* r = lpr.memory + j;
        if (ml_evtType (r) == ML_EVT_NOTE && ml_evtChannel (r) == channel)
            return true;
        if (ml_evtDelta (r) != 0)
            return false;
    }
    return false;
}

/** Queues a record at its grid point, as a note is queued. */
bool queueOnGrid (uint8_t slot, const uint8_t* rec, uint32_t d, uint32_t p)
{
    auto& lpr = loopers[slot];
    const uint32_t qt = ml_quantNoteTime (lpr, d);
    if (! ml_quant_addEvtToBuf (lpr.quantiser, qt, rec, false, slot))
        return false;
    // The offset remembers how far the grid moved this channel, so that later controllers can be
    // moved by the same amount. With a plain grid of 120, a note at 130 goes to 119 and leaves an
    // offset of 11. Records without a delta keep the earlier offset, except at the loop start. The
    // queue lookup comes after the insert because the insert may be what claims the queue.
    if (ml_evtDelta (rec) != 0 || (p == 0 && qt == 0))
        if (auto* q = queueForChannel (lpr.quantiser, ml_evtChannel (rec)))
            q->tickOffset = d - qt;
    return true;
}

// Fills the queues without playing anything. It reads half a grid step ahead because a note can be
// pulled back that far: with a grid of 120, a note at 170 belongs at 119, so it has to be read
// before the position reaches 170.
void quantisedWalk (uint8_t slot, uint32_t p, uint32_t L)
{
    auto& lpr = loopers[slot];
    auto& quant = lpr.quantiser;
    const uint32_t half = lpr.config.quantStartSnapTicks / 2u;

    uint32_t limit = p + half;
    // Near the loop end the look-ahead continues from the loop start. With L 1920, p 1900 and half
    // 60, the limit becomes 1960 - 1920 = 40, so the opening records below tick 40 are read now.
    if (limit > L)
    {
        limit -= L;
        // The flag limits the rewind to once per pass; without it, each call near the loop end
        // could rewind and queue the opening records again.
        if (! quant.lookaheadWrapped)
        {
            quant.lookaheadWrapped = 1;
            if (lpr.readIndex >= lpr.writeIndex)
                lpr.readIndex = lpr.readTime = quant.quantReadTime = 0;
        }
    }

    // Records of no known size end the walk (ml_recordSizeAt), so it never
    // stays on one record nor lets quantReadTime grow on it.
    for (;;)
    {
        const uint32_t size = ml_recordSizeAt (lpr, lpr.readIndex);
        if (size == 0)
            break;
        const uint8_t* rec = lpr.memory + lpr.readIndex;
        const uint32_t d = quant.quantReadTime + ml_evtDelta (rec);
        if (d >= limit)
            break;
        lpr.readTime = d;

        const uint8_t type = ml_evtType (rec);
        bool queued = true;
        // A controller that leads into a note on its channel goes to the grid as the note does, so
        // the note starts with its value. Other controllers are shifted by the channel's current
        // offset and keep their distance from the moved note.
        if (type == ML_EVT_NOTE)
            queued = queueOnGrid (slot, rec, d, p);
        else if (isPlayedType (type))
            queued = noteOnChannelFollows (lpr, lpr.readIndex, ml_evtChannel (rec))
                         ? queueOnGrid (slot, rec, d, p)
                         : ml_quant_addEvtToBuf (quant, d, rec, true, slot);
        // With no queue or no space left, the record stays unread. quantReadTime has not moved
        // yet, so the next call works out the same time for it and tries again.
        if (! queued)
            break;

        quant.quantReadTime += ml_evtDelta (rec);
        lpr.readIndex += size;
    }
}

// Plays the queued records whose tick lies between one grid step before p and p. Each queue is
// taken strictly from its head, so order within a channel is kept, and a head that is not ready
// holds back its own queue only.
int drainQueues (uint8_t slot, uint32_t p, uint8_t* out, int room)
{
    auto& lpr = loopers[slot];
    const uint32_t g = lpr.config.quantStartSnapTicks;
    // The lower bound keeps records read ahead from the loop start from sounding at the loop end:
    // at p 1900 with a grid of 120 the window begins at 1780, so an entry for tick 0 waits.
    const uint32_t k = p > g ? p - g : 0;
    int n = 0;

    for (auto& q : lpr.quantiser.queues)
    {
        bool droppedCancelled = false;
        while (! queueEmpty (q))
        {
            const ml_quant_entry_t entry = q.entries[q.head];
            if (entry.tick < k || entry.tick > p || room - n < roomNeeded (entry.record))
                break;
            q.head = (uint8_t) ((q.head + 1) % ML_QUANT_QUEUE_SIZE);
            q.full = 0;
            // A cancelled entry uses up no output. Having dropped one also lets this queue go on
            // past a later record that writes nothing.
            if (entry.cancelled)
            {
                droppedCancelled = true;
                continue;
            }
            // The handlers advance the index they are given, so they get a local one; the walk's
            // own readIndex is usually further on and must not move here. The note start is
            // stamped p, so its duration counts from when it is really sent.
            uint32_t index = (uint32_t) (entry.record - lpr.memory);
            const uint8_t written = playRecord (slot, entry.record, p, p, out + n * 3, index);
            n += written;
            if (written == 0 && ! droppedCancelled)
                break;
        }
    }
    return n;
}

bool noteActiveOnChannel (const ml_looper_t& lpr, uint8_t channel)
{
    for (const auto& note : lpr.playingNotes)
        if (trackerValid (note) && ml_evtChannel (lpr.memory + note.recordOffset) == channel)
            return true;
    return false;
}
} // namespace

// Gives the tick at which a note recorded at d is queued: one tick before its grid point, with 0
// left at 0 so the subtraction cannot wrap. With a plain grid of 120, 180 rounds down to 120 and
// gives 119, while 181 rounds up to 240 and gives 239.
uint32_t ml_quantNoteTime (const ml_looper_t& lpr, uint32_t d)
{
    const uint32_t g = lpr.config.quantStartSnapTicks;
    uint32_t q = d;
    if (g != 0)
    {
        q = d / g * g;
        if (q + g / 2 < d) // an exact half rounds down
            q += g;
        // The groove shifts the grid point by a table entry chosen by its step number, repeating
        // every 16 steps. The sum is made in signed 64-bit so that a negative entry can pull the
        // point earlier.
        if (lpr.config.quantMode == LumoQuantize::kQuantizeGroove)
            q = (uint32_t) ((int64_t) q + grooveTicks_quant16[(q / g) % 16]);
    }
    return q == 0 ? 0 : q - 1;
}

// Starts tracking a note and returns how many messages it wrote. The buffer needs space for a
// note-off per tracker plus the note-on, which always comes last; the fast-forward relies on that
// order to drop it.
uint8_t ml_startNextEvent (const uint8_t* record, ml_playing_note_t* trackers, const uint8_t* memory,
                           uint32_t& readIndex, uint32_t time, uint8_t* out)
{
    int n = 0;
    int slotIndex = -1;
    for (int i = 0; i < ML_NUM_NOTE_TRACKERS && slotIndex < 0; ++i)
        if (! trackers[i].active)
            slotIndex = i;

    if (slotIndex < 0)
    {
        // Steal the oldest note, and every note of its channel begun with it.
        int oldest = 0;
        for (int i = 1; i < ML_NUM_NOTE_TRACKERS; ++i)
            if (trackers[i].startTime < trackers[oldest].startTime)
                oldest = i;
        // The start time and channel are copied first because the loop clears the very tracker
        // they come from; comparing against it afterwards would miss the rest of the group.
        const uint32_t oldestStart = trackers[oldest].startTime;
        const uint8_t oldestChannel = ml_evtChannel (memory + trackers[oldest].recordOffset);
        for (int i = 0; i < ML_NUM_NOTE_TRACKERS; ++i)
        {
            auto& t = trackers[i];
            if (t.startTime != oldestStart || ml_evtChannel (memory + t.recordOffset) != oldestChannel)
                continue;
            putNoteOff (memory, t, out + n++ * 3);
            t = {};
            if (slotIndex < 0)
                slotIndex = i;
        }
    }

    auto& t = trackers[slotIndex];
    t.startTime = time;
    t.active = 1;
    // readIndex serves as the record's offset here, so it has to be stored before it is advanced
    // below.
    t.recordOffset = readIndex;
    t.duration = ml_noteDuration (record);
    t.velocityOff = record[5];
    readIndex += 8;
    putMsg (out + n++ * 3, (uint8_t) (0x90 | ml_evtChannel (record)), record[3], record[4]);
    return (uint8_t) n;
}

// Channel 0 always passes. Other channels pass when one of their notes is sounding, or when one
// starts at the same time, that is, before any following record with a delta. readIndex must still
// be at the controller itself, since the search begins with the record after it.
bool ml_okToOutputCcOnChannel (uint8_t slot, uint8_t channel, uint32_t readIndex)
{
    const auto& lpr = loopers[slot];
    if (channel == 0 || noteActiveOnChannel (lpr, channel))
        return true;

    uint32_t j = readIndex + ml_recordSizeAt (lpr, readIndex);
    for (uint32_t size; (size = ml_recordSizeAt (lpr, j)) != 0; j += size)
    {
        const uint8_t* r = lpr.memory + j;
        if (ml_evtDelta (r) != 0)
            return false;
        if (ml_evtType (r) == ML_EVT_NOTE && ml_evtChannel (r) == channel)
            return true;
    }
    return false;
}

// Searches forward from the looper's readIndex for a record with the same first byte, adding up
// deltas from startTime. limit is exclusive, and 0 means no limit. The first match settles the
// answer, and the found values can be filled in even when the result is false, so callers must go
// by the return value.
bool ml_findNextEvt (uint8_t slot, uint8_t firstByte, uint32_t startTime, uint32_t limit, uint32_t& foundTime,
                     const uint8_t*& foundRecord)
{
    const auto& lpr = loopers[slot];
    uint32_t time = startTime;
    uint32_t pos = lpr.readIndex;
    for (uint32_t size; (size = ml_recordSizeAt (lpr, pos)) != 0; pos += size)
    {
        const uint8_t* rec = lpr.memory + pos;
        time += ml_evtDelta (rec);
        if (limit != 0 && time >= limit)
            return false;
        if (rec[0] != firstByte)
            continue;

        foundTime = time;
        foundRecord = rec;
        if (time == startTime)
            return true;
        // A later value that belongs to a note starting with it is that note's
        // own start value, not the end of this ramp.
        return ! noteOnChannelFollows (lpr, pos, ml_evtChannel (rec));
    }
    return false;
}

uint8_t ml_handle_cc_evt (uint8_t slot, uint32_t time, const uint8_t* record, uint8_t* out, uint32_t& readIndex)
{
    const auto& lpr = loopers[slot];
    const uint8_t channel = ml_evtChannel (record);
    // This must be asked before readIndex moves on; otherwise the look-ahead would skip the record
    // right after the controller, which may be the note that permits it.
    const bool ok = ml_okToOutputCcOnChannel (slot, channel, readIndex);
    readIndex += ml_evtSizes[ml_evtType (record)];

    uint8_t n = 0;
    if (ok)
    {
        switch (ml_evtType (record))
        {
            case ML_EVT_CHAN_PRESSURE:
                putMsg (out, (uint8_t) (0xD0 | channel), record[3], 0);
                break;
            case ML_EVT_CC_A:
                putMsg (out, (uint8_t) (0xB0 | channel), lpr.config.ccA, record[3]);
                break;
            case ML_EVT_CC_B:
                putMsg (out, (uint8_t) (0xB0 | channel), lpr.config.ccB, record[3]);
                break;
            default:
                putMsg (out, (uint8_t) (0xB0 | channel), lpr.config.ccC, record[3]);
                break;
        }
        n = 1;
    }
    // The thickener is armed even when the message itself was held back. In the direct walk
    // readIndex is the looper's own, so it already points past this record by now.
    ml_thickener_arm (slot, record, time);
    return n;
}

uint8_t ml_handle_pitch_bend_evt (uint8_t slot, uint32_t time, const uint8_t* record, uint8_t* out, uint32_t& readIndex)
{
    const uint8_t channel = ml_evtChannel (record);
    const bool ok = ml_okToOutputCcOnChannel (slot, channel, readIndex);
    readIndex += ml_evtSizes[ML_EVT_PITCH_BEND];

    uint8_t n = 0;
    if (ok)
    {
        const uint16_t v = ml_pbendValue (record);
        // The 14-bit value is sent low seven bits first: 8192 becomes 0 and 64.
        putMsg (out, (uint8_t) (0xE0 | channel), (uint8_t) (v & 0x7F), (uint8_t) ((v >> 7) & 0x7F));
        n = 1;
    }
    ml_thickener_arm (slot, record, time);
    return n;
}

// Appends a record to its channel's queue and returns false, with nothing stored, when no queue is
// available or the channel's queue is full. The queue keeps only a pointer, so the record must
// stay in place in loop memory until it is drained.
bool ml_quant_addEvtToBuf (ml_quantiser_t& quantiser, uint32_t tick, const uint8_t* record, bool relative, uint8_t slot)
{
    const uint8_t channel = ml_evtChannel (record);
    ml_quant_queue_t* queue = queueForChannel (quantiser, channel);
    if (queue == nullptr)
    {
        queue = queueForChannel (quantiser, ML_FREE);
        if (queue == nullptr)
            return false;
        // The claim lasts until a full reset; a flush empties the queue but leaves its channel.
        queue->channel = channel;
    }
    if (queue->full)
        return false;

    if (ml_evtType (record) == ML_EVT_NOTE)
    {
        // A note already queued for the same tick is played once only.
        for (auto& q : quantiser.queues)
        {
            // All queues are searched and only pitch and tick are compared, so an equal pitch on
            // another channel counts as the same note.
            const int count = queueCount (q);
            for (int i = 0; i < count; ++i)
            {
                auto& e = q.entries[(q.head + i) % ML_QUANT_QUEUE_SIZE];
                if (e.tick > tick)
                    break;
                if (e.tick != tick || ml_evtType (e.record) != ML_EVT_NOTE || e.record[3] != record[3])
                    continue;
                // The older note is cancelled together with the entries ahead of it for the same
                // tick, such as its start values. If a controller and note 60 wait at 119 and
                // another note 60 arrives for 119, both are marked and the new one plays. Marking
                // rather than removing leaves the ring without gaps.
                for (int j = 0; j <= i; ++j)
                {
                    auto& before = q.entries[(q.head + j) % ML_QUANT_QUEUE_SIZE];
                    if (before.tick == tick)
                        before.cancelled = 1;
                }
            }
        }
    }

    auto& entry = queue->entries[queue->tail];
    entry.record = record;
    entry.cancelled = 0;
    // A relative record is moved by the offset its channel's last grid-placed record left: tick
    // 140 with an offset of 11 is queued at 129.
    if (! relative)
        entry.tick = tick;
    else if (queue->tickOffset <= tick)
        entry.tick = tick - queue->tickOffset;
    else
        ml_api_dumpLprMem (slot);
    queue->tail = (uint8_t) ((queue->tail + 1) % ML_QUANT_QUEUE_SIZE);
    queue->full = queue->tail == queue->head ? 1 : 0;

    // Two entries on one record mean the walk and the queues disagree.
    bool duplicate = false;
    // Each pair of entries is compared once: b starts at a, and within one queue j starts after i.
    // A match only triggers the dump; the entry stays queued and the call still succeeds.
    for (int a = 0; a < ML_NUM_QUANT_QUEUES && ! duplicate; ++a)
    {
        const auto& qa = quantiser.queues[a];
        for (int i = 0; i < queueCount (qa) && ! duplicate; ++i)
        {
            const auto* ra = qa.entries[(qa.head + i) % ML_QUANT_QUEUE_SIZE].record;
            for (int b = a; b < ML_NUM_QUANT_QUEUES && ! duplicate; ++b)
            {
                const auto& qb = quantiser.queues[b];
                for (int j = (b == a ? i + 1 : 0); j < queueCount (qb) && ! duplicate; ++j)
                    duplicate = qb.entries[(qb.head + j) % ML_QUANT_QUEUE_SIZE].record == ra;
            }
        }
    }
    if (duplicate)
        ml_api_dumpLprMem (slot);
    return true;
}

// A full reset clears all queues and releases their channels. With flushOnly, channels and tick
// offsets survive, and entries are dropped only if the look-ahead had wrapped: those came from the
// loop start, which the new pass reads again, so keeping them would queue them twice. Entries from
// an unwrapped look-ahead are left to drain.
void ml_quant_initSingleQueue (ml_quantiser_t& quantiser, bool flushOnly)
{
    quantiser.quantReadTime = 0;
    if (! flushOnly)
    {
        for (auto& q : quantiser.queues)
        {
            q = {};
            q.channel = ML_FREE;
        }
    }
    else if (quantiser.lookaheadWrapped)
    {
        for (auto& q : quantiser.queues)
        {
            if (queueEmpty (q))
                continue;
            std::memset (q.entries, 0, sizeof (q.entries));
            q.head = q.tail = q.full = 0;
        }
    }
    quantiser.lookaheadWrapped = 0;
}

// Rebuilds the playing state for a position inside the loop by scanning the records from the
// start. Notes that should be sounding there get a tracker, their messages go to the start buffer
// for ml_handle_playback to send, and the read position ends up behind what has passed.
// Controllers that are passed are not sent.
void ml_fastForwardPlaybackToAbsoluteTick (uint8_t slot, uint32_t tick)
{
    auto& lpr = loopers[slot];
    auto& startBuf = playbackStartBuf[slot];
    const uint32_t G = ml_globalLoopLengthTicks();

    uint32_t target = tick;
    if (tick > G)
        target = tick +
                 (uint32_t) (((lState.loopMultiplier ^ 1) * 4 - 4) * (lState.globalLoopSet ? 480 : 0) *
                             lState.globalLoopBars) +
                 ML_TICKS_PER_BAR;

    lpr.readIndex = 0;
    lpr.readTime = 0;

    uint32_t readIndex = 0;
    uint32_t readTime = 0;
    uint32_t time = 0;
    bool starting = true;
    for (uint32_t pos = 0, size; (size = ml_recordSizeAt (lpr, pos)) != 0; pos += size)
    {
        const uint8_t* rec = lpr.memory + pos;
        const uint16_t delta = ml_evtDelta (rec);
        time += delta;
        const bool isNote = ml_evtType (rec) == ML_EVT_NOTE;
        // Notes are judged by the time the grid gives them, as they would have been played; other
        // records by their recorded time.
        const uint32_t evTime = (isNote && lpr.config.quantMode != 0) ? ml_quantNoteTime (lpr, time) : time;

        if (isNote && starting)
        {
            const uint32_t end = evTime + ml_noteDuration (rec);
            const bool sounding = evTime <= target && target < end;
            // A note can also run over the end of the global loop into this position. With G 1920,
            // a note from 1900 lasting 100 ends at 2000, which is tick 80 of the next round, so at
            // target 40 it still sounds.
            const bool wraps = G != 0 && end > G && end % G > target;
            if (sounding || wraps)
            {
                bool alreadyPlaying = false;
                // The record offset identifies a note, so one still held from the previous pass is
                // recognised and not started twice.
                for (const auto& note : lpr.playingNotes)
                    alreadyPlaying = alreadyPlaying || (note.active && note.recordOffset == pos);

                // A note that began only shortly before the target still gets its note-on,
                // slightly late. One that began longer ago is tracked without being struck in the
                // middle.
                const bool keepNoteOn = wraps || target - time < lpr.config.noteStartWindow;
                const int needed = noteStartMsgCount (lpr.playingNotes, lpr.memory) - (keepNoteOn ? 0 : 1);
                const int room = ML_START_BUF_MSGS - startBuf.count / 3;
                // The start buffer holds four messages; a start that would not
                // fit ends the starts of this fast-forward instead of overrunning it.
                if (alreadyPlaying || needed > room)
                {
                    starting = false;
                }
                else
                {
                    // The scratch buffer takes the worst case, because ml_startNextEvent writes
                    // the note-on even when it is dropped afterwards. The copied index keeps the
                    // scan position from moving.
                    uint8_t msgs[maxNoteStartMsgs * 3];
                    uint32_t index = pos;
                    int n = ml_startNextEvent (rec, lpr.playingNotes, lpr.memory, index, evTime, msgs);
                    if (! keepNoteOn)
                        --n; // tracked silently: only its note-off will come
                    std::memcpy (startBuf.msgs + startBuf.count, msgs, (size_t) n * 3);
                    startBuf.count = (uint8_t) (startBuf.count + n * 3);
                }
            }
        }

        if (evTime <= target || (time == target && delta == 0))
        {
            readIndex = pos + size;
            readTime += delta;
        }
    }

    // Both read times are set so that either the direct or the quantised walk can take over from
    // here.
    lpr.readIndex = readIndex;
    lpr.readTime = readTime;
    lpr.quantiser.quantReadTime = readTime;
    lpr.lastPlayTime = target;
}

// Writes the messages due at one position and returns their number, at most maxMessages. The order
// matters: a new pass is prepared first, then waiting start messages go out, then ended notes,
// which frees trackers before new notes need them, and last the thickener's values.
uint8_t ml_handle_playback (uint8_t slot, uint32_t tick, uint8_t* out, int maxMessages, bool swap)
{
    auto& lpr = loopers[slot];
    const int room = std::clamp (maxMessages, 0, ML_MAX_PLAYBACK_MSGS);
    const uint32_t L = ml_loopLengthTicks (slot);
    // Only one loop length is taken off, so tick is expected below twice the length: with L 1920,
    // tick 2000 becomes 80.
    const uint32_t p = (L != 0 && tick >= L) ? tick - L : tick;

    // A position lower than the last one means a new pass has begun. Landing past tick 0 needs the
    // fast-forward; at 0 the walk simply starts with the first record.
    if (p < lpr.lastPlayTime)
    {
        lpr.readTime = 0;
        lpr.readIndex = 0;
        lpr.quantiser.quantReadTime = 0;
        ml_quant_initSingleQueue (lpr.quantiser, true);
        if (p != 0)
            ml_fastForwardPlaybackToAbsoluteTick (slot, p);
        if (swap)
            ml_od_swap();
    }
    lpr.lastPlayTime = p;

    int n = 0;

    // Messages of the fast-forward first; what does not fit waits in the buffer.
    // Mostly there are none: the library copies are not worth calling then.
    auto& startBuf = playbackStartBuf[slot];
    const int pending = startBuf.count / 3;
    if (pending != 0)
    {
        const int sent = pending < room ? pending : room;
        std::memcpy (out, startBuf.msgs, (size_t) sent * 3);
        // The unsent messages move to the front so the next call sends them first. The two ranges
        // can overlap, which memmove allows.
        std::memmove (startBuf.msgs, startBuf.msgs + sent * 3, (size_t) (pending - sent) * 3);
        startBuf.count = (uint8_t) ((pending - sent) * 3);
        n += sent;
    }

    for (auto& note : lpr.playingNotes)
    {
        // When the output is full the note stays tracked, so its note-off goes out on a later call
        // instead of being lost.
        if (! trackerValid (note) || n >= room)
            continue;
        uint32_t end = note.startTime + note.duration;
        // The end is wrapped only once the position has wrapped too. With L 1920, a note from 1900
        // lasting 100 ends at 2000: at p 1910 it plays on, at p 50 the end becomes 80, and at p 80
        // the note-off is sent.
        if (end > L && note.startTime > p && L != 0)
            end %= L;
        if (end <= p)
        {
            putNoteOff (lpr.memory, note, out + n++ * 3);
            note = {};
        }
    }

    if (lpr.config.quantMode == LumoQuantize::kQuantizeAsRecorded)
    {
        n += directWalk (slot, p, out + n * 3, room - n);
    }
    else if (lpr.config.quantMode <= LumoQuantize::kQuantizeGroove)
    {
        // The queues are filled before they are drained, so a record read in this call can also
        // sound in it.
        quantisedWalk (slot, p, L);
        n += drainQueues (slot, p, out + n * 3, room - n);
    }

    if (! swap && n < room)
    {
        // Thickener messages are made in a scratch buffer and then filtered, since a note may have
        // ended after the ramp was armed. Outside channel 0, only channels with a sounding note
        // get them.
        uint8_t msgs[ML_THICKENER_BLOCKS * ML_THNR_CHANNELS * 3];
        const int limit =
            room - n < ML_THICKENER_BLOCKS * ML_THNR_CHANNELS ? room - n : ML_THICKENER_BLOCKS * ML_THNR_CHANNELS;
        const int made = ml_thickener_get_messages (slot, p, msgs, limit);
        for (int i = 0; i < made; ++i)
        {
            const uint8_t channel = msgs[i * 3] & 0x0F;
            if (channel == 0 || noteActiveOnChannel (lpr, channel))
                std::memcpy (out + n++ * 3, msgs + i * 3, 3);
        }
    }
    return (uint8_t) n;
}
