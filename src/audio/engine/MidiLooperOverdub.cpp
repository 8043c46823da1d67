// Looper controller thinner (recording), thickener (playback) and overdub.

#include "audio/engine/MidiLooper.h"

#include <cmath>
#include <cstring>

namespace
{
// Thins incoming controllers to few records while a loop is recorded, fills the gaps again on
// playback, and blends live playing with a sounding loop. The thinner accumulates elapsed time per
// channel and appends a record when the value strays too far; the thickener arms a ramp from one
// record to the next and sends points along it. Overdub tracks user and looped notes in one small
// table and maps their channels to shared output channels, so trackers, maps and channel-use flags
// must change together. At the end of a pass, ml_od_swap exchanges the source and target slots and
// carries unfinished notes across.
const uint8_t thinnerRecordTypes[ML_THNR_NUM_CC_GROUPS] = { ML_EVT_CHAN_PRESSURE, ML_EVT_CC_A, ML_EVT_CC_B,
                                                            ML_EVT_CC_C };

/** Appends a thinner point when it fits; the delta base moves on either way. */
void writeThinnerPoint (uint8_t slot, uint8_t type, uint8_t channel, uint32_t time, const uint8_t* value,
                        uint32_t valueBytes)
{
    auto& lpr = loopers[slot];
    auto& in = lprInState[slot];
    const uint32_t size = ml_evtSizes[type];
    const uint16_t delta = (uint16_t) (time - in.lastRecordTime);
    // Recorded bytes are not overwritten or wrapped when the slot is full: the point is left out
    // and writeIndex stays on a record boundary, so the memory can still be walked.
    if (lpr.writeIndex + size <= lpr.memorySize)
    {
        uint8_t* rec = lpr.memory + lpr.writeIndex;
        rec[0] = (uint8_t) (type | (channel << 4));
        rec[1] = (uint8_t) (delta & 0xFF);
        rec[2] = (uint8_t) (delta >> 8);
        for (uint32_t i = 0; i < valueBytes; ++i)
            rec[3 + i] = value[i];
        lpr.writeIndex += size;
    }
    in.lastRecordTime = time;
}

/** Whether a thinner channel writes a point now; a point resets the line.
    Mode 1 compares the area under the straight line from the last point with
    what was played; a pitch bend needs a value away from the last point
    for any reason but force, a controller only for the long-pause reason. */
template <typename Entry>
bool thinnerDecides (Entry& e, uint32_t time, float errorLimit, uint16_t maxInterval, bool pitchBend, bool force)
{
    const uint32_t dt = time - gThinner.lastProcessTime;
    // elapsed counts ticks since the last kept point, while dt covers just the step since the
    // previous pass. Both the line and the area below depend on this being added first.
    e.elapsed = (uint16_t) (e.elapsed + dt);
    const bool changed = e.current != e.lastKept;

    bool point = false;
    if (gThinner.mode == 1)
    {
        e.area += (float) e.current * (float) dt;
        // The unit is value times ticks. With lastKept 0, current 20, area 0 and 10 ticks passed,
        // the played area is 200 and the straight line gives 10 x 20 / 2 = 100, an error of 100. A
        // long small deviation thus weighs as much as a short large one.
        const float error = std::fabs ((float) e.elapsed * (float) (e.lastKept + e.current) * 0.5f - e.area);
        const bool strayed = error > errorLimit;
        const bool paused = e.elapsed > maxInterval;
        point = (pitchBend ? ((strayed || paused) && changed) : (strayed || (paused && changed))) || force;
        if (point)
            e.area = e.current;
    }
    else if (gThinner.mode == 2)
    {
        // Each change of value becomes a point here, however small. In a mode other than 1 or 2 no
        // point is made, not even with force.
        point = changed || force;
    }
    if (point)
    {
        e.elapsed = 0;
        e.lastKept = e.current;
    }
    return point;
}

// --- thickener --------------------------------------------------------------

enum class ThickKind
{
    controller,
    pressure,
    pitchBend
};

// Sends at most one interpolated message per channel for this position and returns how many
// three-byte messages were written. A ramp that has sent a point is restarted from that point, so
// the next call works on the part still ahead.
uint8_t emitRamps (ml_thickener_block_t& block, ThickKind kind, uint8_t ccNum, uint16_t emitPeriod, uint32_t position,
                   uint8_t* out, int maxMessages)
{
    int n = 0;
    for (int i = 0; i < ML_THNR_CHANNELS; ++i)
    {
        auto& e = block.entries[i];
        if (block.channel[i] == ML_FREE || e.rampTicks == 0)
            continue;
        // A point needs emitPeriod ticks since the last one and as many left before the target.
        // With startTime 100, rampTicks 40 and emitPeriod 10, points go out at 110, 120 and 130;
        // at 140 the ramp is silent, so it does not send the target value itself.
        if (position < e.startTime + emitPeriod || (uint32_t) (e.rampTicks + e.startTime - position) < emitPeriod)
            continue;

        // Linear interpolation from the last sent point. For value 20, target 60 and 40 ticks,
        // position 110 after a start at 100 gives 10 x 40 / 40 + 20 = 30.
        const float v =
            (float) (position - e.startTime) * (((float) e.targetValue - e.value) / (float) e.rampTicks) + e.value;
        const long rounded = std::lround (v);
        const long before = std::lround (e.value);
        // Values are compared at the width in which they are sent. An unchanged value leaves the
        // ramp as it is, so a slow ramp keeps its start and is tried again at the next position
        // until the rounded value moves.
        const bool differs = kind == ThickKind::pitchBend ? (uint16_t) rounded != (uint16_t) before
                                                          : (uint8_t) rounded != (uint8_t) before;
        if (! differs)
            continue;
        // What does not fit now is sent at a later position: the ramp stays.
        if (n >= maxMessages)
            break;

        uint8_t* m = out + n++ * 3;
        const uint8_t channel = block.channel[i];
        switch (kind)
        {
            case ThickKind::controller:
                m[0] = (uint8_t) (0xB0 | channel);
                m[1] = ccNum;
                m[2] = (uint8_t) rounded;
                break;
            case ThickKind::pressure:
                m[0] = (uint8_t) (0xD0 | channel);
                m[1] = (uint8_t) rounded;
                // Channel pressure has one data byte; the third is padding to keep the three-byte
                // stride.
                m[2] = 0;
                break;
            case ThickKind::pitchBend:
                m[0] = (uint8_t) (0xE0 | channel);
                // A 14-bit bend is sent low seven bits first: 8192 becomes 0 and 64.
                m[1] = (uint8_t) (rounded & 0x7F);
                m[2] = (uint8_t) ((rounded >> 7) & 0x7F);
                break;
        }
        // The remaining length must be reduced before startTime moves, because it is measured from
        // the old start. The unrounded value is kept, so rounding does not build up and the slope
        // stays the same.
        e.rampTicks = (uint16_t) (e.rampTicks - (position - e.startTime));
        e.value = v;
        e.startTime = position;
    }
    return (uint8_t) n;
}

// Pitch bend has a reserved byte before its 16-bit value, hence the separate reader; the other
// controller records keep one byte right after the delta.
uint16_t recordValue (const uint8_t* rec)
{
    return ml_evtType (rec) == ML_EVT_PITCH_BEND ? ml_pbendValue (rec) : rec[3];
}

// --- overdub ----------------------------------------------------------------

ml_od_chanmap_t* findMap (uint32_t kind, uint8_t sourceChannel)
{
    for (auto& m : odState.maps)
        if (m.kind == kind && m.sourceChannel == sourceChannel)
            return &m;
    return nullptr;
}

/** The channel a source channel's notes of this kind go out on: 0 stays 0,
    others take their map's channel, 0xFF when there is none. */
uint8_t outputChannel (uint32_t kind, uint8_t sourceChannel)
{
    if (sourceChannel == 0)
        return 0;
    const auto* map = findMap (kind, sourceChannel);
    return map != nullptr ? map->mappedChannel : ML_FREE;
}

// Passes a missing channel on as a status byte of ML_FREE, so the message keeps its place in the
// output without naming a wrong channel.
uint8_t withChannel (uint8_t kindNibble, uint8_t channel)
{
    return channel == ML_FREE ? ML_FREE : (uint8_t) (kindNibble | channel);
}

// Looks up a tracker by note number alone: source channel and kind are ignored, so callers check
// the kind of the entry they get. Returns -1 when the note is not tracked.
int findOdNote (uint8_t note)
{
    for (int i = 0; i < ML_NUM_NOTE_TRACKERS; ++i)
        if (odState.notes[i].kind != ML_OD_FREE && odState.notes[i].note == note)
            return i;
    return -1;
}

// User and looped notes share these trackers, so a busy table can mean that a looped note has to
// give way to a new one.
bool allOdNotesBusy()
{
    for (const auto& n : odState.notes)
        if (n.kind == ML_OD_FREE)
            return false;
    return true;
}

/** Writes a looped note's note-off and forgets it. */
void endLoopedNote (int index, uint8_t outCh, uint8_t* out)
{
    // A copy is needed because marking the note inactive clears the tracker before its note and
    // channel are used again. The caller passes outCh in for a like reason: ending the last note
    // of a map also releases the map it would be looked up in.
    const ml_od_note_t entry = odState.notes[index];
    out[0] = withChannel (0x80, outCh);
    out[1] = entry.note;
    out[2] = 0;
    ml_odMarkNoteAsInactive (entry.note, ML_OD_LOOPED);
    ml_od_killNoteTrkrInSrcLpr (entry.note, entry.channel, outCh);
}

/** Loop time of the record at offset, on its grid when the slot quantises. */
uint32_t recordLoopTime (const ml_looper_t& lpr, uint32_t offset)
{
    uint32_t time = 0;
    // The record at offset is itself included, since its delta leads up to its own start. For
    // deltas 100, 50 and 30, the second record lies at 150. The walk also ends at the first size
    // of 0, which bounds it by writeIndex.
    for (uint32_t pos = 0, size; (size = ml_recordSizeAt (lpr, pos)) != 0 && pos <= offset; pos += size)
        time += ml_evtDelta (lpr.memory + pos);
    if (lpr.config.quantMode == 1 || lpr.config.quantMode == 2)
        time = ml_quantNoteTime (lpr, time);
    return time;
}
} // namespace

