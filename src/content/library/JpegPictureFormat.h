#pragma once

#include "content/library/LibraryDecodedFormat.h"

/** Decodes JPEG pictures with the image library directly. The framework's
    own JPEG decoder carries on after the library reports an error, and the
    library then works on a state it never finished (a file cut short, a
    table it refused): a picture on the disk could kill the app. Here an
    error ends the decoding, and the picture is refused as unreadable. */
class JpegPictureFormat : public LibraryDecodedFormat<juce::JPEGImageFormat>
{
public:
    juce::Image decodeImage (juce::InputStream& input) override;
};
