#pragma once

namespace Gesture
{
/** What a gesture entry drives, as stored in a "gesture" node's "type". */
enum class Control : int
{
    padPressure = 1,
    padVibrato = 2,
    padRadiate = 3,
    tilt = 4,
    spin = 5,
    move = 6,
    shake = 7,
    bump = 8,
    shakeSwitch = 9,
    resetAll = 10,
    none = 11
};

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
