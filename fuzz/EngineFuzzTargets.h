#pragma once

// The bodies of the sound engine's fuzz targets, shared with the test that
// replays the inputs kept under tests/data/fuzz.

#include "audio/engine/AudioEngine.h"
#include "audio/engine/EngineAudioSource.h"
#include "audio/engine/EngineParameterTables.h"
#include "audio/engine/EnginePatchDefaults.h"
#include "foundation/SafeXmlReader.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace EngineFuzzTargets
{
/** MIDI byte streams to parse1Message, walked by the lengths it returns, with
    blocks rendered in between; the first byte may replace the patch bytes of
    a synth part and the mixer with the bytes that follow. */
inline void engineMidi (const uint8_t* data, size_t size)
{
    auto engine = std::make_unique<AudioEngine>();
    SynthPatch synth[3] = { EnginePatchDefaults::defaultLeadPatch, EnginePatchDefaults::cleanSamplePlaybackPatch,
                            EnginePatchDefaults::defaultLeadPatch };
    KitPatch kit = EnginePatchDefaults::defaultKitPatch;
    MixerPatch mixer = EnginePatchDefaults::defaultMixerParams;
    size_t pos = 0;
    if (size > 0 && (data[0] & 1) != 0)
    {
        const int part = (data[0] >> 1) % 3;
        const size_t n = std::min<size_t> (size - 1, sizeof (SynthPatch));
        std::memcpy (synth[part].bytes, data + 1, n);
        const size_t m = std::min<size_t> (size - 1 - n, sizeof (MixerPatch));
        std::memcpy (mixer.bytes, data + 1 + n, m);
        const size_t k = std::min<size_t> (size - 1 - n - m, sizeof (KitPatch));
        std::memcpy (kit.bytes(), data + 1 + n + m, k);
        pos = 1 + n + m + k;
    }
    // As the host hands them over: within their rows' ranges.
    for (auto& patch : synth)
        synth_voice_parameters.clampBlock (patch.bytes);
    mixer_parameters.clampBlock (mixer.bytes);
    kit.clampToRanges();
    for (int p = 0; p < 3; ++p)
        engine->setSynthPatch (p, &synth[p], nullptr);
    engine->setDrumPatch (&kit, nullptr);
    engine->setMixPatch (&mixer);

    int messages = 0;
    while (pos + 1 < size)
    {
        const int part = data[pos] % 5;
        const int available = (int) std::min<size_t> (2, size - pos - 2);
        const int length = engine->parse1Message (part, data[pos + 1], data + pos + 2, available);
        pos += 1 + (size_t) length;
        if (++messages % 8 == 0)
            engine->renderBlock ((messages & 8) != 0);
    }
    for (int b = 0; b < 4; ++b)
        engine->renderBlock (true);
}

/** Preset trees from XML bytes to readPatchValueTree for the part the first
    byte names, then a few rendered blocks with notes on the loaded part. */
inline void enginePreset (const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    const int part = data[0] % 5;
    // Read as preset files are read from outside.
    const auto xml = SafeXmlReader::parse (data + 1, size - 1);
    const auto tree = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    auto source = std::make_unique<EngineAudioSource>();
    source->readPatchValueTree (part, tree, {});
    source->doPartUpdates();
    const uint8_t notes[][3] = {
        { 0x90, 60, 100 }, { 0x99, 36, 127 }, { 0x99, 37, 90 }, { 0x90, 24, 1 }, { 0xB0, 2, 127 }
    };
    for (const auto& n : notes)
        source->engine.parse1Message (part % 4, n[0], n + 1, 2);
    for (int b = 0; b < 8; ++b)
        source->engine.renderBlock (b % 2 == 0);
}
} // namespace EngineFuzzTargets
