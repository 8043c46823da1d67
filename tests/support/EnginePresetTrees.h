/*
 * Converts raw patch bytes into ValueTree properties through the engine's parameter tables and
 * wraps each patch node in a named preset. A kit becomes one node with a child per drum and cymbal
 * and one for the shaker, each joining voice parameters with mix values and notes. For checking
 * sound, render pulls blocks from an engine source without a device, and energy reduces them to
 * one number.
 */
#pragma once

#include "audio/engine/EngineAudioSource.h"
#include "audio/engine/EngineParameterTables.h"
#include "audio/engine/EnginePatchDefaults.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Test support: "SoundPreset" trees written from engine blocks, the way
    preset files carry them, and an offline renderer over an engine host. */
namespace EnginePresetTrees
{
inline void writeTable (juce::ValueTree& tree, const PatchParameterTable& table, const uint8_t* bytes)
{
    // Row i describes byte i, so bytes must hold at least numRows entries in table order. A
    // reserved row writes no property but still takes up its byte, which keeps the rows after it
    // aligned.
    for (int i = 0; i < table.numRows; ++i)
        if (! table[i].isReserved())
            tree.setProperty (table[i].id, table[i].read (bytes[i]), nullptr);
}

inline juce::ValueTree soundPreset (const juce::String& name, juce::ValueTree patch)
{
    juce::ValueTree sound ("SoundPreset");
    sound.setProperty ("name", name, nullptr);
    // A ValueTree is a handle, so the caller's node itself becomes the child, not a copy. JUCE
    // expects it to have no parent yet.
    sound.appendChild (patch, nullptr);
    return sound;
}

inline juce::ValueTree synthPreset (const SynthPatch& p, const juce::String& name = "Synth")
{
    juce::ValueTree patch ("SynthPatch");
    writeTable (patch, synth_voice_parameters, p.bytes);
    return soundPreset (name, patch);
}

inline juce::ValueTree kitPreset (const KitPatch& k, const juce::String& name = "Kit")
{
    juce::ValueTree patch ("KitPatch");
    for (int i = 0; i < KitPatch::numDrums; ++i)
    {
        juce::ValueTree d ("DrumPatch");
        d.setProperty ("index", i, nullptr);
        writeTable (d, drum_voice_parameters, k.drums[i].bytes);
        // Mix values and notes are stored as they stand in the patch, without the conversion that
        // read() gives the table parameters.
        d.setProperty ("level", k.drumMixes[i].level, nullptr);
        d.setProperty ("pan", k.drumMixes[i].pan, nullptr);
        d.setProperty ("tailLevel", k.drumMixes[i].tailLevel, nullptr);
        d.setProperty ("tailDelay", k.drumMixes[i].tailDelay, nullptr);
        d.setProperty ("tailDecay", k.drumMixes[i].tailDecay, nullptr);
        d.setProperty ("fx", k.drumMixes[i].fx, nullptr);
        d.setProperty ("note", k.drumNotes[i], nullptr);
        d.setProperty ("midiNote", k.midiNotes[i], nullptr);
        patch.appendChild (d, nullptr);
    }
    for (int i = 0; i < KitPatch::numCymbals; ++i)
    {
        juce::ValueTree c ("CymbalPatch");
        // Counting restarts at 0 here, so a voice is identified by its node type and index
        // together.
        c.setProperty ("index", i, nullptr);
        writeTable (c, cymbal_voice_parameters, k.cymbals[i].bytes);
        c.setProperty ("level", k.cymbalMixes[i].level, nullptr);
        c.setProperty ("pan", k.cymbalMixes[i].pan, nullptr);
        c.setProperty ("fx", k.cymbalMixes[i].fx, nullptr);
        // One midiNotes array serves the whole kit: drum i uses entry i, cymbal i uses
        // firstCymbalSlot + i, and the shaker has its own slot.
        c.setProperty ("midiNote", k.midiNotes[KitPatch::firstCymbalSlot + i], nullptr);
        patch.appendChild (c, nullptr);
    }
    juce::ValueTree s ("ShakerPatch");
    writeTable (s, shaker_voice_parameters, k.shaker.bytes);
    s.setProperty ("level", k.shakerMix.level, nullptr);
    s.setProperty ("pan", k.shakerMix.pan, nullptr);
    s.setProperty ("fx", k.shakerMix.fx, nullptr);
    s.setProperty ("midiNote", k.midiNotes[KitPatch::shakerSlot], nullptr);
    patch.appendChild (s, nullptr);
    return soundPreset (name, patch);
}

inline juce::ValueTree mixPreset (const MixerPatch& m, const juce::String& name = "Mix")
{
    juce::ValueTree patch ("MixPatch");
    writeTable (patch, mixer_parameters, m.bytes);
    return soundPreset (name, patch);
}

/** Renders frames through getNextAudioBlock in calls of blockSize frames; returns them interleaved. */
inline std::vector<float> render (EngineAudioSource& source, int frames, int blockSize, int channels = 2)
{
    std::vector<float> out;
    out.reserve ((size_t) frames * (size_t) channels);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    // Only the last call can be shorter: 1000 frames in blocks of 512 give calls of 512 and 488.
    // blockSize must be above 0, or the loop would not advance.
    for (int done = 0; done < frames; done += blockSize)
    {
        const int n = std::min (blockSize, frames - done);
        // Anything the source leaves unwritten then reads as silence and not as the previous
        // block.
        buffer.clear();
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, n));
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                out.push_back (buffer.getSample (c, i));
    }
    return out;
}

inline double energy (const std::vector<float>& s)
{
    // A plain sum of squares: 0.5 and -0.5 give 0.5, and no samples give 0. It grows with length,
    // so compare renders of equal size.
    double e = 0.0;
    for (float x : s)
        e += (double) x * x;
    return e;
}
} // namespace EnginePresetTrees
