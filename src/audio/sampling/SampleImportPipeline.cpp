#include "audio/sampling/SampleImportPipeline.h"

#include "audio/engine/EngineAudioSource.h"
#include "audio/engine/EnginePatchDefaults.h"
#include "audio/sampling/AudioStreamBounds.h"
#include "audio/sampling/Downsample2X.h"
#include "audio/sampling/ImportAnalysis.h"
#include "audio/sampling/SampleAutoCrop.h"
#include "audio/sampling/SampleConversion.h"
#include "audio/sampling/SamplePitchDetector.h"
#include "audio/sampling/SampleSetText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr int framesPerRead = 1 << 16;

/** Samples that are not finite (all exponent bits set) become 0; written
        without a branch, so that it runs many samples at a time. */
void replaceNonFinite (float* x, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, x + i, sizeof bits);
        const uint32_t keep = (bits & 0x7f800000u) == 0x7f800000u ? 0u : 0xffffffffu;
        bits &= keep;
        std::memcpy (x + i, &bits, sizeof bits);
    }
}
} // namespace

SampleImportPipeline::ReadResult SampleImportPipeline::readFirstChannel (juce::AudioFormatReader& reader,
                                                                         std::vector<float>& samples)
{
    const double rate = reader.sampleRate;
    // A rate above the bound is a header not to be believed: with the 20 s
    // read at most, it bounds what the import holds. Channel counts are 16-bit
    // fields: a larger one is a misread header (a sign-extended count), and
    // the framework's reader would take it as a negative number of channels.
    if (! AudioStreamBounds::hasUsableRate (reader) || reader.numChannels == 0 || reader.numChannels > 65535)
    {
        samples.clear();
        return ReadResult::noSamples;
    }
    juce::int64 n = std::min (reader.lengthInSamples, (juce::int64) (maximumSeconds * rate));
    n = std::min (n, AudioStreamBounds::framesTheStreamHolds (
                         reader, reader.input != nullptr ? reader.input->getTotalLength() : -1));
    // The working copy adds the padding and must stay within an int.
    n = std::min (n, (juce::int64) std::numeric_limits<int>::max() - padding);
    if (n <= 0)
    {
        samples.clear();
        return ReadResult::noSamples;
    }

    // A buffer kept from an earlier read is written over without being
    // cleared first; it grows only as far as the reader really delivers.
    samples.reserve ((size_t) std::min<juce::int64> (n + padding, 1 << 24));
    juce::int64 done = 0;
    while (done < n)
    {
        const int count = (int) std::min<juce::int64> (n - done, framesPerRead);
        if ((juce::int64) samples.size() < done + count)
            samples.resize ((size_t) (done + count));
        float* destination = samples.data() + done;
        if (! reader.read (&destination, 1, done, count))
        {
            samples.clear();
            return ReadResult::readFailed;
        }
        done += count;
    }
    samples.resize ((size_t) done);
    replaceNonFinite (samples.data(), samples.size());
    return ReadResult::ok;
}

SampleImportPipeline::ReadResult SampleImportPipeline::read (juce::AudioFormatReader& reader)
{
    const auto result = readFirstChannel (reader, working);
    numRead = (int) working.size();
    working.resize ((size_t) numRead + padding, 0.0f);
    return result;
}

bool SampleImportPipeline::analyse (float rate, Analysis& analysis)
{
    const int n = numRead;
    jassert ((int) working.size() >= n + padding);
    float floor = 0.0f, peak = 0.0f;
    filtered.resize (working.size());
    ImportAnalysis::highPassAndFindLevels (working.data(), filtered.data(), n,
                                           ImportAnalysis::envelopeCoefficient (10.0f, rate), rate, floor, peak);
    std::fill (filtered.begin() + n, filtered.end(), 0.0f);
    std::swap (working, filtered);

    SampleAutoCrop::Range range;
    if (! SampleAutoCrop::crop (working.data(), n, rate, floor, peak, range))
        return false;
    const int end = range.start + range.length;
    if (range.length < padding)
        std::fill (working.begin() + end, working.begin() + range.start + padding, 0.0f);

    const float pitch = detector.detect (working.data() + range.start, range.length);
    // Without a spectral peak there is no note to map the sound to.
    if (! (pitch > 0.0f) || ! std::isfinite (pitch))
        return false;

    ImportAnalysis::highPass (working.data() + range.start, filtered.data() + range.start, range.length,
                              ImportAnalysis::envelopeCoefficient (0.35f * pitch, 48000.0f));
    std::swap (working, filtered);
    analysis = { range.start, range.length, pitch };
    return true;
}

int SampleImportPipeline::noteOfPitch (float pitch) noexcept
{
    return (int) (uint8_t) (int) (17.3123398f * std::log (pitch) - 35.8763199f);
}

void SampleImportPipeline::buildSampleSet (EngineAudioSource& engine, int p, const Analysis& analysis,
                                           const juce::String& name)
{
    auto& manager = *engine.sampleSetManagers[p];
    manager.clearSampleSet();

    const int note = noteOfPitch (analysis.pitch);
    auto setTree = manager.sampleSetNode.getChildWithName (manager.sampleSetId);
    stSampleSet& set = *manager.currentSet;
    // One octave copy per range up to the top of the keyboard: 2 to 11 for
    // every pitch the detector reports, and never outside that.
    const int count = juce::jlimit (1, 11, (149 - note) / 12);
    set.numNoteRanges = (uint8_t) count;

    const float* data = working.data() + analysis.start;
    auto length = (uint32_t) analysis.length;
    float pitch = analysis.pitch;
    int currentNote = note;
    const Downsample2X decimator;
    for (int i = 0; i < count; ++i)
    {
        manager.sampleBuffers[i] = SampleConversion::toBuffer16 (data, length);
        manager.currentInfos[i] = { (int32_t) length, 0, 0, pitch };

        juce::ValueTree sound (manager.sampledSoundId);
        sound.setProperty (manager.sampleIndexId, juce::String (i), nullptr);
        sound.setProperty (manager.pitchId, sampleSetFloatToText (pitch), nullptr);
        sound.setProperty (manager.loopStartId, "0", nullptr);
        sound.setProperty (manager.loopEndId, "0", nullptr);
        sound.setProperty (manager.nameId, name + juce::String (i), nullptr);
        sound.appendChild (juce::ValueTree (manager.sampleFileImportId), nullptr);
        setTree.appendChild (sound, nullptr);

        set.numVelocityRanges[i] = 1;
        set.sampleMap[i][0] = (uint16_t) i;
        if (i < count - 1)
        {
            set.noteThresholds[i] = (uint8_t) currentNote;
            const uint32_t halfLength = length / 2;
            auto& half = data == octave.data() ? nextOctave : octave;
            half.resize (halfLength);
            if (length < 32) // too short for the decimator, which then writes nothing
                std::fill (half.begin(), half.end(), 0.0f);
            decimator.processBuffer (data, (int) length, half.data());
            data = half.data();
            length = halfLength;
            currentNote += 12;
            pitch *= 2.0f;
        }
    }

    if (setTree.isValid())
    {
        manager.setNoteThresholdsToTree (set, setTree, &manager);
        manager.setVelocityThresholdsToTree (set, setTree, &manager);
        manager.setSampleMapToTree (set, setTree, &manager);
        setTree.setPropertyExcludingListener (&manager, manager.nameId, name, nullptr);
    }
    manager.triggerAsyncUpdate();

    engine.writePatchBytes (p, 0, EnginePatchDefaults::cleanSamplePlaybackPatch.bytes, SynthPatch::size);
    engine.updatePluginParametersFromPatch (p);
}
