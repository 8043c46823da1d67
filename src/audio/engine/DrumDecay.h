#pragma once

#include <cstdint>

/** The decay law of the kit: x = 255 - b; (((x & 15) | 16) << (x >> 4)) >> 6,
    plus 96 in F (F(255) = 96, slowest; F(0) = 15968, fastest). */
namespace DrumDecay
{
constexpr int32_t F0 (int b) noexcept
{
    const int x = 255 - b;
    return (((x & 15) | 16) << (x >> 4)) >> 6;
}
constexpr int32_t F (int b) noexcept
{
    return F0 (b) + 96;
}
} // namespace DrumDecay


namespace DrumDecay
{
/** A = ((v << 16) - 0x7F0000) x ampVelocity + 0x7F800000, in 32-bit arithmetic. */
constexpr int32_t startAmplitude (int velocity, int ampVelocity) noexcept
{
    return (int32_t) ((uint32_t) ((velocity << 16) - 0x7F0000) * (uint32_t) ampVelocity + 0x7F800000u);
}
} // namespace DrumDecay
