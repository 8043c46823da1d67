// SongExport: the offline render of a song through the export's own engine.

#include "export/SongExport.h"

#include "device/state/LumoMode.h"
#include "foundation/DebugLog.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The nearest integer of x, nudged so that values a rounding error below .5 round up. */
juce::int64 near (double x)
{
    return (juce::int64) std::llround (x + 1.5e-8);
}

constexpr float quietLevel = 0.001f;

/** Progress is posted when it has moved on by this much of the render step
    and this much time has passed since the last post: a few dozen writes a
    second at most instead of one per block, each a message (a wake-up of the
    message thread) and a tree write there. */
constexpr float progressResolution = 1.0f / 512.0f;
constexpr juce::uint32 progressIntervalMs = 20;
} // namespace

void SongExport::initSynth()
{
    for (int enginePart = 0; enginePart < 4; ++enginePart)
    {
        const auto part = LumoMode::fromPartIndex (enginePart);
        const auto uuid = song.getPresetUUID (part);
        const auto list = presetLibrary.getPresetList (part);
        if (uuid.isNull() || ! list.isValid())
            continue;
        const auto preset = PresetList (list).findPreset (uuid);
        if (preset.isValid())
            engine.readPatchValueTree (enginePart, preset.getChildWithName (PresetEntry::SoundPresetId), {});
    }

    // The sample sets the presets load are handed over here, while the
    // engine is not rendering: left to the message loop, they would reach
    // the engine while the export thread renders with it.
    for (auto* manager : engine.sampleSetManagers)
        manager->handleUpdateNowIfNeeded();
}

bool SongExport::hasSampleSetHandOffsPending() const
{
    for (auto* manager : engine.sampleSetManagers)
        if (manager->isUpdatePending())
            return true;
    return false;
}

void SongExport::feedEvent (int part, const juce::MidiMessage& message)
{
    const auto* bytes = message.getRawData();
    const int size = message.getRawDataSize();
    int i = 0;
    while (i < size)
    {
        const int left = size - i;
        int used = 1;
        if ((bytes[i] & 0x80) != 0)
        {
            runningStatus[part] = bytes[i];
            used = engine.engine.parse1Message (part, bytes[i], bytes + i + 1, left - 1);
        }
        else if (runningStatus[part] != 0)
        {
            used = std::max (1, engine.engine.parse1Message (part, runningStatus[part], bytes + i, left) - 1);
        }
        if (used > left)
            break;
        i += std::max (1, used);
    }
}

juce::AudioBuffer<float> SongExport::generateAudio()
{
    juce::AudioBuffer<float> result;
    juce::int64 kept = 0;
    const auto length = renderAudio (
        [&] (juce::int64 capacity)
        {
            // Allocated cleared (zeroed by the allocator, so the pages of the
            // tail room the render never reaches cost nothing) and only cut
            // at the end.
            result.setSize (2, (int) capacity, false, true);
        },
        [&] (const SongBlock& block)
        {
            const int count = (int) std::min<juce::int64> (block.numFrames, result.getNumSamples() - kept);
            for (int channel = 0; channel < 2; ++channel)
                result.copyFrom (channel, (int) kept, *block.samples, channel, 0, count);
            kept += count;
            return true;
        },
        true);
    result.setSize (2, (int) length, true, false, true);
    return result;
}

