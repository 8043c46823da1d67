#include "content/library/PictureHeader.h"

#include "content/library/JpegPictureFormat.h"
#include "content/library/PngPictureFormat.h"

#include <cstring>
#include <limits>

namespace
{
using Bytes = const juce::uint8*;

int bigEndian16 (Bytes p) noexcept
{
    return (p[0] << 8) | p[1];
}
int littleEndian16 (Bytes p) noexcept
{
    return p[0] | (p[1] << 8);
}

juce::int64 bigEndian32 (Bytes p) noexcept
{
    return ((juce::int64) p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

PictureHeader sized (PictureHeader::Format format, juce::int64 width, juce::int64 height) noexcept
{
    // A side the framework's image cannot hold is no picture to it either.
    constexpr auto limit = (juce::int64) std::numeric_limits<int>::max();
    if (width <= 0 || height <= 0 || width > limit || height > limit)
        return {};
    return { format, (int) width, (int) height };
}

// The first chunk holds the size; the library refuses a file whose first
// chunk is another.
PictureHeader readPng (Bytes p, size_t size) noexcept
{
    if (size < 24 || std::memcmp (p + 12, "IHDR", 4) != 0)
        return {};
    return sized (PictureHeader::Format::png, bigEndian32 (p + 16), bigEndian32 (p + 20));
}

// A frame header the library takes: a coding process it decodes, 8-bit
// samples, at most ten components, each sampled 1 to 4 times a block. The
// library divides by these factors, and the framework's decoder goes on
// after the library reports an error, so a frame it would refuse is no
// picture here.
bool isDecodableFrame (int marker, Bytes frame, size_t available) noexcept
{
    const bool decoded = marker == 0xc0 || marker == 0xc1 || marker == 0xc2 || marker == 0xc9 || marker == 0xca;
    if (! decoded || available < 8)
        return false;
    const auto length = (size_t) bigEndian16 (frame);
    const int components = frame[7];
    if (frame[2] != 8 || components < 1 || components > 10 || length != 8 + 3 * (size_t) components ||
        available < length)
        return false;
    for (int i = 0; i < components; ++i)
    {
        const int sampling = frame[8 + 3 * i + 1];
        const int across = sampling >> 4, down = sampling & 0x0f;
        if (across < 1 || across > 4 || down < 1 || down > 4)
            return false;
    }
    return true;
}

// The library's header read ends at the first scan. Without one (a file cut
// short after its frame header) the framework's decoder asks the library for
// a size it has not worked out, and the library divides by zero.
bool hasScanAfter (Bytes p, size_t size, size_t at) noexcept
{
    for (;;)
    {
        while (at < size && p[at] != 0xff)
            ++at;
        while (at < size && p[at] == 0xff)
            ++at;
        if (at >= size)
            return false;
        const int marker = p[at++];
        if (marker == 0xda)
            return at + 2 <= size && bigEndian16 (p + at) >= 2;
        if ((marker >= 0xd0 && marker <= 0xd7) || marker == 0x01 || marker == 0x00)
            continue;
        if (marker == 0xd8 || marker == 0xd9 ||
            (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) || at + 2 > size)
            return false;
        const auto length = (size_t) bigEndian16 (p + at);
        if (length < 2)
            return false;
        at += length;
    }
}

// Markers as the library reads them up to the first frame header: bytes
// before a marker are skipped, as are fill bytes; a marker without a length
// stands alone; the image's start, end or a scan before any frame header is
// an error to it.
PictureHeader readJpeg (Bytes p, size_t size) noexcept
{
    size_t at = 2;
    for (;;)
    {
        int marker = 0;
        while (marker == 0)
        {
            while (at < size && p[at] != 0xff)
                ++at;
            while (at < size && p[at] == 0xff)
                ++at;
            if (at >= size)
                return {};
            marker = p[at++];
        }
        if ((marker >= 0xd0 && marker <= 0xd7) || marker == 0x01)
            continue;
        if (marker == 0xd8 || marker == 0xd9 || marker == 0xda || at + 2 > size)
            return {};
        const auto length = (size_t) bigEndian16 (p + at);
        const bool isFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (isFrame)
        {
            if (! isDecodableFrame (marker, p + at, size - at) || ! hasScanAfter (p, size, at + length))
                return {};
            return sized (PictureHeader::Format::jpeg, bigEndian16 (p + at + 5), bigEndian16 (p + at + 3));
        }
        if (length < 2)
            return {};
        at += length;
    }
}

// The size of the first image: the framework's decoder makes its image that
// large. It skips a byte that starts no block, and an extension's blocks.
PictureHeader readGif (Bytes p, size_t size) noexcept
{
    if (size < 13 || (std::memcmp (p, "GIF87a", 6) != 0 && std::memcmp (p, "GIF89a", 6) != 0) ||
        littleEndian16 (p + 6) <= 0 || littleEndian16 (p + 8) <= 0)
        return {};
    size_t at = 13;
    if ((p[10] & 0x80) != 0)
        at += 3 * (size_t) (2 << (p[10] & 7));
    while (at < size)
    {
        const auto block = p[at++];
        if (block == ';')
            return {};
        if (block == '!')
        {
            if (at >= size)
                return {};
            // A graphic control extension's first block is read whatever its
            // length; then blocks up to an empty one.
            bool first = p[at++] == 0xf9;
            for (;; first = false)
            {
                if (at >= size)
                    return {};
                const auto length = p[at++];
                if (length == 0 && ! first)
                    break;
                at += length;
            }
            continue;
        }
        if (block == ',')
        {
            if (at + 9 > size)
                return {};
            // The decoder sizes its code table by the image's first code size
            // and writes past it on a size the format does not allow (2 to 8).
            size_t codeSizeAt = at + 9;
            if ((p[at + 8] & 0x80) != 0)
                codeSizeAt += 3 * (size_t) (2 << (p[at + 8] & 7));
            if (codeSizeAt >= size || p[codeSizeAt] < 2 || p[codeSizeAt] > 8)
                return {};
            return sized (PictureHeader::Format::gif, littleEndian16 (p + at + 4), littleEndian16 (p + at + 6));
        }
    }
    return {};
}
} // namespace

PictureHeader PictureHeader::read (const void* data, size_t size) noexcept
{
    const auto* p = static_cast<Bytes> (data);
    // The framework's order and its own tests of the first bytes.
    if (size >= 4 && p[1] == 'P' && p[2] == 'N' && p[3] == 'G')
        return readPng (p, size);
    if (size >= 24 && p[0] == 0xff && p[1] == 0xd8 && p[2] == 0xff)
        return readJpeg (p, size);
    if (size >= 4 && p[0] == 'G' && p[1] == 'I' && p[2] == 'F')
        return readGif (p, size);
    return {};
}

juce::ImageFileFormat* PictureHeader::decoderFor (Format format)
{
    static PngPictureFormat png;
    static JpegPictureFormat jpeg;
    switch (format)
    {
        case Format::png:
            return &png;
        case Format::jpeg:
            return &jpeg;
        case Format::gif:
        case Format::unknown:
            break;
    }
    return nullptr;
}
