#pragma once

#include "content/library/LibraryDecodedFormat.h"

/** Decodes PNG pictures with the image library's own reading, which ends on
    the library's first error. The framework's PNG decoder, built against the
    system's library, returns from the library's error callback where the
    library expects it not to: the library then jumps into a frame long gone,
    so a picture with one wrong byte could kill the app. Here such a picture
    is refused as unreadable. */
class PngPictureFormat : public LibraryDecodedFormat<juce::PNGImageFormat>
{
public:
    juce::Image decodeImage (juce::InputStream& input) override;
};