// --- thinner ------------------------------------------------------------------

void ml_thnr_reset()
{
    for (int g = 0; g < ML_THNR_NUM_CC_GROUPS; ++g)
    {
        auto& group = gThinner.cc[g];
        for (int i = 0; i < ML_THNR_CHANNELS; ++i)
        {
            group.channel[i] = ML_FREE;
            group.entries[i] = {};
        }
        group.maxInterval = ML_THNR_MAX_INTERVAL;
        group.recordType = thinnerRecordTypes[g];
        // The pressure group copies its own limit here and so keeps it, which makes it the one
        // place to set the limit for all controller groups.
        group.errorLimit = gThinner.cc[ML_THNR_PRESSURE].errorLimit;
    }
    for (int i = 0; i < ML_THNR_CHANNELS; ++i)
    {
        gThinner.pbend.channel[i] = ML_FREE;
        gThinner.pbend.entries[i] = {};
    }
    gThinner.pbend.maxInterval = ML_THNR_MAX_INTERVAL;
    gThinner.pbend.recordType = ML_EVT_PITCH_BEND;
    gThinner.lastProcessTime = 0;
}

// Runs one pass over all channels. Each entry measures the step from the same lastProcessTime,
// which is why that is moved on after the loops and not inside them.
void ml_thinner_process (uint8_t slot, uint32_t time)
{
    // The step is an unsigned difference, so a time that goes back, as when a loop starts over,
    // would wrap to a huge value. The reset puts lastProcessTime at 0 and the step is then time
    // itself.
    if (time < gThinner.lastProcessTime)
        ml_thnr_reset();
    for (int g = 0; g < ML_THNR_NUM_CC_GROUPS; ++g)
        for (int i = 0; i < ML_THNR_CHANNELS; ++i)
            ml_thnr_processSingleThinner (slot, g, i, time, false);
    for (int i = 0; i < ML_THNR_CHANNELS; ++i)
        ml_thnr_processSinglePbendThinner (slot, i, time, false);
    gThinner.lastProcessTime = time;
}

