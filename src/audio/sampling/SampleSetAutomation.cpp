/*
 * Carries out editing commands on a sample set: closing and extending its note and velocity
 * ranges, or evening out the loudness of its samples. Both work through SetView, which limits the
 * set's counts to its array sizes. Filling changes the live set and its buffers first and then
 * copies the thresholds and the map into the tree. Normalising only measures the buffers and
 * leaves its result as gain values in the tree.
 */
#include "audio/sampling/SampleSetAutomation.h"

#include "audio/sampling/Downsample2X.h"
#include "audio/sampling/SampleConversion.h"
#include "audio/sampling/SampleSetManager.h"
#include "audio/sampling/SampleSetText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int drumPart = 3;
// Once the top range's lowest pitch reaches this, no further octave is added.
constexpr float highestFilledPitch = 10000.0f;

// A short-lived view that holds references into the manager, whose currentSet must not be null. n
// ranges have n - 1 thresholds, because the last range has no upper limit of its own; the loops
// that move entries rely on this.
struct SetView
{
    SampleSetManager& m;
    stSampleSet& set;

    explicit SetView (SampleSetManager& manager) : m (manager), set (*manager.currentSet) {}

    bool hasData (int slot) const
    {
        return slot >= 0 && slot < stSampleSet::numSlots && m.sampleBuffers[slot] != nullptr;
    }
    int noteRanges() const { return std::min<int> (set.numNoteRanges, stSampleSet::maxNoteRanges); }
    int velocityRanges (int i) const
    {
        return std::min<int> (set.numVelocityRanges[i], stSampleSet::maxVelocityRanges);
    }
    juce::ValueTree tree() const { return m.sampleSetNode.getChildWithName (m.sampleSetId); }

    /** Moves velocity ranges from + 1 .. count down by one (count: after the removal). */
    void closeVelocityGap (int i, int from, int count)
    {
        for (int k = from; k < count; ++k)
            set.sampleMap[i][k] = set.sampleMap[i][k + 1];
        for (int k = from; k < count - 1; ++k)
            set.velocityThresholds[i][k] = set.velocityThresholds[i][k + 1];
    }

    // The ranges above move down by one, and range i loses its threshold with it, so its notes
    // fall to the next range: with thresholds 60 and 72, removing range 0 leaves 72. For the last
    // range the loop does nothing and only the count drops.
    void removeNoteRange (int i)
    {
        const int n = noteRanges();
        for (int r = i; r < n - 1; ++r)
        {
            set.numVelocityRanges[r] = set.numVelocityRanges[r + 1];
            std::copy (std::begin (set.sampleMap[r + 1]), std::end (set.sampleMap[r + 1]), set.sampleMap[r]);
            std::copy (std::begin (set.velocityThresholds[r + 1]), std::end (set.velocityThresholds[r + 1]),
                       set.velocityThresholds[r]);
            if (r < n - 2)
                set.noteThresholds[r] = set.noteThresholds[r + 1];
        }
        set.numNoteRanges = (uint8_t) (n - 1);
    }

    /** The lowest slot no map entry of the note ranges names; -1 when all are. */
    int freeSlot() const
    {
        // Only the map decides. A slot that holds a sound but is not named in the map counts as
        // free, and its sound may be replaced.
        bool used[stSampleSet::numSlots] = {};
        for (int r = 0; r < noteRanges(); ++r)
            for (int v = 0; v < velocityRanges (r); ++v)
                if (set.sampleMap[r][v] < stSampleSet::numSlots)
                    used[set.sampleMap[r][v]] = true;
        for (int s = 0; s < stSampleSet::numSlots; ++s)
            if (! used[s])
                return s;
        return -1;
    }

    /** The slot of the velocity range covering most of the velocity scale. */
    int widestVelocitySlot (int i) const
    {
        const int nv = velocityRanges (i);
        int lo = 0, best = -1, bestWeight = 0;
        for (int j = 0; j < nv; ++j)
        {
            const int hi = j < nv - 1 ? set.velocityThresholds[i][j] : 128;
            // Favours wide ranges but also high velocities. Split at 80, the lower range scores
            // 144 * 80 = 11520 and the upper 272 * 48 = 13056, so the narrower upper one wins.
            // Without any range the result is slot 0.
            const int weight = (hi + lo + 64) * (hi - lo);
            if (weight > bestWeight)
            {
                bestWeight = weight;
                best = j;
            }
            lo = hi;
        }
        return best >= 0 ? set.sampleMap[i][best] : 0;
    }
};

