/*
 * Formats are tried in the manager's order, and the first to yield a reader wins.
 */
#include "audio/sampling/RegularAudioFileReader.h"

#include "platform/RegularFileInputStream.h"

#include <memory>

juce::AudioFormatReader* RegularAudioFileReader::create (juce::AudioFormatManager& formats, const juce::File& file)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;
        auto in = std::make_unique<RegularFileInputStream> (file);
        if (! in->openedOk())
            return nullptr;
        // The true flag makes the format delete the released stream on failure, so each further
        // candidate opens its own.
        if (auto* reader = format->createReaderFor (in.release(), true))
            return reader;
    }
    return nullptr;
}
