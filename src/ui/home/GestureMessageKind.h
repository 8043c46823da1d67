#pragma once

namespace Gesture
{
/** The kinds of MIDI message a gesture entry matches ("control"): the status
    byte without its channel bits, but 192 for a control change. */
namespace MessageKind
{
constexpr int note = 144;
constexpr int controlChange = 192;
constexpr int channelPressure = 208;
constexpr int pitchBend = 224;
} // namespace MessageKind
} // namespace Gesture
