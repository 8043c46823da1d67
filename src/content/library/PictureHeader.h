#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

/** What a picture file's first bytes declare, read without decoding it: the
    framework's decoder that takes the file, and the size of the image that
    decoder makes of it (the size it allocates before it reads a pixel). */
struct PictureHeader
{
    enum class Format
    {
        unknown, // no decoder takes it, or the decoder would refuse it anyway
        png,
        jpeg,
        gif
    };

    Format format = Format::unknown;
    int width = 0, height = 0;

    /** The header of the bytes: the format the framework's own choice picks
        (tried in its order), the size read as that decoder reads it. */
    static PictureHeader read (const void* data, size_t size) noexcept;

    /** The decoder of a format; nullptr for an unknown one, and for a GIF:
        the framework's GIF decoder writes past its tables on crafted files,
        so the app decodes no GIF. */
    static juce::ImageFileFormat* decoderFor (Format format);
};
