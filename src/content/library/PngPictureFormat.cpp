/*
 * Decodes a PNG held whole in memory through libpng's simplified API and copies it into a new
 * image. Begin fills in the picture's size and format, finish writes the pixels to a flat buffer,
 * and a loop converts them row by row. A failure at either libpng step, or a refused size, gives a
 * null image.
 */
#include "content/library/PngPictureFormat.h"

#include <png.h>

#include <vector>

juce::Image PngPictureFormat::decodeImage (juce::InputStream& input)
{
    juce::MemoryBlock bytes;
    input.readIntoMemoryBlock (bytes);
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (! png_image_begin_read_from_memory (&png, bytes.getData(), bytes.getSize()))
        return {};
    // Callers bound the sides before decoding; this only keeps the buffer's
    // size from overflowing whatever they do.
    const bool hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    if (png.width == 0 || png.height == 0 || png.width > 65536 || png.height > 65536)
    {
        // A successful begin holds reader state until a finish or a free, so this early return has
        // to release it.
        png_image_free (&png);
        return {};
    }
    // Overwrites the file's own format, so hasAlpha is taken before it. Four bytes a pixel now
    // hold for grey and palette pictures too: 100 by 50 needs 20000 bytes.
    png.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba (PNG_IMAGE_SIZE (png));
    if (! png_image_finish_read (&png, nullptr, rgba.data(), 0, nullptr))
    {
        png_image_free (&png);
        return {};
    }
    const int width = (int) png.width, height = (int) png.height;
    juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const bool imageHasAlpha = image.hasAlphaChannel();
    for (int y = 0; y < height; ++y)
    {
        const auto* from = rgba.data() + (size_t) y * (size_t) width * 4;
        auto* to = pixels.getLinePointer (y);
        for (int x = 0; x < width; ++x, from += 4)
        {
            auto* at = to + x * pixels.pixelStride;
            if (imageHasAlpha)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (at);
                pixel->setARGB (from[3], from[0], from[1], from[2]);
                // libpng delivers straight alpha here, while the image stores colours already
                // multiplied by it.
                pixel->premultiply();
            }
            else
                reinterpret_cast<juce::PixelRGB*> (at)->setARGB (0xff, from[0], from[1], from[2]);
        }
    }
    return image;
}
