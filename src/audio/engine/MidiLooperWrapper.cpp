#include "audio/engine/MidiLooperWrapper.h"

#include "audio/engine/MidiLooper.h"
#include "device/state/LumoLoopData.h"
#include "device/state/LumoMode.h"
#include "device/state/LumoQuantize.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace
{
/** Held for a whole conversion: the looper's state is global. */
std::mutex& looperLock()
{
    static std::mutex lock;
    return lock;
}

uint8_t* const slotMemories[ML_NUM_LOOPERS] = { ml0_memory, ml1_memory, ml2_memory, ml3_memory, ml4_memory };

/** Messages one step may write: a full playback call and the stop's note-offs. */
constexpr int stepBufferMessages = 341;

int slotServing (int part)
{
    for (int i = 0; i < ML_NUM_LOOPERS; ++i)
        if (loopers[i].inputId == (uint32_t) part)
            return i;
    return -1;
}

bool slotBusy (const ml_looper_t& lpr)
{
    return lpr.isRecording || lpr.isPlaying || lpr.isOverdubbing;
}

int partIndexOf (const juce::ValueTree& loopData)
{
    const auto id = LumoMode::getModeId (loopData.getParent().getProperty ("name").toString());
    const int index = LumoMode::toPartIndex (id);
    return index >= 0 ? index : 4;
}

juce::String partName (int partIndex)
{
    return LumoMode::getName (partIndex >= 0 && partIndex <= 3 ? LumoMode::fromPartIndex (partIndex)
                                                               : LumoMode::Invalid);
}

uint32_t readUint32 (const juce::ValueTree& tree, const juce::Identifier& id)
{
    return (uint32_t) (juce::int64) tree.getProperty (id, 0);
}

/** True when no controller ramp of the slot is armed: the thickener then
    writes nothing and changes nothing. */
bool thickenerIdle (const ml_looper_t& lpr)
{
    if (lpr.thickenerMode == 0)
        return true;
    for (const auto& block : lpr.thickenerBlocks)
        for (const auto channel : block.channel)
            if (channel != ML_FREE)
                return false;
    return true;
}

/** The loop position from which a step of the slot serving part, last
    stepped at position, may do more than move its position on: the next
    record due, the first a sounding note could end at, or the loop's end.
    Steps before it write nothing and leave the slot as they found it, but
    for its last play time. 0 when any step may act: input waiting or being
    recorded, a stop, messages held back, an armed ramp or a quantised walk. */
uint32_t quietUntil (uint8_t slot, int part, uint32_t position)
{
    const auto& lpr = loopers[slot];
    if (! lpr.isPlaying || lpr.isRecording || lpr.isOverdubbing || lpr.stopRequested || lState.globalLoopBars == 0 ||
        lpr.lastPlayTime != position || playbackStartBuf[slot].count != 0 ||
        lpr.config.quantMode != LumoQuantize::kQuantizeAsRecorded || ! thickenerIdle (lpr))
        return 0;
    if (part < ML_NUM_INPUTS)
    {
        const auto& ring = usrInputBuf[part];
        if (ring.full || ring.readPos != ring.writePos)
            return 0;
    }

    const uint32_t L = ml_loopLengthTicks (slot);
    uint32_t quiet = L;
    if (const uint32_t size = ml_recordSizeAt (lpr, lpr.readIndex); size != 0)
    {
        const uint8_t* rec = lpr.memory + lpr.readIndex;
        const uint8_t type = ml_evtType (rec);
        if (type == ML_EVT_NOTE || (type >= ML_EVT_CHAN_PRESSURE && type <= ML_EVT_CC_C))
            quiet = std::min (quiet, lpr.readTime + ml_evtDelta (rec));
    }
    for (const auto& note : lpr.playingNotes)
    {
        if (! note.active || note.recordOffset + 8 > ML_MEMORY_SIZE)
            continue;
        // A note begun after the position and running over the loop's end
        // ends at its remainder instead.
        const uint32_t end = note.startTime + note.duration;
        quiet = std::min (quiet, end);
        if (end > L && L != 0)
            quiet = std::min (quiet, end % L);
    }
    return quiet;
}

/** One part's loop as read from its tree. */
struct PartLoop
{
    int partIndex = 4;
    uint32_t writeIndex = 0;
    uint32_t recordStartTime = 0;
    uint32_t recordStopTime = 0;
    uint32_t lastEventTime = 0;
    uint16_t nBars = 0;
    juce::MemoryBlock events;
};

PartLoop readPartLoop (const juce::ValueTree& tree)
{
    PartLoop loop;
    loop.partIndex = partIndexOf (tree);
    loop.writeIndex = readUint32 (tree, LumoLoopData::WriteIndexPropertyId);
    loop.recordStartTime = readUint32 (tree, LumoLoopData::RecordStartTimePropertyId);
    loop.recordStopTime = readUint32 (tree, LumoLoopData::RecordStopTimePropertyId);
    loop.lastEventTime = readUint32 (tree, LumoLoopData::LastEventTimePropertyId);
    loop.nBars = (uint16_t) readUint32 (tree, LumoLoopData::NBarsPropertyId);

    // Text that is not Base64 carries no loop.
    juce::MemoryOutputStream decoded;
    if (juce::Base64::convertFromBase64 (decoded, tree.getProperty (LumoLoopData::EventDataPropertyId).toString()))
        loop.events.replaceAll (decoded.getData(), decoded.getDataSize());
    return loop;
}
} // namespace