/** The MIDI note nearest to a pitch; false for a pitch without one
        (fixed-rate samples carry none). */
bool noteOf (float pitch, int& note)
{
    if (! (pitch > 0.0f) || ! std::isfinite (pitch))
        return false;
    // This is 12 * log2 (pitch) with an offset that already contains the half for rounding, so
    // cutting off the fraction gives the nearest note: 440 Hz comes to about 69.5 and becomes 69.
    const float n = 17.31234f * std::log (pitch) - 35.87632f;
    note = (int) (uint8_t) (int) n;
    return true;
}

/** Slot s one octave up into slot t, with its record and sound. */
void addOctaveCopy (SetView& v, int s, int t, int newRange)
{
    auto& m = v.m;
    auto tree = v.tree();
    // Slot t may still have a record from an earlier sound. It is removed so that the new one does
    // not become a second record for the same slot.
    auto old = m.getSampledSoundTree (t, tree);
    if (old.isValid())
        tree.removeChild (old, nullptr);

    const bool valid = s >= 0 && s < stSampleSet::numSlots;
    const uint32_t sourceLength = v.hasData (s) ? m.sampleBuffers[s]->length : 0;
    std::vector<float> source (sourceLength), half (sourceLength / 2, 0.0f);
    for (uint32_t k = 0; k < sourceLength; ++k)
        source[k] = SampleConversion::toFloat (m.sampleBuffers[s]->data[k]);
    Downsample2X().processBuffer (source.data(), (int) sourceLength, half.data());
    m.sampleBuffers[t] = SampleConversion::toBuffer16 (half.data(), (uint32_t) half.size());
    // A plain pointer into the buffer, so it has to follow every replacement of that buffer.
    m.currentData[t] = m.sampleBuffers[t]->data.get();

    const stSampleInfo from = valid ? m.currentInfos[s] : stSampleInfo {};
    stSampleInfo& to = m.currentInfos[t];
    to.length = (int32_t) half.size();
    to.loopStart = from.loopStart / 2;
    // A loop end beyond the sound must stay beyond it. For 1000 samples and an end of 1001,
    // halving would give 500, which is inside the new length of 500, so 501 is stored instead.
    to.loopEnd = (juce::int64) from.loopEnd > (juce::int64) sourceLength ? to.length + 1 : from.loopEnd / 2;
    to.pitch = 2.0f * from.pitch;

    juce::ValueTree sound (m.sampledSoundId);
    sound.setProperty (m.sampleIndexId, juce::String (t), nullptr);
    sound.setProperty (m.pitchId, sampleSetFloatToText (to.pitch), nullptr);
    sound.setProperty (m.loopStartId, juce::String (to.loopStart), nullptr);
    sound.setProperty (m.loopEndId, juce::String (to.loopEnd), nullptr);
    const auto sourceName = valid ? m.getSampledSoundTree (s, tree)[m.nameId].toString() : juce::String();
    sound.setProperty (m.nameId, sourceName + "_" + juce::String (newRange), nullptr);
    sound.appendChild (juce::ValueTree (m.sampleFileImportId), nullptr);
    tree.appendChild (sound, nullptr);
}
} // namespace

// With both properties present the filling runs first, so the gains take the added ranges into
// account. Removing the command node afterwards means that it is carried out once.
void SampleSetAutomation::run (SampleSetManager& manager, juce::ValueTree parent, juce::ValueTree command)
{
    if (command.hasProperty (manager.autoFillRangesId))
        fillRanges (manager);
    if (command.hasProperty (manager.normalizeRangeId))
        normalise (manager, sampleSetTextToInt (command[manager.normalizeRangeId].toString()));
    parent.removeChild (command, nullptr);
}

