#pragma once

#include <juce_graphics/juce_graphics.h>

/** Decodes JPEG pictures with the image library directly. The framework's
    own JPEG decoder carries on after the library reports an error, and the
    library then works on a state it never finished (a file cut short, a
    table it refused): a picture on the disk could kill the app. Here an
    error ends the decoding, and the picture is refused as unreadable. */
class JpegPictureFormat : public juce::ImageFileFormat
{
public:
    juce::String getFormatName() override;
    bool canUnderstand (juce::InputStream& input) override;
    bool usesFileExtension (const juce::File& file) override;
    juce::Image decodeImage (juce::InputStream& input) override;
    bool writeImageToStream (const juce::Image& image, juce::OutputStream& output) override;

private:
    juce::JPEGImageFormat framework;
};