// The decision also runs for a free channel, so its counters move on, but no record is written for
// it.
void ml_thnr_processSingleThinner (uint8_t slot, int group, int position, uint32_t time, bool force)
{
    auto& g = gThinner.cc[group];
    const bool point = thinnerDecides (g.entries[position], time, g.errorLimit, g.maxInterval, false, force);
    if (point && g.channel[position] != ML_FREE)
        writeThinnerPoint (slot, g.recordType, g.channel[position], time, &g.entries[position].current, 1);
}

// Unlike the controller groups, a free channel is skipped before the decision and its entry stays
// untouched.
void ml_thnr_processSinglePbendThinner (uint8_t slot, int position, uint32_t time, bool force)
{
    auto& g = gThinner.pbend;
    if (g.channel[position] == ML_FREE)
        return;
    auto& e = g.entries[position];
    if (thinnerDecides (e, time, g.errorLimit, g.maxInterval, true, force))
    {
        // The first byte is the reserved one of the pitch bend record; the value follows low byte
        // first, as ml_pbendValue reads it.
        const uint8_t bytes[3] = { 0, (uint8_t) (e.current & 0xFF), (uint8_t) ((uint16_t) e.current >> 8) };
        writeThinnerPoint (slot, ML_EVT_PITCH_BEND, g.channel[position], time, bytes, 3);
    }
}