MidiLooperWrapper::MidiLooperWrapper()
{
    const std::lock_guard<std::mutex> guard (looperLock());
    configureLibrary();
}

MidiLooperWrapper::~MidiLooperWrapper() = default;

void MidiLooperWrapper::configureLibrary()
{
    for (auto& ring : usrInputBuf)
        ring = {};

    for (int i = 0; i < ML_NUM_LOOPERS; ++i)
    {
        auto& lpr = loopers[i];
        lpr = {};
        lpr.config = { 120, 480, 4, 0, 120, 240, 1, 0, 1, 1000.0f, 25000.0f, 1, 74, 75, 1, 20, 3000, 240 };
        ml_quant_initSingleQueue (lpr.quantiser, false);
        lpr.memory = slotMemories[i];
        lpr.memorySize = ML_MEMORY_SIZE;
        lpr.inputId = (uint32_t) i;
        lpr.thickenerEmitPrd = lpr.config.thickenerEmitPrd;
        lpr.thickenerMaxDt = lpr.config.thickenerMaxDt;
        lpr.thickenerMode = lpr.config.thickenerMode;
        for (auto& block : lpr.thickenerBlocks)
            std::memset (block.channel, ML_FREE, sizeof (block.channel));
        playbackStartBuf[i] = {};

        auto& in = lprInState[i];
        in = {};
        for (auto& note : in.notes)
            note.note = ML_FREE;
    }

    gThinner = {};
    gThinner.cc[ML_THNR_PRESSURE].errorLimit = loopers[0].config.cc_error_limit;
    gThinner.pbend.errorLimit = loopers[0].config.pbend_error_limit;
    ml_thnr_reset();
    gThinner.mode = loopers[0].config.thinnerMode;

    lState = {};
    lState.loopMultiplier = 1;
    lState.globalLoopSet = 1;
    lState.overdubTargetSlot = 4;

    odState = {};
    for (auto& note : odState.notes)
        note.note = ML_FREE;
    for (auto& map : odState.maps)
        map.mappedChannel = ML_FREE;
    for (auto& cc : odState.globalCcs)
        cc.key = ML_FREE;
}

juce::Array<juce::MidiMessageSequence> MidiLooperWrapper::process (const juce::Array<juce::ValueTree>& loopDataTrees,
                                                                   int loops)
{
    const std::lock_guard<std::mutex> guard (looperLock());

    // Another wrapper may have run a conversion since this one was made.
    configureLibrary();
    std::fill (std::begin (prevTick), std::end (prevTick), 0u);

    std::vector<PartLoop> parts;
    uint16_t longest = 0;
    for (const auto& tree : loopDataTrees)
    {
        parts.push_back (readPartLoop (tree));
        longest = std::max (longest, parts.back().nBars);
    }

    bool anyBusy = false;
    for (const auto& lpr : loopers)
        anyBusy = anyBusy || slotBusy (lpr);
    if (! anyBusy)
        lState.globalLoopBars = longest;

    for (const auto& part : parts)
    {
        const int slot = slotServing (part.partIndex);
        if (slot < 0 || slotBusy (loopers[slot]))
            continue;
        auto& lpr = loopers[slot];

        // A song's writeIndex is trusted no further than the bytes it came
        // with and the memory: beyond either lie bytes of no loop.
        const auto copied = (uint32_t) std::min<size_t> (part.events.getSize(), ML_MEMORY_SIZE);
        std::memset (lpr.memory, 0, ML_MEMORY_SIZE);
        if (copied > 0)
            std::memcpy (lpr.memory, part.events.getData(), copied);
        lpr.writeIndex = std::min (part.writeIndex, copied);
        lpr.recordStartTime = part.recordStartTime;
        lpr.recordStopTime = part.recordStopTime;
        lpr.lastEventTime = part.lastEventTime;
        lpr.nBars = longest;
        lState.globalLoopBars = std::max (lState.globalLoopBars, longest);
    }

    const int64_t G = (int64_t) lState.loopMultiplier * lState.globalLoopBars * ML_TICKS_PER_BEAT * 4;

    juce::Array<juce::MidiMessageSequence> result;
    for (int k = 0; k < (int) parts.size(); ++k)
    {
        juce::MidiMessageSequence sequence;
        sequence.addEvent (juce::MidiMessage::textMetaEvent (3, partName (k)));

        const int slot = slotServing (k);
        if (slot >= 0)
        {
            auto& lpr = loopers[slot];
            if (! lpr.isPlaying)
            {
                lpr.stopRequested = 0;
                lpr.isPlaying = 1;
                ml_quant_initSingleQueue (lpr.quantiser, false);
                ml_fastForwardPlaybackToAbsoluteTick ((uint8_t) slot, 0);
                prevTick[k] = 0xFFFFFFFFu;
            }

            // Most ticks play nothing: runs of them only move the position
            // and play time on, as their steps would have. A run keeps the
            // distance between position and tick, so no step of it would
            // have found the two equal unless the first did.
            uint32_t quiet = 0;
            int64_t tickOffset = 0;
            for (int pass = 0; pass < loops; ++pass)
            {
                for (int64_t tick = 0; tick < G - 1;)
                {
                    const uint32_t h = prevTick[k] + 1;
                    if (h < quiet && prevTick[k] != (uint32_t) tick)
                    {
                        const auto run = std::min<int64_t> (quiet - h, G - 1 - tick);
                        prevTick[k] += (uint32_t) run;
                        lpr.lastPlayTime = prevTick[k];
                        tick += run;
                        continue;
                    }
                    step ((uint32_t) tick, k, tickOffset, sequence);
                    quiet = quietUntil ((uint8_t) slot, k, prevTick[k]);
                    ++tick;
                }
                if (pass == loops - 1)
                {
                    lpr.isPlaying = 0;
                    lpr.stopRequested = 1;
                    step ((uint32_t) (G - 1), k, tickOffset, sequence);
                }
                tickOffset += G - 1;
            }
        }

        sequence.sort();
        sequence.updateMatchedPairs();
        result.add (std::move (sequence));
    }
    return result;
}