juce::int64 SongExport::renderAudio (const std::function<void (juce::int64)>& prepare,
                                     const std::function<bool (const SongBlock&)>& keep, bool withSamples)
{
    const auto midi = generateMidi();

    // A song file with no usable tempo plays at the default tempo instead of
    // giving a length of no meaning.
    auto tempo = (double) (float) (double) song.valueTree.getProperty (SongEntry::tempoId, 120.0);
    if (! std::isfinite (tempo) || tempo <= 0.0)
        tempo = 120.0;
    const double samplesPerBeat = 2880000.0 / tempo;

    const int numTracks = std::min (4, midi.getNumTracks());
    double lastTick = 0.0;
    for (int k = 0; k < midi.getNumTracks(); ++k)
        lastTick = std::max (lastTick, midi.getTrack (k)->getEndTime());

    const auto songSamples = near (lastTick / ticksPerBeat * samplesPerBeat);
    const auto tailRoom = near (64.0 * samplesPerBeat);
    const auto quietLimit = (int) std::lround ((double) near (0.1 * samplesPerBeat) / renderBlockSize);
    const auto resultLength = songSamples + tailRoom + renderBlockSize;
    if (prepare)
        prepare (resultLength);

    // The events of all tracks in the order they are fed: by sample, the
    // tracks in turn at one sample, each track's in its order.
    struct Event
    {
        juce::int64 sample;
        int track;
        const juce::MidiMessage* message;
    };
    std::vector<Event> events;
    for (int k = 0; k < numTracks; ++k)
        for (const auto* holder : *midi.getTrack (k))
            events.push_back (
                { near (holder->message.getTimeStamp() / ticksPerBeat * samplesPerBeat), k, &holder->message });
    std::stable_sort (events.begin(), events.end(),
                      [] (const Event& a, const Event& b) { return a.sample < b.sample; });
    size_t next = 0;
    std::fill (std::begin (runningStatus), std::end (runningStatus), (uint8_t) 0);

    engine.prepareToPlay (renderBlockSize, sampleRate);
    setExportStatus (ExportProperties::ExportStatusExporting);

    // The engine renders 32 frames at a time. The host, asked for the frames
    // up to an event's sample, renders each engine block that the request
    // reaches into: an event is fed before the first engine block that starts
    // at or after its sample. The render here asks the engine for its blocks
    // itself and keeps its 32-bit frames, the samples made from them only
    // when they are wanted: the export's engine is its own, so nothing else
    // queues MIDI or jobs for the host to pass on first, and its events go
    // straight to the engine (feedEvent).
    constexpr int engineFrames = 32;
    static_assert (renderBlockSize % engineFrames == 0);
    int32_t frames[2 * renderBlockSize];
    juce::AudioBuffer<float> samples (2, renderBlockSize);
    auto render = [&] (juce::int64 b)
    {
        engine.doPartUpdates();
        for (int j = 0; j < renderBlockSize; j += engineFrames)
        {
            for (; next < events.size() && events[next].sample <= b + j; ++next)
                feedEvent (events[next].track, *events[next].message);
            engine.engine.renderBlock (true);
            const int32_t* out = engine.engine.output();
            int32_t* to = frames + 2 * j;
            for (int i = 0; i < 2 * engineFrames; ++i)
                to[i] = out[i];
        }
    };
    // The host's samples of the frames, by the host's own conversion.
    auto toSamples = [&]
    { EngineAudioSource::deliver (juce::AudioSourceChannelInfo (samples), 0, frames, renderBlockSize, true); };
    // The largest magnitude of the block's samples, from the frames: the
    // conversion keeps the order of magnitudes.
    auto magnitude = [&]
    {
        uint32_t largest = 0;
        for (int i = 0; i < 2 * renderBlockSize; ++i)
            largest = std::max (largest, frames[i] < 0 ? 0u - (uint32_t) frames[i] : (uint32_t) frames[i]);
        return (float) largest * EngineAudioSource::frameScale;
    };

    int quiet = 0;
    juce::int64 position = 0;
    float fraction = 0.0f;
    float postedFraction = -1.0f;
    juce::uint32 postedAt = 0;
    while (quiet <= quietLimit)
    {
        if (cancelRequested.load())
            break;

        // The block before this one belongs to the song: the render goes on
        // past it. (The last block rendered is not kept.)
        if (position > 0 && position - renderBlockSize < resultLength)
        {
            const bool first = position == renderBlockSize;
            if (first || withSamples)
                toSamples();
            if (first)
            {
                // The song starts from silence.
                for (int channel = 0; channel < 2; ++channel)
                {
                    samples.setSample (channel, 0, 0.0f);
                    samples.setSample (channel, 1, samples.getSample (channel, 1) * 0.5f);
                }
            }
            if (! keep ({ first ? nullptr : frames, first || withSamples ? &samples : nullptr, renderBlockSize }))
                break;
        }

        const auto b = position;
        position = b + renderBlockSize;
        render (b);

        if (b > songSamples)
        {
            if (magnitude() < quietLevel)
                ++quiet;
            else if (quiet < quietLimit)
                quiet = 0;

            if (b > songSamples + tailRoom)
            {
                DebugLog ("SongExport", "audio export timed out!");
                quiet = quietLimit + 1;
            }
        }

        // A song of no length has nothing left to render: its progress is whole.
        fraction = songSamples > 0 ? (float) ((double) position / (double) songSamples) : 1.0f;
        if (fraction - postedFraction >= progressResolution)
        {
            const auto now = juce::Time::getMillisecondCounter();
            if (postedFraction < 0.0f || now - postedAt >= progressIntervalMs)
            {
                setExportProgress (fraction);
                postedFraction = fraction;
                postedAt = now;
            }
        }
    }
    // The render's last progress is always posted.
    if (position > 0 && fraction != postedFraction)
        setExportProgress (fraction);

    ++currentStep;
    engine.releaseResources();

    return std::min (resultLength, std::max<juce::int64> (0, position - renderBlockSize));
}
