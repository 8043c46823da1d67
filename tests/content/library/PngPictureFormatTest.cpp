#include "content/library/PngPictureFormat.h"

#include <gtest/gtest.h>

namespace
{
juce::Image decodePng (juce::ImageFileFormat& format, const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream in (bytes, false);
    return format.decodeImage (in);
}

juce::MemoryBlock writtenAsPng (const juce::Image& picture)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (picture, out);
    return out.getMemoryBlock();
}
} // namespace

// The framework's decoder returns from the library's error callback, and
// the library then jumps into a frame that is gone: each refused row below
// could kill the process there. Here each is refused, and a picture the
// framework writes reads as it reads it.
TEST (PngPictureFormat, APictureTheLibraryRefusesIsNoPictureAndAWrittenOneReadsAsTheFrameworkReadsIt)
{
    PngPictureFormat format;
    juce::PNGImageFormat framework;

    juce::Image opaque (juce::Image::RGB, 9, 5, true);
    opaque.setPixelAt (3, 2, juce::Colours::orange);
    juce::Image seeThrough (juce::Image::ARGB, 4, 6, true);
    seeThrough.setPixelAt (1, 4, juce::Colours::blue.withAlpha (0.5f));
    for (const auto& picture : { opaque, seeThrough })
    {
        const auto bytes = writtenAsPng (picture);
        const auto theirs = decodePng (framework, bytes);
        const auto ours = decodePng (format, bytes);
        ASSERT_TRUE (ours.isValid());
        ASSERT_EQ (ours.getBounds(), theirs.getBounds());
        EXPECT_EQ (ours.hasAlphaChannel(), theirs.hasAlphaChannel());
        for (int y = 0; y < ours.getHeight(); ++y)
            for (int x = 0; x < ours.getWidth(); ++x)
                ASSERT_EQ (ours.getPixelAt (x, y).getARGB(), theirs.getPixelAt (x, y).getARGB()) << x << ", " << y;
    }

    const auto good = writtenAsPng (opaque);
    const auto changed = [&] (size_t at, juce::uint8 value)
    {
        auto bytes = good;
        static_cast<juce::uint8*> (bytes.getData())[at] = value;
        return bytes;
    };
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } refused[] = {
        // The header's last byte names no interlace method.
        { "UnknownInterlaceMethod", changed (28, 0x5b) },
        { "HeaderWithAWrongCheck",
          changed (29, (juce::uint8) (static_cast<const juce::uint8*> (good.getData())[29] ^ 1)) },
        { "PixelsWithAWrongCheck",
          changed (good.getSize() - 13,
                   (juce::uint8) (static_cast<const juce::uint8*> (good.getData())[good.getSize() - 13] ^ 1)) },
        { "CutShort", juce::MemoryBlock (good.getData(), 40) },
    };
    for (const auto& r : refused)
        EXPECT_FALSE (decodePng (format, r.bytes).isValid()) << r.name;
}