// Walks the note ranges upwards. The loop header has no step, because a removed range must leave
// the index on its successor and an added range is visited in turn. That is how octaves pile up: a
// top sample at 440 Hz gets copies at 880, 1760, 3520, 7040 and 14080 Hz, as far as slots and
// ranges last.
void SampleSetAutomation::fillRanges (SampleSetManager& manager)
{
    SetView v (manager);
    auto& set = v.set;
    for (int i = 0; i < v.noteRanges();)
    {
        float minPitch = 999999.875f;
        bool anyData = false;
        int k = v.velocityRanges (i);
        for (int j = 0; j < k;)
        {
            const int s = set.sampleMap[i][j];
            if (v.hasData (s))
            {
                minPitch = std::min (minPitch, manager.currentInfos[s].pitch);
                anyData = true;
                ++j;
            }
            else if (j > 0)
            {
                // With thresholds 40 and 80 and an empty middle range, the lower one becomes 60
                // and the other is dropped. If the empty range was the topmost, only the count
                // falls and the range below reaches to the end of the scale.
                set.numVelocityRanges[i] = (uint8_t) --k;
                if (j < k)
                {
                    // The empty range's share of the velocity scale goes half to each neighbour.
                    set.velocityThresholds[i][j - 1] =
                        (uint8_t) ((set.velocityThresholds[i][j - 1] + set.velocityThresholds[i][j]) / 2);
                    v.closeVelocityGap (i, j, k);
                }
            }
            else if (k < 2)
                ++j;
            else
            {
                // The lowest velocity range has only an upper neighbour, which takes over all of
                // its velocities. j stays at 0, so the range that moved down is tested next.
                set.numVelocityRanges[i] = (uint8_t) --k;
                v.closeVelocityGap (i, 0, k);
            }
        }

        // For the drum part only the velocity gaps are closed. Its note ranges are neither
        // removed, moved nor extended.
        if (manager.part == drumPart)
        {
            ++i;
            continue;
        }
        if (! anyData)
        {
            // The last remaining note range is kept even when empty, so filling never leaves a set
            // without ranges.
            if (v.noteRanges() < 2)
            {
                if (manager.onMessage)
                    manager.onMessage (manager.sampleSetNodeId.toString() + " empty sample set");
                break;
            }
            // After the top range is removed the index steps back, so that the new top range is
            // visited again and can be extended upwards.
            const bool wasLast = i == v.noteRanges() - 1;
            v.removeNoteRange (i);
            if (wasLast)
                --i;
            continue;
        }

        int note = 0;
        const bool hasNote = noteOf (minPitch, note);
        if (i < v.noteRanges() - 1)
        {
            // A range never reaches above the root note of its lowest sample.
            if (hasNote && note < set.noteThresholds[i])
                set.noteThresholds[i] = (uint8_t) note;
            ++i;
            continue;
        }

        const int last = i++;
        if (! hasNote || minPitch >= highestFilledPitch || set.numNoteRanges > stSampleSet::maxNoteRanges - 1)
            continue;
        const int s = v.widestVelocitySlot (last);
        const float sourcePitch = s < stSampleSet::numSlots ? manager.currentInfos[s].pitch : 0.0f;
        int slot = s;
        // When the chosen layer is already well above the lowest one, its slot is reused for the
        // new range and no copy is made: with layers at 200 and 300 Hz, 300 exceeds 266. Otherwise
        // a free slot gets an octave copy, and without a free slot the filling ends.
        if (! (sourcePitch > 1.33f * minPitch))
        {
            slot = v.freeSlot();
            if (slot < 0)
                break;
            addOctaveCopy (v, s < stSampleSet::numSlots ? s : -1, slot, last + 1);
        }
        // The former top range now ends at its own root note, and the new range, with a single
        // velocity layer, takes everything above.
        set.noteThresholds[last] = (uint8_t) note;
        set.numVelocityRanges[last + 1] = 1;
        set.sampleMap[last + 1][0] = (uint16_t) slot;
        ++set.numNoteRanges;
    }

    // Reached from the early exits too, so changes made before them also get into the tree.
    auto tree = v.tree();
    if (tree.isValid())
    {
        manager.setNoteThresholdsToTree (set, tree, &manager);
        manager.setVelocityThresholdsToTree (set, tree, &manager);
        manager.setSampleMapToTree (set, tree, &manager);
    }
    manager.triggerAsyncUpdate();
}