// Frees the channel in the controller groups and the pitch bend group together, so that a later
// user of the channel does not inherit the old note's line or area.
void ml_thnr_clrCcChannel (uint8_t channel)
{
    for (auto& g : gThinner.cc)
    {
        for (int i = 0; i < ML_THNR_CHANNELS; ++i)
        {
            if (g.channel[i] == channel)
            {
                g.channel[i] = ML_FREE;
                g.entries[i] = {};
            }
        }
    }
    for (int i = 0; i < ML_THNR_CHANNELS; ++i)
    {
        if (gThinner.pbend.channel[i] == channel)
        {
            gThinner.pbend.channel[i] = ML_FREE;
            gThinner.pbend.entries[i] = {};
        }
    }
}

// --- thickener ----------------------------------------------------------------

void ml_thickener_arm (uint8_t slot, const uint8_t* record, uint32_t position)
{
    auto& lpr = loopers[slot];
    if (lpr.thickenerMode != 1)
        return;

    int blockIndex;
    switch (ml_evtType (record))
    {
        case ML_EVT_CC_A:
            blockIndex = ML_THK_CC_A;
            break;
        case ML_EVT_CC_B:
            blockIndex = ML_THK_CC_B;
            break;
        case ML_EVT_CC_C:
            blockIndex = ML_THK_CC_C;
            break;
        case ML_EVT_CHAN_PRESSURE:
            blockIndex = ML_THK_PRESSURE;
            break;
        case ML_EVT_PITCH_BEND:
            blockIndex = ML_THK_PBEND;
            break;
        default:
            return;
    }

    auto& block = lpr.thickenerBlocks[blockIndex];
    const uint8_t channel = ml_evtChannel (record);
    int pos = -1;
    // An entry already held by this channel is preferred over a free one; taking the free one
    // first would give one channel two ramps that send against each other. With neither, the
    // record simply gets no ramp.
    for (int i = 0; i < ML_THNR_CHANNELS && pos < 0; ++i)
        if (block.channel[i] == channel)
            pos = i;
    for (int i = 0; i < ML_THNR_CHANNELS && pos < 0; ++i)
        if (block.channel[i] == ML_FREE)
            pos = i;
    if (pos < 0)
        return;
    block.channel[pos] = channel;

    auto& e = block.entries[pos];
    e.startTime = position;
    e.value = (float) recordValue (record);

    uint32_t nextTime = 0;
    const uint8_t* next = nullptr;
    // The ramp aims at the next record with the same first byte, meaning the same type and
    // channel, looked for up to thickenerMaxDt ahead. At position 480 with the next one at 600,
    // rampTicks is 120.
    if (ml_findNextEvt (slot, record[0], position, position + lpr.thickenerMaxDt, nextTime, next))
    {
        e.rampTicks = (uint16_t) (nextTime - position);
        e.targetValue = recordValue (next);
    }
    else
    {
        // With nothing to aim at, a length of 0 keeps the channel claimed but silent, since
        // emitRamps skips such entries. It also ends a ramp left from the previous record.
        e.rampTicks = 0;
        e.targetValue = (uint16_t) e.value;
    }
}

// Serves one controller or pressure block; ccNum has no effect for pressure, whose message carries
// no controller number.
uint8_t cc_thickener_get_messages (ml_thickener_block_t& block, uint8_t ccNum, bool pressure, uint16_t emitPeriod,
                                   uint32_t position, uint8_t* out, int maxMessages)
{
    return emitRamps (block, pressure ? ThickKind::pressure : ThickKind::controller, ccNum, emitPeriod, position, out,
                      maxMessages);
}