void MidiLooperWrapper::step (uint32_t tick, int part, int64_t tickOffset, juce::MidiMessageSequence& sequence)
{
    const int slotIndex = slotServing (part);
    if (slotIndex < 0 || part >= numParts)
        return;
    const auto slot = (uint8_t) slotIndex;
    auto& lpr = loopers[slot];
    const uint32_t L = ml_loopLengthTicks (slot);

    if (L == 0)
    {
        prevTick[part] = tick;
        ml_api_processUsrInput (tick, (uint8_t) part);
        return;
    }
    if (prevTick[part] == tick)
        return;

    uint32_t h = prevTick[part] + 1;
    if (h < L + lpr.config.quantBarEndSnapTicks)
    {
        if (h >= L)
            h -= L;
    }
    else
    {
        // Lost track of the loop: pick it up again from the bar grid.
        const uint32_t bar = ML_TICKS_PER_BAR * lState.loopMultiplier;
        uint32_t u = bar;
        while (bar != 0 && u < tick)
            u += bar;
        h = tick + L - u;
    }
    prevTick[part] = h;

    ml_api_processUsrInput (h, (uint8_t) part);

    uint8_t buffer[stepBufferMessages * 3];
    int n = 0;
    if (lpr.isPlaying && ! lpr.isRecording && lState.globalLoopBars != 0)
        n = ml_handle_playback (slot, h, buffer, ML_MAX_PLAYBACK_MSGS, false);

    if (lpr.stopRequested)
    {
        lpr.stopRequested = 0;
        for (auto& note : lpr.playingNotes)
        {
            if (! note.active || note.recordOffset + 8 > ML_MEMORY_SIZE)
                continue;
            const uint8_t* rec = lpr.memory + note.recordOffset;
            uint8_t* m = buffer + n++ * 3;
            m[0] = (uint8_t) (0x80 | ml_evtChannel (rec));
            m[1] = rec[3];
            m[2] = rec[5];
            note = {};
        }
    }

    const double time = (double) (tickOffset + tick);
    for (int i = 0; i < n; ++i)
    {
        // Each message as long as its status implies (two bytes for channel
        // pressure and program change): a stray byte would become a
        // running-status event in a file and a value of its own in a render.
        // Data bytes keep to seven bits, so corrupt records never put a
        // status byte into a file.
        const uint8_t* m = buffer + i * 3;
        if ((m[0] & 0x80) == 0 || m[0] >= 0xF0)
            continue;
        const int length = juce::MidiMessage::getMessageLengthFromFirstByte (m[0]);
        const uint8_t bytes[3] = { m[0], (uint8_t) (m[1] & 0x7F), (uint8_t) (m[2] & 0x7F) };
        juce::MidiMessage message (bytes, length, time);
        if (part == 3 && message.getChannel() != 0)
            message.setChannel (10);
        sequence.addEvent (message);
    }
}
