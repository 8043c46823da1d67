#pragma once

/** A 2:1 decimator with a fixed 32-tap half-band low-pass; output i is
    centred on input 2i, samples outside the input count as 0. */
class Downsample2X
{
public:
    Downsample2X() noexcept;

    /** Writes count / 2 outputs; nothing when count < 32. */
    void processBuffer (const float* in, int count, float* out) const noexcept;

    /** The same, each output its windowed sum in plain scalar code: the
        reference the kernel tests hold the block copies to. */
    void processBufferReference (const float* in, int count, float* out) const noexcept;

    float c[32];

private:
    /** Output o, each tap checked against the ends of the input. */
    float windowedSum (const float* in, int count, int o) const noexcept;
};
