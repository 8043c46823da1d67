/*
 * Renders the engine in blocks of 32 frames and delivers them as floats in whatever lengths the
 * host asks for, keeping unused frames for the next call. Other threads never wait on a lock here:
 * patch bytes are written atomically and flagged, MIDI and jobs go through queues, and sample sets
 * are handed over with numbered tickets. The renderer takes flagged updates first, then jobs, then
 * MIDI before each 32-frame block. While audio is stopped, jobs and sample sets are applied
 * directly on the calling thread.
 */
#include "audio/engine/EngineAudioSource.h"
#include "audio/engine/EngineParameterTables.h"

#include "audio/engine/EnginePatchDefaults.h"

#include <cstring>

namespace
{
// Maps a part to the block that editors write: 0 to 2 are synths, 3 the kit, 4 the mixer. Any
// other part gives null and size 0, which callers use as their bounds check.
uint8_t* blockBytes (EngineAudioSource& s, int part, int& size) noexcept
{
    if (part >= 0 && part <= 2)
    {
        size = SynthPatch::size;
        return s.synthPatches[part].bytes;
    }
    if (part == 3)
    {
        size = (int) sizeof (KitPatch);
        return s.kitPatch.bytes();
    }
    if (part == 4)
    {
        size = MixerPatch::size;
        return s.mixerPatch.bytes;
    }
    size = 0;
    return nullptr;
}

/** Byte copies that may meet a writer on another thread: each byte is a whole value. */
void copyBytes (uint8_t* to, const uint8_t* from, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        to[i] = std::atomic_ref<uint8_t> (const_cast<uint8_t&> (from[i])).load (std::memory_order_relaxed);
}
} // namespace

EngineAudioSource::EngineAudioSource()
{
    for (auto& p : synthPatches)
        p = EnginePatchDefaults::defaultLeadPatch;
    kitPatch = EnginePatchDefaults::defaultKitPatch;
    mixerPatch = EnginePatchDefaults::defaultMixerParams;
    for (int p = 0; p < 3; ++p)
        engineSynthPatches[p] = synthPatches[p];
    engineKitPatch = kitPatch;
    engineMixerPatch = mixerPatch;

    for (int p = 0; p < 4; ++p)
    {
        auto* manager = new SampleSetManager (engineState, p,
                                              [this] (int part, const stSampleSet* set, const short** data)
                                              { return handOffSampleSet (part, set, data); });
        // Lets the manager ask later whether a hand-off that timed out has been applied after all.
        manager->lastHandOffTaken = [this, p] { return allHandOffsApplied (p); };
        sampleSetManagers.add (manager);
    }
    numLeftoverFrames = 0;
}

// The two numbers differ from the moment a ticket is drawn until the renderer echoes it, also
// after the waiting caller has given up.
bool EngineAudioSource::allHandOffsApplied (int part) const noexcept
{
    return handOffApplied[part].load (std::memory_order_acquire) ==
           handOffRequested[part].load (std::memory_order_acquire);
}

EngineAudioSource::~EngineAudioSource()
{
    // Cleared first so that nothing reported during the teardown reaches a listener. The managers
    // then go from last to first, which keeps the remaining indices valid.
    onMessage = nullptr;
    for (int i = sampleSetManagers.size(); --i >= 0;)
        sampleSetManagers.remove (i);
    stopTimer();
}

void EngineAudioSource::report (const juce::String& text) const
{
    if (onMessage)
        onMessage (text);
}

bool EngineAudioSource::onAudioThread() const noexcept
{
    return audioThread.load (std::memory_order_relaxed) == std::this_thread::get_id();
}

void EngineAudioSource::prepareToPlay (int, double)
{
    numLeftoverFrames = 0;
    engine.silenceAll();
    // Pretending the last output was stereo makes a first mono block count as a change and raise
    // the warning.
    outputWasStereo = true;
    // Until the first callback this thread counts as the audio thread, so a sample set handed over
    // from it is applied directly instead of waiting for a renderer.
    audioThread = std::this_thread::get_id();
    audioRunning = true;
    doPartUpdates();
    monoWarningPending = false;
    startTimer (500);
}

void EngineAudioSource::releaseResources()
{
    // From here on jobs and sample sets no longer wait for the renderer but run on their caller's
    // thread.
    audioRunning = false;
    numLeftoverFrames = 0;
    stopTimer();
}

void EngineAudioSource::applySampleSlot (int part, const stSampleSet* set, const short** data) noexcept
{
    auto& slot = engine.sampleSlots[part];
    // A slot holds both pointers or neither; half a pair empties it.
    if (set != nullptr && data != nullptr)
        slot = { set, data };
    else
        slot = {};
}

