/*
 * Keeps a press record per pad and uses it to decide which pads are drawn. drawNotes first brings
 * the records up to date and only then lets the base class draw. drawPad tracks its pad again, so
 * it also works when called by itself.
 */
#include "ui/home/CircleVisualizer.h"

#include "ui/home/GesturePad.h"

CircleVisualizer::CircleVisualizer (const juce::ValueTree& modeTree) : ModeVisualizer (modeTree) {}

void CircleVisualizer::handleNoteUpdate (juce::Graphics&, int, juce::ValueTree) {}

void CircleVisualizer::drawNotes (juce::Graphics& g)
{
    const auto pads = getPads();
    for (int i = 0; i < pads.getNumChildren(); ++i)
        trackNote (i, pads.getChild (i));
    ModeVisualizer::drawNotes (g);
}

void CircleVisualizer::drawPad (juce::Graphics& g, int index, juce::ValueTree pad)
{
    if (index < 0 || index >= maxPads)
        return;
    trackNote (index, pad);
    if ((float) pad[Gesture::Pad::VelocityId] > 0.0f && (! monophonic || latestPad == index))
        handleNoteUpdate (g, index, pad);
}

void CircleVisualizer::trackNote (int index, const juce::ValueTree& pad)
{
    if (index < 0 || index >= maxPads)
        return;

    auto& state = padStates[(size_t) index];
    const float v = (float) pad[Gesture::Pad::VelocityId];
    if (v > 0.0f)
    {
        // Only the first sight of a press is recorded; later velocity changes of a held pad leave
        // its time alone.
        if (state.velocity < 0.0f)
        {
            state.noteOnTime = clock();
            state.velocity = v;
            latestPad = index;
        }
        return;
    }

    if (state.velocity > 0.0f)
    {
        // Cleared before the search, so the released pad, now at time 0, cannot win. With pads 2
        // and 5 pressed at 100 and 140, releasing 5 makes 2 the latest; on equal times the lower
        // index wins.
        state = {};
        latestPad = -1;
        juce::uint32 latest = 0;
        for (int i = 0; i < maxPads; ++i)
        {
            if (padStates[(size_t) i].noteOnTime > latest)
            {
                latest = padStates[(size_t) i].noteOnTime;
                latestPad = i;
            }
        }
    }
}
