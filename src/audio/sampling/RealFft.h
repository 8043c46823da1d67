#pragma once

#include <vector>

/** Magnitude spectrum of a real block of 2^order samples: the unscaled
    forward transform X[k] = sum of x[n] e^(-2 pi i k n / N), computed as a
    complex transform of half the size (even samples real, odd imaginary)
    and split afterwards, for as many bins as the caller needs. */
class RealFft
{
public:
    /** order: 8 or more. */
    explicit RealFft (int order);

    int getSize() const noexcept { return size; }

    /** |X[k]| for k = 0 .. numBins - 1 (at most size / 2) of the size samples. */
    void magnitudes (const float* samples, float* out, int numBins);

    /** The same of the samples each scaled by the window's value. */
    void magnitudes (const float* samples, const float* window, float* out, int numBins);

    /** The same in plain scalar code, one butterfly and one bin at a time:
        the reference the kernel tests hold the vector copies to. */
    void magnitudesReference (const float* samples, const float* window, float* out, int numBins);

private:
    template <bool plain>
    void transform (const float* samples, const float* window, float* out, int numBins);

    int size, half;
    std::vector<int> reversed;
    std::vector<float> re, im, twiddleRe, twiddleIm, splitRe, splitIm;
};
