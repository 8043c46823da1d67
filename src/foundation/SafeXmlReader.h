#pragma once

#include "platform/BoundedXmlParser.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <limits>
#include <memory>

/** Parses XML that comes from outside (files on disk, the network, the
    instrument). The framework's reader is never given such bytes: it recurses
    once per nested element without a limit, so a document nested deep enough
    would overflow the stack of whichever thread read it. BoundedXmlParser
    reads them instead, into the same tree, and refuses (and logs) a document
    nested deeper than maxNestingDepth. It also refuses a document with an
    element wider than maxAttributes or of more names than
    BoundedXmlParser::maxNames, as it refuses one that does not parse; each
    refusal of these is logged with its reason.

    Refused as they always were, since the framework's reader misbehaves on
    them: text that is not valid UTF-8 and a processing instruction inside an
    element. */
class SafeXmlReader
{
public:
    /** The document element, or nullptr when the bytes are not a document. */
    static std::unique_ptr<juce::XmlElement> parse (const void* bytes, size_t size);
    static std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& bytes);
    /** The file's document, when it is a regular file (a link followed) of
        at most maximumBytes. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::File& file,
                                                    juce::int64 maximumBytes = std::numeric_limits<int>::max() - 1);
    /** Bytes already read from file: a refusal is logged with its path. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& bytes, const juce::File& file);
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** Logs the refusal of a document of that many bytes, as parse does,
        for a reader that found the reason itself (and so never asked). */
    static void logRefusal (size_t size, BoundedXmlParser::Outcome why);

    static constexpr int maxNestingDepth = BoundedXmlParser::defaultMaxDepth;
    /** The most attributes an element may have (a document with a wider one
        is refused). */
    static constexpr int maxAttributes = BoundedXmlParser::maxAttributes;
};