void EngineAudioSource::copyBlockForEngine (int part) noexcept
{
    int size = 0;
    const uint8_t* from = blockBytes (*this, part, size);
    // The engine works from its own copy, so clamping and the mono overrides never alter the block
    // that readPatchByte() returns. The part must be 0 to 4.
    uint8_t* to =
        part <= 2 ? engineSynthPatches[part].bytes : (part == 3 ? engineKitPatch.bytes() : engineMixerPatch.bytes);
    copyBytes (to, from, size);

    // Whatever wrote the bytes (a preset, the instrument, an edit), the
    // engine only ever sees values within their rows' ranges; the blocks
    // themselves keep what was written.
    if (part <= 2)
        synth_voice_parameters.clampBlock (to);
    else if (part == 4)
        mixer_parameters.clampBlock (to);
    else
        engineKitPatch.clampToRanges();
}

void EngineAudioSource::doPartUpdates() noexcept
{
    applyUpdates (takeUpdates());
}

EngineAudioSource::TakenUpdates EngineAudioSource::takeUpdates() noexcept
{
    TakenUpdates taken;
    // Bits 0 to 4 mark the blocks of parts 0 to 4, and bits 8 to 11 the sample sets of parts 0 to
    // 3. The exchange takes and clears them in one step, so a bit set a moment later is kept for
    // the next call.
    taken.bits = updateFlags.exchange (0, std::memory_order_acq_rel);
    // Read after the bits were taken: a hand-off numbers itself before it
    // sets its bits, so this is its number or a later one's, whose set is
    // the one applyUpdates reads.
    for (int p = 0; p < 4; ++p)
        if ((taken.bits & (0x100 << p)) != 0)
            taken.handOffs[p] = handOffRequested[p].load (std::memory_order_acquire);
    return taken;
}

void EngineAudioSource::applyUpdates (const TakenUpdates& taken) noexcept
{
    const uint16_t x = taken.bits;
    if (x == 0)
        return;
    // Read once, so that one batch of updates does not treat mono two different ways.
    const bool mono = monoMode.load (std::memory_order_relaxed);
    for (int p = 0; p < 4; ++p)
        if ((x & (0x100 << p)) != 0)
        {
            engine.clearPart (p);
            applySampleSlot (p, pendingSampleSets[p].load(), pendingSampleData[p].load());
        }
    // In mono, part 2 follows part 0 and takes its sample set too.
    if ((x & 0x100) != 0 && mono)
    {
        engine.clearPart (2);
        applySampleSlot (2, pendingSampleSets[0].load(), pendingSampleData[0].load());
    }
    for (int p = 0; p < 5; ++p)
        if ((x & (1 << p)) != 0)
            copyBlockForEngine (p);
    // Runs after the slots and blocks are updated, because each patch is passed together with the
    // set now in its slot.
    for (int p = 0; p < 3; ++p)
        if ((x & (1 << p)) != 0)
            engine.setSynthPatch (p, &engineSynthPatches[p], engine.sampleSlots[p].set);
    // Comes after the loop so that part 0's patch replaces the one part 2 may just have been
    // given.
    if ((x & 1) != 0 && mono)
        engine.setSynthPatch (2, &engineSynthPatches[0], engine.sampleSlots[0].set);
    if ((x & 8) != 0)
        engine.setDrumPatch (&engineKitPatch, engine.sampleSlots[3].set);
    if ((x & 16) != 0)
    {
        // Bytes 0 to 7 overwrite bytes 16 to 23 in the engine's copy only, so part 2's own mixer
        // values return with the next mixer update once mono is off.
        if (mono)
            std::memcpy (engineMixerPatch.bytes + 16, engineMixerPatch.bytes, 8);
        engine.setMixPatch (&engineMixerPatch);
    }
    // Must stay last: this store releases the thread waiting in handOffSampleSet(), which may then
    // rely on the new set being in its slot.
    for (int p = 0; p < 4; ++p)
        if ((x & (0x100 << p)) != 0)
            handOffApplied[p].store (taken.handOffs[p], std::memory_order_release);
}

void EngineAudioSource::drainMidi() noexcept
{
    midiQueue.drain ([this] (MidiMessage& m) { engine.parse1Message (m.part, m.status, m.data, m.length); });
}

bool EngineAudioSource::postMidiMessage (int part, const uint8_t* bytes, int length) noexcept
{
    if (length < 1 || bytes == nullptr)
        return false;
    MidiMessage m;
    m.part = (uint8_t) part;
    m.status = bytes[0];
    // At most two data bytes are kept. The bytes 0x90, 60, 100 become status 0x90 with length 2
    // and data 60, 100; a lone status byte has length 0.
    m.length = (uint8_t) juce::jmin (2, length - 1);
    for (int i = 0; i < m.length; ++i)
        m.data[i] = bytes[1 + i];
    return midiQueue.tryPush (std::move (m));
}

