#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** The framework's reader of an audio file (the formats that take its
    extension, in turn), read only from a regular file: a pipe, whose open
    waits for a writer, or a device, which reads without end, gives none. */
class RegularAudioFileReader
{
public:
    /** The reader, owned by the caller; nullptr when no format reads the file. */
    static juce::AudioFormatReader* create (juce::AudioFormatManager& formats, const juce::File& file);

private:
    RegularAudioFileReader() = delete;
};
