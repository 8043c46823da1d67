#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/** Parses XML that comes from outside (files on disk, the network, the
    instrument) without the two inputs on which JUCE's reader misbehaves: text
    that is not valid UTF-8 (its decoder reads past the end of a sequence cut
    short), a processing instruction inside an element (it never returns) and
    text that ends inside a hexadecimal character reference (it steps past
    the end). Such input is refused like any other malformed document. */
class SafeXmlReader
{
public:
    /** The document element, or nullptr when the bytes are not a document. */
    static std::unique_ptr<juce::XmlElement> parse (const void* bytes, size_t size);
    static std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& bytes);
    static std::unique_ptr<juce::XmlElement> parse (const juce::File& file);

    /** True when the text holds "<?" after its root element has started. */
    static bool hasInstructionInsideElements (const juce::String& text);

    /** True when the text ends with "&#x" (or "&#X") and at most eight hex
        digits. Such a document is never whole: its root is still open. */
    static bool endsInsideHexReference (const juce::String& text);

    /** The bytes as text when they are valid UTF-8 (a leading byte-order mark
        is dropped); nothing otherwise. */
    static bool decodeUtf8 (const void* bytes, size_t size, juce::String& text);
};
