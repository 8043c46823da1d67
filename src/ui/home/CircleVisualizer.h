#pragma once

#include "ui/home/ModeVisualizer.h"

#include <array>
#include <functional>

/** A mode visualizer that tracks, paint by paint, which pads are newly
    pressed, held and released, and hands each pad to be drawn to
    handleNoteUpdate. A monophonic one draws only the latest pad still held:
    every pad's press or release is taken before any pad is drawn, so a chord
    never shows more than one pad, not even in the paint that first sees it. */
class CircleVisualizer : public ModeVisualizer
{
public:
    static constexpr int maxPads = 8;

    /** When a pad was first seen pressed (ms, 0: no note) and how hard (-1: released). */
    struct PadNoteState
    {
        juce::uint32 noteOnTime = 0;
        float velocity = -1.0f;
    };

    explicit CircleVisualizer (const juce::ValueTree& modeTree);

    void resized() override {}
    void drawBackground (juce::Graphics&) override {}
    void drawNotes (juce::Graphics& g) override;
    void drawPad (juce::Graphics& g, int index, juce::ValueTree pad) override;
    virtual void handleNoteUpdate (juce::Graphics& g, int index, juce::ValueTree pad);

    int getLatestPad() const { return latestPad; }
    bool isMonophonic() const { return monophonic; }

    /** The clock of the note-on times, in milliseconds. */
    std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };

protected:
    /** Takes a new press or a release of the pad; repeating it changes nothing. */
    void trackNote (int index, const juce::ValueTree& pad);

    std::array<PadNoteState, maxPads> padStates;
    bool monophonic = false;
    int latestPad = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircleVisualizer)
};
