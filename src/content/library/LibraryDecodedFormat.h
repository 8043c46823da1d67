#pragma once

#include <juce_graphics/juce_graphics.h>

/** A picture format that decodes with the image library itself and leaves
    everything else (recognising a file, its extensions, writing) to the
    framework's format of the same kind. */
template <typename FrameworkFormat>
class LibraryDecodedFormat : public juce::ImageFileFormat
{
public:
    juce::String getFormatName() override { return framework.getFormatName(); }
    bool canUnderstand (juce::InputStream& input) override { return framework.canUnderstand (input); }
    bool usesFileExtension (const juce::File& file) override { return framework.usesFileExtension (file); }
    bool writeImageToStream (const juce::Image& image, juce::OutputStream& output) override
    {
        return framework.writeImageToStream (image, output);
    }

private:
    FrameworkFormat framework;
};