void EngineAudioSource::deliver (const juce::AudioSourceChannelInfo& info, int offset, const int32_t* frames, int count,
                                 bool stereo) noexcept
{
    // Frames come as left, right pairs even for mono output, where just the left of each pair is
    // used.
    float* left = info.buffer->getWritePointer (0, info.startSample + offset);
    float* right = stereo ? info.buffer->getWritePointer (1, info.startSample + offset) : nullptr;
    for (int i = 0; i < count; ++i)
    {
        left[i] = (float) frames[2 * i] * frameScale;
        if (right != nullptr)
            right[i] = (float) frames[2 * i + 1] * frameScale;
    }
}

void EngineAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Refreshed on every call, since the host may render from a different thread than the one that
    // prepared.
    audioThread.store (std::this_thread::get_id(), std::memory_order_relaxed);
    doPartUpdates();
    jobQueue.drain (
        [] (Job& job)
        {
            if (job.run)
                job.run();
        });

    const bool stereo = info.buffer->getNumChannels() >= 2;
    // Flags the change from stereo to mono, not every mono block. The timer sends the message,
    // which keeps the listener's code off this thread.
    if (! stereo && outputWasStereo)
        monoWarningPending = true;
    outputWasStereo = stereo;
    info.buffer->setNotClear();

    int remaining = info.numSamples;
    int offset = 0;
    // Frames left from the last call go out first. With 12 left and 8 wanted, 8 are delivered, the
    // other 4 move to the front and nothing is rendered.
    const int n = juce::jmin (numLeftoverFrames, remaining);
    if (n > 0)
    {
        deliver (info, 0, leftoverFrames, n, stereo);
        numLeftoverFrames -= n;
        remaining -= n;
        offset = n;
        if (numLeftoverFrames > 0)
        {
            // The two ranges can overlap, which memmove allows and memcpy does not.
            std::memmove (leftoverFrames, leftoverFrames + 2 * n, (size_t) numLeftoverFrames * 2 * sizeof (int32_t));
            return;
        }
    }

    int32_t frames[64];
    // A request for 100 frames with none left over renders four blocks: three go out whole, then 4
    // frames of the last, and 28 are kept.
    while (remaining > 0)
    {
        // Taken before each block, so a message that arrives during a long request can still sound
        // within it.
        drainMidi();
        engine.renderBlock (stereo);
        const int32_t* out = engine.output();
        // Mono output has one value per frame. It is doubled into pairs so that leftover frames
        // have one layout, even if the next call is stereo.
        if (stereo)
            std::memcpy (frames, out, sizeof (frames));
        else
            for (int k = 0; k < 32; ++k)
                frames[2 * k] = frames[2 * k + 1] = out[k];
        const int m = juce::jmin (remaining, 32);
        deliver (info, offset, frames, m, stereo);
        if (m < 32)
        {
            // Reached only on the last pass, when the leftover store is already empty, so nothing
            // still waiting is overwritten.
            std::memcpy (leftoverFrames, frames + 2 * m, (size_t) (32 - m) * 2 * sizeof (int32_t));
            numLeftoverFrames = 32 - m;
        }
        remaining -= 32;
        offset += m;
    }
}

void EngineAudioSource::timerCallback()
{
    // The listener is checked first, so a warning stays pending until there is someone to receive
    // it. The exchange then sends it once.
    if (onMessage && monoWarningPending.exchange (false))
        onMessage ("Warning: rendering mono audio");
}

// A true result means the job has run if audio is stopped, but only that it is queued if audio is
// running. Whatever the job captures must therefore outlive this call.
bool EngineAudioSource::addJob (std::function<void()> job)
{
    if (! audioRunning.load (std::memory_order_relaxed))
    {
        job();
        return true;
    }
    // Full: the renderer empties it every block. Bounded like a hand-off, for
    // a renderer that stopped calling without releasing.
    Job j { std::move (job) };
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) handOffTimeoutMs;
    // The same job is offered again after each failure, which relies on a failed push leaving it
    // intact.
    while (! jobQueue.tryPush (std::move (j)))
    {
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            report ("a job for the engine was dropped: the renderer is not taking its queue");
            return false;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    return true;
}

