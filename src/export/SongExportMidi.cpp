// SongExport: the MIDI tracks of a song, played through the offline looper.

#include "export/SongExport.h"

#include "audio/engine/MidiLooperWrapper.h"
#include "device/state/LumoLoopData.h"
#include "device/state/LumoMode.h"

namespace
{
constexpr int ticksPerBar = SongExport::ticksPerBeat * 4;

int barsOf (const juce::ValueTree& loopData)
{
    return (int) (uint16_t) (juce::int64) loopData.getProperty (LumoLoopData::NBarsPropertyId, 0);
}

/** The "LoopData" trees of the four parts, Drums to Lead: invalid where a
    part has no loop, an empty loop of no part where the song lacks the part. */
juce::Array<juce::ValueTree> loopTrees (const SongEntry& song)
{
    juce::Array<juce::ValueTree> trees;
    for (auto part : { LumoMode::Drums, LumoMode::Bass, LumoMode::Chords, LumoMode::Lead })
        trees.add (song.getMode (part).getChildWithName (LumoLoopData::LoopDataId));
    return trees;
}

int songBars (const SongEntry& song)
{
    int bars = 0;
    for (const auto& tree : loopTrees (song))
        bars = std::max (bars, barsOf (tree));
    return bars;
}
} // namespace

int SongExport::getSongLengthInPPQ (const juce::ValueTree& songTree)
{
    return 4 * songBars (SongEntry (songTree));
}

juce::MidiFile SongExport::generateMidi()
{
    const auto trees = loopTrees (song);
    const int bars = songBars (song);
    const double passLength = (double) ticksPerBar * bars;

    juce::Array<juce::MidiMessageSequence> tracks;
    if (bars > 0)
    {
        MidiLooperWrapper looper;
        tracks = looper.process (trees, numLoops);
    }
    else
    {
        // Nothing to play: a song without loops has no length to step through.
        for (int k = 0; k < trees.size(); ++k)
        {
            juce::MidiMessageSequence named;
            named.addEvent (juce::MidiMessage::textMetaEvent (3, LumoMode::getName (LumoMode::fromPartIndex (k))));
            tracks.add (named);
        }
    }

    // Every pass plays the whole loop, silence after its last note included:
    // the tracks end where the last pass ends (each pass starts one tick
    // before the one before it ends), so the export is as long as the
    // loops the user asked for.
    const double songEnd = numLoops > 1 ? (double) numLoops * (passLength - 1.0) + 1.0 : passLength;

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerBeat);
    for (auto& track : tracks)
    {
        track.addEvent (juce::MidiMessage::endOfTrack().withTimeStamp (std::max (songEnd, track.getEndTime())));
        file.addTrack (track);
    }

    ++currentStep;
    return file;
}
