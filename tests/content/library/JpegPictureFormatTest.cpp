#include "content/library/JpegPictureFormat.h"
#include "support/CraftedPictures.h"

#include <gtest/gtest.h>

namespace
{
using CraftedPictures::Bytes;

juce::Image decodeJpeg (juce::ImageFileFormat& format, const Bytes& bytes)
{
    juce::MemoryInputStream in (bytes, false);
    return format.decodeImage (in);
}
} // namespace

// The framework's decoder goes on after the library's error: on the first of
// these rows it makes the library divide by zero and the process dies. Here
// each is refused and a picture the framework writes reads as it reads it.
TEST (JpegPictureFormat, AStreamTheLibraryRefusesIsNoPictureAndAWrittenOneReadsAsTheFrameworkReadsIt)
{
    JpegPictureFormat format;
    const auto frame = [] (int sampling)
    {
        Bytes b;
        CraftedPictures::put (
            b, { 0xff, 0xd8, 0xff, 0xc0, 0, 17, 8, 0, 2, 0, 2, 3, 1, 0x11, 0, 2, 0x11, 0, 3, sampling, 0 });
        return b;
    };
    auto withScan = [] (Bytes b)
    {
        CraftedPictures::put (b, { 0xff, 0xda, 0, 12, 3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0, 0xff, 0xd9 });
        return b;
    };
    const struct
    {
        const char* name;
        Bytes bytes;
    } refused[] = {
        { "CutShortAfterItsFrame", frame (0x11) },
        { "AComponentSampledNoTimes", withScan (frame (0x01)) },
        { "AComponentSampledFiveTimes", withScan (frame (0x15)) },
        { "NoTables", withScan (frame (0x11)) },
        { "Empty", {} },
    };
    for (const auto& r : refused)
        EXPECT_FALSE (decodeJpeg (format, r.bytes).isValid()) << r.name;

    juce::Image picture (juce::Image::RGB, 9, 5, true);
    picture.setPixelAt (3, 2, juce::Colours::orange);
    juce::MemoryOutputStream written;
    ASSERT_TRUE (juce::JPEGImageFormat().writeImageToStream (picture, written));
    const auto bytes = written.getMemoryBlock();
    juce::JPEGImageFormat framework;
    const auto theirs = decodeJpeg (framework, bytes);
    const auto ours = decodeJpeg (format, bytes);
    ASSERT_TRUE (ours.isValid());
    ASSERT_EQ (ours.getBounds(), theirs.getBounds());
    for (int y = 0; y < ours.getHeight(); ++y)
        for (int x = 0; x < ours.getWidth(); ++x)
            ASSERT_EQ (ours.getPixelAt (x, y), theirs.getPixelAt (x, y)) << x << ", " << y;
}