uint8_t ml_thickener_get_messages (uint8_t slot, uint32_t position, uint8_t* out, int maxMessages)
{
    auto& lpr = loopers[slot];
    if (lpr.thickenerMode == 0)
        return 0;

    // Playback asks every tick, and mostly no channel holds a ramp at all:
    // the free channels' bytes, taken four at a time, answer that first.
    uint32_t allFree = ~0u;
    for (const auto& block : lpr.thickenerBlocks)
    {
        static_assert (sizeof (block.channel) == sizeof (uint32_t), "four channels to a block");
        uint32_t channels;
        std::memcpy (&channels, block.channel, sizeof (channels));
        // The word stays all ones only while each byte is ML_FREE, 0xFF. A single channel 0..15
        // clears its upper four bits, whatever the byte order. The copy through memcpy avoids
        // reading the byte array through a wider pointer.
        allFree &= channels;
    }
    if (allFree == ~0u)
        return 0;

    const uint8_t ccNums[3] = { lpr.config.ccA, lpr.config.ccB, lpr.config.ccC };
    int n = 0;
    // The three controller blocks come first and in the order of ccNums, with pressure right after
    // them; this loop and the index b depend on that order. Each call gets the room that is left,
    // so the total stays within maxMessages.
    for (int b = ML_THK_CC_A; b <= ML_THK_PRESSURE; ++b)
        n += cc_thickener_get_messages (lpr.thickenerBlocks[b], b < ML_THK_PRESSURE ? ccNums[b] : 0,
                                        b == ML_THK_PRESSURE, lpr.thickenerEmitPrd, position, out + n * 3,
                                        maxMessages - n);
    n += emitRamps (lpr.thickenerBlocks[ML_THK_PBEND], ThickKind::pitchBend, 0, lpr.thickenerEmitPrd, position,
                    out + n * 3, maxMessages - n);
    return (uint8_t) n;
}

// --- overdub ------------------------------------------------------------------

ml_od_chanmap_t* ml_odCheckAddSourceRecChannelMapping (uint32_t kind, uint8_t sourceChannel, bool addReference)
{
    if (auto* map = findMap (kind, sourceChannel))
    {
        // The count is the number of notes that keep the map alive. A controller asks without a
        // reference, as it has no note-off that would give it back.
        if (addReference)
            ++map->refCount;
        return map;
    }
    for (auto& m : odState.maps)
    {
        if (m.kind != ML_OD_FREE)
            continue;
        m.kind = kind;
        m.sourceChannel = sourceChannel;
        m.mappedChannel = ML_FREE;
        // Channel 0 passes through unmapped, so 1 to 15 are handed out, lowest free first. User
        // and looped maps draw on the same flags and so do not get the same output channel. If all
        // are taken, the map is still made, with ML_FREE as its channel.
        for (uint8_t c = 1; c < 16; ++c)
        {
            if (! odState.mappedChannelInUse[c])
            {
                odState.mappedChannelInUse[c] = 1;
                m.mappedChannel = c;
                break;
            }
        }
        m.refCount = addReference ? 1 : 0;
        return &m;
    }
    return nullptr;
}

// Releases the first tracker with this note and kind, and with it one reference of its channel
// map. Two notes on source channel 3 share a map with a count of 2: the first release leaves 1,
// the second frees the map and its output channel.
void ml_odMarkNoteAsInactive (uint8_t note, uint32_t kind)
{
    for (auto& n : odState.notes)
    {
        if (n.kind != kind || n.note != note)
            continue;
        if (auto* map = findMap (kind, n.channel))
        {
            // The guard keeps a map that was made without a reference from wrapping below 0.
            if (map->refCount > 0)
                --map->refCount;
            if (map->refCount == 0)
            {
                // A map that got no output channel holds ML_FREE, which would index beyond the
                // flags.
                if (map->mappedChannel < 16)
                    odState.mappedChannelInUse[map->mappedChannel] = 0;
                *map = {};
                map->mappedChannel = ML_FREE;
            }
        }
        n = {};
        n.note = ML_FREE;
        return;
    }
}

// Stops the source slot from playing on a note that overdub has ended. A playing note holds just
// the offset of its record, so note and channel are read back from event memory, after checking
// that all eight bytes lie inside it.
void ml_od_killNoteTrkrInSrcLpr (uint8_t note, uint8_t sourceChannel, uint8_t outputChannel)
{
    ml_thnr_clrCcChannel (outputChannel);
    auto& source = loopers[lState.overdubSourceSlot];
    for (auto& pn : source.playingNotes)
    {
        if (! pn.active || pn.recordOffset + 8 > ML_MEMORY_SIZE)
            continue;
        const uint8_t* rec = source.memory + pn.recordOffset;
        if (rec[3] == note && ml_evtChannel (rec) == sourceChannel)
        {
            pn = {};
            return;
        }
    }
}