bool EngineAudioSource::handOffSampleSet (int p, const stSampleSet* set, const short** data)
{
    if (p < 0 || p > 3)
        return true;
    // The pointers must be in place before the bits are set, because the renderer reads them as
    // soon as it sees its bits.
    pendingSampleSets[p].store (set);
    pendingSampleData[p].store (data);
    const bool mono = monoMode.load (std::memory_order_relaxed);
    if (p == 0 && mono)
    {
        pendingSampleSets[2].store (set);
        pendingSampleData[2].store (data);
    }
    // The audio thread must not take this branch: it would be waiting for an update that only it
    // can apply.
    if (audioRunning.load (std::memory_order_relaxed) && ! onAudioThread())
    {
        // Numbered before the bits are set: the renderer reads the number
        // after taking them and echoes it once the set is applied.
        const uint32_t ticket = handOffRequested[p].fetch_add (1, std::memory_order_acq_rel) + 1;
        // Part 1 gives 0x202, its block bit and its set bit. Part 0 in mono gives 0x101 and 0x404
        // together, 0x505.
        uint16_t bits = (uint16_t) ((1 << p) | (0x100 << p));
        if (p == 0 && mono)
            bits |= (1 << 2) | (0x100 << 2);
        updateFlags.fetch_or (bits, std::memory_order_acq_rel);
        // Bounded: a renderer that stopped calling (an offline render that
        // ended without releasing) must not hold this thread for ever.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) handOffTimeoutMs;
        // The signed difference keeps the order right when the counter wraps: 0xFFFFFFFF against
        // ticket 0 gives -1 and waits on. A later number also ends the wait.
        while ((int32_t) (handOffApplied[p].load (std::memory_order_acquire) - ticket) < 0)
        {
            // Giving up does not withdraw the set. The renderer may still pick it up, so it must
            // stay alive until allHandOffsApplied() is true.
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        return true;
    }

    // Applied here and now: no hand-off asked for earlier is still to come.
    handOffApplied[p].store (handOffRequested[p].load (std::memory_order_acquire), std::memory_order_release);
    // Same order as in applyUpdates(): clear the part, change its slot, then pass on the patch
    // with the new set.
    engine.clearPart (p);
    applySampleSlot (p, set, data);
    if (p == 3)
    {
        copyBlockForEngine (3);
        engine.setDrumPatch (&engineKitPatch, engine.sampleSlots[3].set);
        return true;
    }
    copyBlockForEngine (p);
    engine.setSynthPatch (p, &engineSynthPatches[p], engine.sampleSlots[p].set);
    if (p == 0 && mono)
    {
        engine.clearPart (2);
        applySampleSlot (2, set, data);
        copyBlockForEngine (2);
        engine.setSynthPatch (2, &engineSynthPatches[2], engine.sampleSlots[2].set);
    }
    return true;
}

void EngineAudioSource::setPluginMonoMode (bool mono)
{
    if (monoMode.load() == mono)
        return;
    monoMode = mono;
    if (mono)
    {
        // Bit 0 alone is enough: with mono already on, applyUpdates() passes part 0's patch to
        // part 2 as well.
        markForUpdate (1);
        // Engine state is changed in a job so that it happens between blocks on the rendering
        // thread. Part 2 also takes over part 0's controller map.
        addJob (
            [this]
            {
                engine.clearPart (0);
                std::memcpy (engine.ccMap[2], engine.ccMap[0], sizeof (engine.ccMap[0]));
            });
    }
    else
    {
        addJob ([this] { engine.clearPart (2); });
    }
}

void EngineAudioSource::writePatchBytes (int part, int firstByte, const uint8_t* bytes, int count) noexcept
{
    int size = 0;
    uint8_t* block = blockBytes (*this, part, size);
    // A range that does not fit is refused whole, so no part of it is written.
    if (block == nullptr || firstByte < 0 || count < 0 || firstByte + count > size)
        return;
    for (int i = 0; i < count; ++i)
        std::atomic_ref<uint8_t> (block[firstByte + i]).store (bytes[i], std::memory_order_relaxed);
    // Marked after the bytes are stored, so that the copy the mark leads to includes them.
    markForUpdate ((uint16_t) (1 << part));
}

uint8_t EngineAudioSource::readPatchByte (int part, int index) const noexcept
{
    int size = 0;
    // The cast is needed only because blockBytes() takes a mutable source. The value read is the
    // one written, before any clamping.
    const uint8_t* block = blockBytes (const_cast<EngineAudioSource&> (*this), part, size);
    if (block == nullptr || index < 0 || index >= size)
        return 0;
    return std::atomic_ref<uint8_t> (const_cast<uint8_t&> (block[index])).load (std::memory_order_relaxed);
}

void EngineAudioSource::storeBlock (int part, const uint8_t* bytes, int count) noexcept
{
    int size = 0;
    uint8_t* block = blockBytes (*this, part, size);
    // Extra bytes are ignored, and an unknown part has size 0 and stores nothing. No update is
    // marked here, so the engine keeps its old copy until the part is marked.
    for (int i = 0; i < count && i < size; ++i)
        std::atomic_ref<uint8_t> (block[i]).store (bytes[i], std::memory_order_relaxed);
}

void EngineAudioSource::updatePluginParametersFromPatch (int) {}
void EngineAudioSource::updatePluginParameter (int, int, int, const uint8_t*) {}
void EngineAudioSource::parameterChanged (const juce::String&, float) {}
