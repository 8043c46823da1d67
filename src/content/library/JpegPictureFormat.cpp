/*
 * Decodes a JPEG stream in two steps: decodeRgb unpacks the bytes into tightly packed RGB rows
 * with libjpeg, and decodeImage copies those rows into a framework image. A libjpeg error leaves
 * the library through a long jump back into decodeRgb, which releases the decoder and returns
 * false; the caller then gets a null image.
 */
#include "content/library/JpegPictureFormat.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace
{
// The manager must stay the first member: libjpeg hands back only a pointer to it, which jumpOut
// casts to the whole struct to reach the jump buffer.
struct JumpingErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOut (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<JumpingErrors*> (info->err)->jump, 1);
}
// These replace the library's default output to stderr. Warnings pass through here too and do not
// end the decoding.
void saySomething (j_common_ptr) {}
void sayAtLevel (j_common_ptr, int) {}

/** The picture as rows of RGB bytes. Nothing with a destructor is made
    between the jump's mark and a jump to it. */
bool decodeRgb (const unsigned char* data, size_t size, std::vector<unsigned char>& rgb, int& width, int& height)
{
    jpeg_decompress_struct info {};
    JumpingErrors errors {};
    info.err = jpeg_std_error (&errors.manager);
    errors.manager.error_exit = jumpOut;
    errors.manager.output_message = saySomething;
    errors.manager.emit_message = sayAtLevel;
    // The mark is set before the first library call that can fail, since creating the decoder may
    // already report an error.
    if (setjmp (errors.jump) != 0)
    {
        jpeg_destroy_decompress (&info);
        return false;
    }
    jpeg_create_decompress (&info);
    jpeg_mem_src (&info, data, (unsigned long) size);
    bool decoded = jpeg_read_header (&info, TRUE) == JPEG_HEADER_OK;
    if (decoded)
    {
        // Must come after the header is read, which sets the default, and before decompression
        // starts. Grey pictures are expanded to three components; a colour space libjpeg cannot
        // convert to RGB ends in jumpOut.
        info.out_color_space = JCS_RGB;
        decoded = jpeg_start_decompress (&info) && info.output_components == 3 && info.output_width > 0 &&
                  info.output_height > 0;
    }
    if (decoded)
    {
        width = (int) info.output_width;
        height = (int) info.output_height;
        rgb.resize ((size_t) width * (size_t) height * 3);
        while (decoded && info.output_scanline < info.output_height)
        {
            // The library advances output_scanline itself. In a picture 100 pixels wide, row 2
            // starts at byte 2 * 100 * 3 = 600.
            JSAMPROW row = rgb.data() + (size_t) info.output_scanline * (size_t) width * 3;
            decoded = jpeg_read_scanlines (&info, &row, 1) == 1;
        }
        // Finishing before all rows are read is itself an error to libjpeg, so it is skipped after
        // a failed row.
        if (decoded)
            jpeg_finish_decompress (&info);
    }
    jpeg_destroy_decompress (&info);
    return decoded;
}
} // namespace

juce::Image JpegPictureFormat::decodeImage (juce::InputStream& input)
{
    juce::MemoryBlock bytes;
    input.readIntoMemoryBlock (bytes);
    std::vector<unsigned char> rgb;
    int width = 0, height = 0;
    if (! decodeRgb (static_cast<const unsigned char*> (bytes.getData()), bytes.getSize(), rgb, width, height))
        return {};

    // The pixels are left uncleared because the loops below write each one.
    juce::Image image (juce::Image::RGB, width, height, false);
    image.getProperties()->set ("originalImageHadAlpha", false);
    // Asked of the image rather than assumed, as the native image type may not keep the requested
    // RGB format; the pixel type written must match the real layout.
    const bool hasAlpha = image.hasAlphaChannel();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        const auto* from = rgb.data() + (size_t) y * (size_t) width * 3;
        auto* to = pixels.getLinePointer (y);
        for (int x = 0; x < width; ++x, from += 3)
        {
            if (hasAlpha)
                reinterpret_cast<juce::PixelARGB*> (to + x * pixels.pixelStride)
                    ->setARGB (0xff, from[0], from[1], from[2]);
            else
                reinterpret_cast<juce::PixelRGB*> (to + x * pixels.pixelStride)
                    ->setARGB (0xff, from[0], from[1], from[2]);
        }
    }
    return image;
}