// Lets the user take over a pitch the loop is sounding. The other looped notes of the same source
// channel end too, because they share its output channel. Returns the number of note-offs, or 0 if
// the pitch is free or held by the user.
uint8_t ml_odHandleUserInputCutoffLooperNote (uint8_t note, uint8_t* out)
{
    const int index = findOdNote (note);
    if (index < 0 || odState.notes[index].kind != ML_OD_LOOPED)
        return 0;

    const uint8_t sourceChannel = odState.notes[index].channel;
    // Looked up once before any note ends: the last release frees the map, and a later lookup
    // would find no channel.
    const uint8_t outCh = outputChannel (ML_OD_LOOPED, sourceChannel);
    int n = 0;
    endLoopedNote (index, outCh, out + n++ * 3);
    for (int j = 0; j < ML_NUM_NOTE_TRACKERS; ++j)
        if (odState.notes[j].kind == ML_OD_LOOPED && odState.notes[j].channel == sourceChannel)
            endLoopedNote (j, outCh, out + n++ * 3);

    if (sourceChannel == 0)
        ml_api_dumpLprMem (lState.overdubSourceSlot);
    return (uint8_t) n;
}

// Frees tracker room by ending a looped note. User notes are not candidates, and neither is a
// looped note that started exactly at time, so the result can be 0 even with a full table.
uint8_t ml_od_cutOffOldestLoopedNote (uint32_t time, uint8_t* out)
{
    uint32_t c = time;
    int choice = -1;
    for (int i = 0; i < ML_NUM_NOTE_TRACKERS; ++i)
    {
        if (odState.notes[i].kind != ML_OD_LOOPED)
            continue;
        const uint32_t s = odState.notes[i].startTime;
        // Start times are loop positions, so one later than time counts as coming from before the
        // loop started over, and as older. At time 500, starts 300 and 100 give 100; with 1800
        // among them, 1800 is chosen.
        if ((s < c && c <= time) || (s > time && s > c))
        {
            choice = i;
            c = s;
        }
    }
    if (choice < 0)
        return 0;

    const ml_od_note_t chosen = odState.notes[choice];
    const uint8_t outCh = outputChannel (ML_OD_LOOPED, chosen.channel);
    int n = 0;
    endLoopedNote (choice, outCh, out + n++ * 3);
    for (int j = 0; j < ML_NUM_NOTE_TRACKERS; ++j)
        if (odState.notes[j].kind == ML_OD_LOOPED && odState.notes[j].channel == outCh &&
            odState.notes[j].startTime == chosen.startTime)
            endLoopedNote (j, outCh, out + n++ * 3);

    if (chosen.channel == 0)
        ml_api_dumpLprMem (lState.overdubSourceSlot);
    return (uint8_t) n;
}

// Sends the note-off on the channel the note went out on, taken from its tracker and not from the
// message. A note the user does not hold gives 0, so the release of a dropped or unknown note is
// swallowed.
uint8_t ml_odHandleMidiNoteOffOverdub (const uint8_t* msg, uint8_t* out)
{
    const int index = findOdNote (msg[1]);
    if (index < 0 || odState.notes[index].kind != ML_OD_USER)
        return 0;
    // Must come before the note is marked inactive, which may free the map this lookup needs.
    out[0] = withChannel (0x80, outputChannel (ML_OD_USER, odState.notes[index].channel));
    out[1] = msg[1];
    out[2] = msg[2];
    ml_odMarkNoteAsInactive (msg[1], ML_OD_USER);
    return 1;
}

