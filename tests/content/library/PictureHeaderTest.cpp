#include "content/library/PictureHeader.h"

#include "../../../fuzz/PictureHeaderFuzzTarget.h"
#include "support/CraftedPictures.h"
#include "support/FuzzInputReplay.h"

#include <gtest/gtest.h>

namespace
{
using Format = PictureHeader::Format;
using CraftedPictures::Bytes;

Bytes encoded (juce::ImageFileFormat&& format, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

Bytes concat (std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts)
        all.append (part.getData(), part.getSize());
    return all;
}

Bytes raw (std::initializer_list<int> values)
{
    Bytes b;
    CraftedPictures::put (b, values);
    return b;
}
} // namespace

// What the header declares is what the framework's decoder makes: a check on
// the header is a check on what decoding will allocate.
TEST (PictureHeader, ReadsTheSizeTheFrameworksDecoderMakes)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        Format format;
        int width, height;
        bool decode; // the framework decodes it: its image has the size
    };
    const Bytes scanAndEnd = raw ({ 0xff, 0xda, 0, 12, 3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0, 0xff, 0xd9 });
    const Bytes tail = concat ({ raw ({ 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0 }), scanAndEnd });
    // A frame header of 2 x 2 pixels and three components sampled once.
    const Bytes frame = raw ({ 0xff, 0xd8, 0xff, 0xc0, 0, 17, 8, 0, 2, 0, 2, 3, 1, 0x11, 0, 2, 0x11, 0, 3 });
    const Case cases[] = {
        { "EncodedPng", encoded (juce::PNGImageFormat(), 5, 4), Format::png, 5, 4, true },
        { "EncodedJpeg", encoded (juce::JPEGImageFormat(), 7, 3), Format::jpeg, 7, 3, true },
        { "Gif", CraftedPictures::gif (1, 1), Format::gif, 1, 1, false },
        { "PngOfAMillionASide", CraftedPictures::png (1000000, 1000000), Format::png, 1000000, 1000000, false },
        { "JpegBehindItsApplicationSegment", CraftedPictures::jpeg (20000, 10), Format::jpeg, 20000, 10, false },
        { "GifWhoseImageIsLargerThanItsScreen", CraftedPictures::gif (300, 60000), Format::gif, 300, 60000, false },
        // Standalone markers, stray bytes and a stuffed zero before the
        // frame; a table of codes (0xc4) is no frame.
        { "JpegFrameBehindStandaloneMarkersAndStrayBytes",
          concat ({ raw ({ 0xff, 0xd8, 0xff, 0xd0, 0xff, 0x01, 0x12, 0x34, 0xff, 0x00, 0xff, 0xc4, 0,    7, 0xc0,
                           0xff, 0xff, 0xff, 0xff, 0xff, 0xc2, 0,    17,   8,    0x4e, 0x20, 0x00, 0x08, 3 }),
                    tail }),
          Format::jpeg, 8, 20000, false },
        // A graphic control extension whose first block is empty: the
        // decoder reads blocks on to the next empty one (this 44-byte block
        // holds what looks like a small image's descriptor).
        { "GifImageAfterAnEmptyFirstControlBlock",
          concat ({ raw ({ 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0,    '!',  0xf9, 0,
                           ',', 0,   0,   0,   0,   1,   0, 1, 0, 0, 2, 2, 0x44, 0x01, 0 }),
                    Bytes (35, true),
                    raw ({ 0, ',', 0, 0, 0, 0, 0x20, 0x4e, 0x20, 0x4e, 0, 2, 2, 0x44, 0x01, 0, ';' }) }),
          Format::gif, 20000, 20000, false },
        // What no decoder takes, or the one that takes it refuses at once.
        { "Text", Bytes ("not a picture at all, not a picture", 35), Format::unknown, 0, 0, false },
        { "Empty", {}, Format::unknown, 0, 0, false },
        { "PngWithoutItsHeaderFirst",
          concat ({ raw ({ 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'D', 'A', 'T' }),
                    Bytes (17, true) }),
          Format::unknown, 0, 0, false },
        { "PngOfNoWidth", CraftedPictures::png (0, 3), Format::unknown, 0, 0, false },
        { "JpegEndingBeforeItsFrame", concat ({ raw ({ 0xff, 0xd8, 0xff, 0xe0, 0, 30 }), Bytes (20, true) }),
          Format::unknown, 0, 0, false },
        // The framework's decoder asks the library for the size of a stream
        // cut short before its first scan, and the library divides by zero;
        // it divides by a frame's sampling factors too.
        { "JpegCutShortAfterItsFrame", concat ({ frame, raw ({ 0x11, 0 }) }), Format::unknown, 0, 0, false },
        { "JpegEndingAfterItsFrame", concat ({ frame, raw ({ 0x11, 0, 0xff, 0xd9 }) }), Format::unknown, 0, 0, false },
        { "JpegComponentSampledNoTimes", concat ({ frame, raw ({ 0x01, 0 }), scanAndEnd }), Format::unknown, 0, 0,
          false },
        { "JpegComponentSampledFiveTimes", concat ({ frame, raw ({ 0x15, 0 }), scanAndEnd }), Format::unknown, 0, 0,
          false },
        { "JpegScanBeforeAnyFrame", concat ({ raw ({ 0xff, 0xd8, 0xff, 0xda, 0, 2 }), Bytes (30, true) }),
          Format::unknown, 0, 0, false },
        // The framework's decoder writes past its code table on a first code
        // size the format does not allow.
        { "GifOfAFirstCodeSizeOfNine", raw ({ 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0,    0, 0, ',', 0,
                                              0,   0,   0,   1,   0,   1,   0, 0, 9, 2, 0x44, 1, 0, ';' }),
          Format::unknown, 0, 0, false },
        { "GifWithoutAnImage", raw ({ 'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0, 0, 0, '!', 0xfe, 1, 'x', 0, ';' }),
          Format::unknown, 0, 0, false },
    };
    for (const auto& c : cases)
    {
        const auto header = PictureHeader::read (c.bytes.getData(), c.bytes.getSize());
        EXPECT_EQ (header.format, c.format) << c.name;
        EXPECT_EQ (header.width, c.width) << c.name;
        EXPECT_EQ (header.height, c.height) << c.name;
        if (! c.decode)
            continue;
        auto* decoder = PictureHeader::decoderFor (header.format);
        ASSERT_NE (decoder, nullptr) << c.name;
        juce::MemoryInputStream in (c.bytes, false);
        const auto image = decoder->decodeImage (in);
        EXPECT_EQ (image.getWidth(), c.width) << c.name;
        EXPECT_EQ (image.getHeight(), c.height) << c.name;
        // The decoder is the one the framework picks for the bytes itself.
        juce::MemoryInputStream again (c.bytes, false);
        auto* picked = juce::ImageFileFormat::findImageFormatForStream (again);
        ASSERT_NE (picked, nullptr) << c.name;
        EXPECT_EQ (picked->getFormatName(), decoder->getFormatName()) << c.name;
    }
}

TEST (PictureHeader, KeptFuzzInputsDeclareWhatTheirDecoderMakes)
{
    replayFuzzInputs ("PictureHeaderFuzz", PictureHeaderFuzzTarget::picture);
}
