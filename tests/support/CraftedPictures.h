#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <initializer_list>

/** Picture files made byte by byte: headers that declare any size, with as
    much pixel data behind them as a test asks for, so that a picture of a
    million pixels a side takes a few kilobytes. */
namespace CraftedPictures
{
using Bytes = juce::MemoryBlock;

inline void put (Bytes& b, std::initializer_list<int> values)
{
    for (auto v : values)
        b.append (&v, 1); // little-endian machine: the low byte
}

inline void putBig32 (Bytes& b, juce::uint32 v)
{
    put (b, { (int) (v >> 24) & 0xff, (int) (v >> 16) & 0xff, (int) (v >> 8) & 0xff, (int) v & 0xff });
}

inline juce::uint32 crc32 (const juce::uint8* p, size_t n)
{
    juce::uint32 crc = 0xffffffffu;
    for (size_t i = 0; i < n; ++i)
    {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return ~crc;
}

inline void pngChunk (Bytes& b, const char* type, const Bytes& data)
{
    putBig32 (b, (juce::uint32) data.getSize());
    Bytes typed (type, 4);
    typed.append (data.getData(), data.getSize());
    b.append (typed.getData(), typed.getSize());
    putBig32 (b, crc32 (static_cast<const juce::uint8*> (typed.getData()), typed.getSize()));
}

/** A valid PNG stream of 8-bit RGBA rows declaring width x height, holding
    zero rows worth rawBytes (as many rows as that covers; the rest is missing). */
inline Bytes png (juce::uint32 width, juce::uint32 height, size_t rawBytes = 0)
{
    Bytes b;
    put (b, { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a });
    Bytes header;
    putBig32 (header, width);
    putBig32 (header, height);
    put (header, { 8, 6, 0, 0, 0 });
    pngChunk (b, "IHDR", header);
    if (rawBytes > 0)
    {
        juce::MemoryOutputStream compressed;
        {
            juce::GZIPCompressorOutputStream zlib (compressed, 9);
            constexpr size_t chunk = 1 << 20;
            juce::HeapBlock<char> zeros (chunk, true);
            for (size_t left = rawBytes; left > 0;)
            {
                const auto n = std::min (left, chunk);
                zlib.write (zeros, n);
                left -= n;
            }
        }
        pngChunk (b, "IDAT", compressed.getMemoryBlock());
    }
    pngChunk (b, "IEND", {});
    return b;
}

/** The head of a JPEG stream declaring width x height, behind an
    application segment and a fill byte: its frame header and the header of
    its first scan, then its end. */
inline Bytes jpeg (int width, int height)
{
    Bytes b;
    put (b, { 0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0 });
    put (b, { 0xff, 0xff, 0xc0, 0, 17, 8, height >> 8, height & 0xff, width >> 8, width & 0xff, 3 });
    put (b, { 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0 });
    put (b, { 0xff, 0xda, 0, 12, 3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0, 0xff, 0xd9 });
    return b;
}

/** A GIF of one image of width x height on a screen of 1 x 1, behind a
    graphic control extension: one of a colour black pixels. */
inline Bytes gif (int width, int height)
{
    Bytes b;
    put (b, { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255 });
    put (b, { '!', 0xf9, 4, 0, 0, 0, 0, 0 });
    put (b, { ',', 0, 0, 0, 0, width & 0xff, width >> 8, height & 0xff, height >> 8, 0 });
    put (b, { 2, 2, 0x44, 0x01, 0, ';' });
    return b;
}

inline bool write (const juce::File& file, const Bytes& bytes)
{
    return file.getParentDirectory().createDirectory().wasOk() &&
           file.replaceWithData (bytes.getData(), bytes.getSize());
}
} // namespace CraftedPictures