// Turns a batch of user messages into what is to sound and be recorded, in input order. Notes get
// a tracker and a mapped channel, controllers follow the channel of their note, and channel 0
// controllers go through a small table.
uint8_t ml_handle_midi_overdub (uint32_t time, uint8_t count, const uint8_t* in, uint8_t* out)
{
    // One input writes at most four note-offs and itself; the translation has
    // room for 16 messages, and input beyond that room is dropped.
    constexpr int worstCase = ML_NUM_NOTE_TRACKERS + 1;
    const auto& target = loopers[lState.overdubTargetSlot];
    int n = 0;

    // With room for 16 and a worst case of 5, the last input is taken at n = 11 and can fill the
    // output exactly.
    for (int i = 0; i < count && ML_OD_MAX_MSGS - n >= worstCase; ++i)
    {
        const uint8_t* msg = in + i * 3;
        const uint8_t kind = msg[0] & 0xF0;
        const uint8_t channel = msg[0] & 0x0F;
        if (msg[0] >= 0xF0 || kind == 0xA0 || kind == 0xC0)
            continue;

        if (kind == 0x80)
        {
            n += ml_odHandleMidiNoteOffOverdub (msg, out + n * 3);
            continue;
        }

        if (kind == 0x90)
        {
            // A pitch sounding from the loop is ended first, so the same note is not started
            // twice.
            if (findOdNote (msg[1]) >= 0)
                n += ml_odHandleUserInputCutoffLooperNote (msg[1], out + n * 3);
            if (allOdNotesBusy())
            {
                const uint8_t cut = ml_od_cutOffOldestLoopedNote (time, out + n * 3);
                // Nothing could be cut, so there is no tracker for the note. It is dropped whole,
                // before a map reference is taken that no note-off would return.
                if (cut == 0)
                    continue;
                n += cut;
            }
            for (auto& e : odState.notes)
            {
                if (e.kind != ML_OD_FREE)
                    continue;
                e = { msg[1], channel, time, ML_OD_USER };
                break;
            }
            // The reference has to be added before the output channel is looked up, since this
            // call may be what creates the map.
            ml_odCheckAddSourceRecChannelMapping (ML_OD_USER, channel, true);
            uint8_t* m = out + n++ * 3;
            m[0] = withChannel (0x90, outputChannel (ML_OD_USER, channel));
            m[1] = msg[1];
            m[2] = msg[2];
            continue;
        }

        if (channel != 0)
        {
            const auto* map = findMap (ML_OD_USER, channel);
            if (map == nullptr || map->mappedChannel == ML_FREE)
            {
                // The controller belongs to a note of this batch still to come.
                int noteIndex = -1;
                for (int j = i; j < count && noteIndex < 0; ++j)
                    if (in[j * 3] == (0x90 | channel))
                        noteIndex = j;
                if (noteIndex < 0 || in[noteIndex * 3 + 1] == 0)
                    continue;
                // Makes room ahead of the note, choosing as the note-on will: the same pitch if it
                // is tracked, else the oldest looped note. Without it the controller could claim a
                // channel for a note that is then dropped.
                if (allOdNotesBusy())
                {
                    const uint8_t found = in[noteIndex * 3 + 1];
                    const uint8_t cut = findOdNote (found) >= 0
                                            ? ml_odHandleUserInputCutoffLooperNote (found, out + n * 3)
                                            : ml_od_cutOffOldestLoopedNote (time, out + n * 3);
                    if (cut == 0)
                        continue;
                    n += cut;
                }
                // No reference is taken here; the note-on later in the batch adds it. Counting
                // both would leave the map at 1 after the note-off and keep its channel in use.
                map = ml_odCheckAddSourceRecChannelMapping (ML_OD_USER, channel, false);
            }
            uint8_t* m = out + n++ * 3;
            m[0] = map != nullptr ? withChannel (kind, map->mappedChannel) : ML_FREE;
            m[1] = msg[1];
            m[2] = msg[2];
            continue;
        }

        uint8_t key;
        // Controller numbers end at 127, so 128 and 129 let pitch bend and pressure share the
        // table without a clash. On channel 0, controllers other than the target's three are
        // dropped.
        if (kind == 0xE0)
            key = 128;
        else if (kind == 0xD0)
            key = 129;
        else if (msg[1] == target.config.ccA || msg[1] == target.config.ccB || msg[1] == target.config.ccC)
            key = msg[1];
        else
            continue;

        // An existing entry for the key is looked for first, over the whole table, so that a free
        // place before it is not claimed as a duplicate. With no match and no free place the
        // message is dropped.
        ml_od_global_cc_t* entry = nullptr;
        for (auto& g : odState.globalCcs)
            if (g.key == key && entry == nullptr)
                entry = &g;
        for (auto& g : odState.globalCcs)
        {
            if (entry != nullptr)
                break;
            if (g.key == ML_FREE)
            {
                entry = &g;
                entry->key = key;
                entry->active = 1;
            }
        }
        if (entry == nullptr)
            continue;
        entry->value = msg[2];
        // An inactive entry still remembers the value, but its message is held back.
        if (entry->active)
        {
            uint8_t* m = out + n++ * 3;
            m[0] = msg[0];
            m[1] = msg[1];
            m[2] = msg[2];
        }
    }
    return (uint8_t) n;
}