// Works out gains from the buffers as they stand, for one range or, with a negative index, for the
// whole set. No sample is changed.
void SampleSetAutomation::normalise (SampleSetManager& manager, int only)
{
    SetView v (manager);
    const auto& set = v.set;
    const int ranges = v.noteRanges();
    constexpr int R = stSampleSet::maxNoteRanges, V = stSampleSet::maxVelocityRanges;
    // Sized for every value of a 16-bit map entry, so counting needs no range check, even for
    // entries that name no slot.
    std::vector<int> uses (65536, 0);
    float peak[R][V] = {}, env[R][V] = {}, gain[R][V] = {}, rangeEnv[R] = {}, rangeGain[R] = {};

    for (int r = 0; r < ranges; ++r)
    {
        for (int j = 0; j < v.velocityRanges (r); ++j)
        {
            const int s = set.sampleMap[r][j];
            ++uses[(size_t) s];
            gain[r][j] = 1.0f;
            if (! v.hasData (s))
                continue;
            const auto& buffer = *manager.sampleBuffers[s];
            float e = 0.0f;
            for (uint32_t k = 0; k < buffer.length; ++k)
            {
                const float x = std::fabs (SampleConversion::toFloat (buffer.data[k]));
                peak[r][j] = std::max (peak[r][j], x);
                // A slow follower of the absolute level. Its maximum stands for the loudness of
                // the layer and hardly reacts to a single click, while the peak is kept separately
                // to prevent clipping.
                e += (x - e) * 0.0034961936f;
                env[r][j] = std::max (env[r][j], e);
            }
            rangeEnv[r] = std::max (rangeEnv[r], env[r][j]);
        }
        rangeGain[r] = 1.0f;
    }

    // Every layer is brought to the level of its range's loudest layer, and
    // the range raised as far as no layer clips. False: a slot is shared, so
    // no gain fits all its uses.
    const auto gainsOf = [&] (int r)
    {
        const int nv = v.velocityRanges (r);
        if (nv == 0)
        {
            // A range without layers sets no limit, so its gain is made large enough not to pull
            // down the common minimum below.
            rangeGain[r] = 32768.0f;
            return true;
        }
        float g = 32768.0f;
        for (int j = 0; j < nv; ++j)
        {
            if (uses[set.sampleMap[r][j]] != 1)
                return false;
            // For envelopes 0.2 and 0.1 with peaks 0.8 and 0.3, the layer gains are about 1 and 2
            // and the limits 1.25 and 1.67. The range gets 1.25, which puts the peaks at about 1.0
            // and 0.75. The small constants keep silent layers from dividing by zero.
            gain[r][j] = rangeEnv[r] / (env[r][j] + 0.0001f);
            g = std::min (g, 1.0f / (gain[r][j] * peak[r][j] + 0.0001f));
        }
        rangeGain[r] = g;
        return true;
    };

    const auto apply = [&] (int r)
    {
        auto tree = v.tree();
        for (int j = 0; j < v.velocityRanges (r); ++j)
        {
            auto sound = manager.getSampledSoundTree (set.sampleMap[r][j], tree);
            if (! sound.isValid())
                continue;
            float factor = gain[r][j] * rangeGain[r];
            auto import = sound.getChildWithName (manager.sampleFileImportId);
            if (import.isValid())
            {
                // The new factor was measured on the current sound, so it multiplies a gain
                // already recorded and does not replace it.
                if (import.hasProperty (manager.importGainId))
                    factor *= import[manager.importGainId].toString().getFloatValue();
                import.setProperty (manager.importGainId, sampleSetFloatToText (factor), nullptr);
            }
            else
            {
                juce::ValueTree created (manager.sampleFileImportId);
                created.setProperty (manager.pitchId, sound[manager.pitchId], nullptr);
                created.setProperty (manager.importGainId, sampleSetFloatToText (factor), nullptr);
                sound.addChild (created, 0, nullptr);
            }
        }
    };

    if (only >= 0)
    {
        if (only < ranges && gainsOf (only))
            apply (only);
        return;
    }
    // All ranges are worked out before any is applied, so a shared slot anywhere leaves the whole
    // tree untouched.
    for (int r = 0; r < ranges; ++r)
        if (! gainsOf (r))
            return;
    if (manager.part != drumPart && ranges > 0)
    {
        // Outside the drum part every range is raised by the same amount, the smallest one
        // possible, so the ranges keep their relative loudness: 4 and 1.5 both become 1.5. Drum
        // ranges keep their own gains.
        const float smallest = *std::min_element (rangeGain, rangeGain + ranges);
        std::fill (rangeGain, rangeGain + ranges, smallest);
    }
    for (int r = 0; r < ranges; ++r)
        apply (r);
}
