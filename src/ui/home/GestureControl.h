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
} // namespace Gesture