// Turns the finished target into the slot that plays and empties the old source for the next pass.
// Order matters: sounding notes are carried over while the maps still use the old source channels
// and the source still has its writeIndex.
void ml_od_swap()
{
    const uint8_t src = lState.overdubSourceSlot;
    const uint8_t tgt = lState.overdubTargetSlot;
    auto& source = loopers[src];
    auto& target = loopers[tgt];

    target.readIndex = 0;
    target.readTime = 0;
    ml_quant_initSingleQueue (target.quantiser, true);
    ml_quant_initSingleQueue (target.quantiser, false);
    ml_quant_initSingleQueue (source.quantiser, false);

    // Notes still held finish their records in the source slot.
    for (int i = 0; i < ML_NUM_NOTE_TRACKERS; ++i)
    {
        auto& t = lprInState[tgt].notes[i];
        if (t.note == ML_FREE)
            continue;
        auto& s = lprInState[src].notes[i];
        s.note = t.note;
        s.channel = t.channel;
        s.startTime = t.startTime;
        // Marks a note whose start has no record in this slot. At the next swap, 65535 + 8 lies
        // far beyond the 4096-byte memory, so the bounds check skips it.
        s.recordOffset = 0xFFFF;
        s.inSourceLooper = 1;
        t.inSourceLooper = 1;
    }

    for (auto& pn : source.playingNotes)
    {
        if (! pn.active || pn.recordOffset + 8 > ML_MEMORY_SIZE)
            continue;
        const uint8_t* rec = source.memory + pn.recordOffset;
        const int od = findOdNote (rec[3]);
        if (od < 0 || odState.notes[od].kind != ML_OD_LOOPED)
            continue;
        const uint8_t outCh = outputChannel (ML_OD_LOOPED, ml_evtChannel (rec));

        // Only a note whose record the target holds can be continued there.
        int held = -1;
        for (int j = 0; j < ML_NUM_NOTE_TRACKERS && held < 0; ++j)
            if (lprInState[tgt].notes[j].note == rec[3] && lprInState[tgt].notes[j].channel == outCh)
                held = j;
        if (held < 0)
            continue;
        const uint32_t targetOffset = lprInState[tgt].notes[held].recordOffset;
        // Eight bytes are about to be touched, so the whole note record must lie in the written
        // part of the target.
        if (targetOffset + 8 > target.writeIndex || targetOffset + 8 > target.memorySize)
            continue;
        // The note is still held in the target, so its record takes release velocity and duration
        // from the source record it continues.
        target.memory[targetOffset + 5] = rec[5];
        target.memory[targetOffset + 6] = rec[6];
        target.memory[targetOffset + 7] = rec[7];

        for (auto& tn : target.playingNotes)
        {
            if (tn.active)
                continue;
            tn.recordOffset = targetOffset;
            // The start comes from the source's own timeline. This walk depends on the source's
            // writeIndex and so has to happen before that is set to 0 below.
            tn.startTime = recordLoopTime (source, pn.recordOffset);
            tn.duration = ml_noteDuration (rec);
            tn.velocityOff = rec[5];
            tn.active = 1;
            break;
        }
    }
    for (auto& pn : source.playingNotes)
    {
        pn.recordOffset = 0;
        pn.startTime = 0;
        pn.active = 0;
    }

    // Looped notes and their maps now live on their output channels.
    uint8_t newChannels[ML_NUM_NOTE_TRACKERS];
    // Read through the maps before these are rewritten. A looped note from channel 3 that goes out
    // on 7 becomes channel 7, and its map then leads from 7 to 7, so the note keeps its output
    // channel when the target plays.
    for (int i = 0; i < ML_NUM_NOTE_TRACKERS; ++i)
        newChannels[i] = odState.notes[i].kind == ML_OD_LOOPED ? outputChannel (ML_OD_LOOPED, odState.notes[i].channel)
                                                               : odState.notes[i].channel;
    for (int i = 0; i < ML_NUM_NOTE_TRACKERS; ++i)
        odState.notes[i].channel = newChannels[i];
    for (auto& m : odState.maps)
        if (m.kind == ML_OD_LOOPED && m.sourceChannel != 0)
            m.sourceChannel = m.mappedChannel;

    // Deltas in the emptied slot are counted from the loop start again.
    lprInState[src].lastRecordTime = 0;
    target.inputId = source.inputId;
    target.nBars = source.nBars;
    target.isPlaying = 1;
    target.isOverdubbing = 1;
    source.isPlaying = 0;
    source.isOverdubbing = 0;
    source.inputId = 4;
    source.readIndex = 0;
    // This alone empties the event memory: walks end at writeIndex, so the old bytes can stay.
    source.writeIndex = 0;
    lState.overdubSourceSlot = tgt;
    lState.overdubTargetSlot = src;
}
