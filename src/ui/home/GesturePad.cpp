/*
 * Writes a pad's starting and rest values. Creation sets the note and then shares reset, which
 * leaves the note out so that a pad keeps it.
 */
#include "ui/home/GesturePad.h"

namespace Gesture
{
const juce::Identifier Pad::PadId ("pad");
const juce::Identifier Pad::NoteId ("note");
const juce::Identifier Pad::ChannelId ("channel");
const juce::Identifier Pad::VelocityId ("velocity");
const juce::Identifier Pad::PressureId ("pressure");
const juce::Identifier Pad::VibratoId ("vibrato");
const juce::Identifier Pad::RadiateId ("radiate");

void Pad::initValueTree()
{
    setValue (60, NoteId, true);
    reset();
}

void Pad::reset()
{
    setValue (0.0f, VelocityId, true);
    // No MIDI channel is -1, so no controller message matches a released pad.
    setValue (-1, ChannelId, true);
    setValue (0.0f, PressureId, true);
    setValue (0.0f, VibratoId, true);
    setValue (0.0f, RadiateId, true);
}
} // namespace Gesture
