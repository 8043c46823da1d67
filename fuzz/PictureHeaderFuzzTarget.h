#pragma once

// The body of the picture-header fuzz target, shared with the test that
// replays its seeds and kept inputs: what a header declares bounds what the
// framework's decoder makes of the same bytes.

#include "content/library/PictureHeader.h"

#include <cstdint>
#include <cstdlib>

namespace PictureHeaderFuzzTarget
{
/** Sides up to which the bytes are decoded too (larger ones would only slow
    the fuzzer down: the decoder's size is its header's either way). */
constexpr int decodedSide = 64;

inline void picture (const uint8_t* data, size_t size)
{
    const auto header = PictureHeader::read (data, size);
    auto* decoder = PictureHeader::decoderFor (header.format);
    if (decoder == nullptr)
    {
        // No picture declares no size; a GIF is not decoded.
        if (header.format != PictureHeader::Format::gif && (header.width != 0 || header.height != 0))
            std::abort();
        return;
    }
    if (header.width <= 0 || header.height <= 0)
        std::abort();
    if (header.width > decodedSide || header.height > decodedSide)
        return;
    juce::MemoryInputStream in (data, size, false);
    const auto image = decoder->decodeImage (in);
    if (image.isValid() && (image.getWidth() > header.width || image.getHeight() > header.height))
        std::abort();
}
} // namespace PictureHeaderFuzzTarget
