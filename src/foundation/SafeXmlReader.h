#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/** Parses XML that comes from outside (files on disk, the network, the
    instrument) without the two inputs on which JUCE's reader misbehaves: text
    that is not valid UTF-8 (its decoder reads past the end of a sequence cut
    short), a processing instruction inside an element (it never returns) and
    text that ends inside a hexadecimal character reference (it steps past
    the end). Such input is refused like any other malformed document.

    The framework's reader (and the tree built from its result) recurses once
    per nested element without a limit, so a document nested deep enough
    overflows the stack of whichever thread reads it; documents nested deeper
    than maxNestingDepth are refused, and logged, before any of it sees them. */
class SafeXmlReader
{
public:
    /** The document element, or nullptr when the bytes are not a document. */
    static std::unique_ptr<juce::XmlElement> parse (const void* bytes, size_t size);
    static std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& bytes);
    static std::unique_ptr<juce::XmlElement> parse (const juce::File& file);

    /** Far deeper than any file this application writes, and shallow enough
        for every thread's stack. */
    static constexpr int maxNestingDepth = 256;

    /** True when elements are nested more than limit deep anywhere in the
        text (UTF-8 or ASCII bytes). Reads without recursion; comments, CDATA
        sections, instructions, the document type and quoted attribute
        values are passed over. */
    static bool isNestedDeeperThan (const char* text, size_t size, int limit);

    /** True when the text holds "<?" after its root element has started. */
    static bool hasInstructionInsideElements (const juce::String& text);

    /** True when the text ends with "&#x" (or "&#X") and at most eight hex
        digits. Such a document is never whole: its root is still open. */
    static bool endsInsideHexReference (const juce::String& text);

    /** The bytes as text when they are valid UTF-8 (a leading byte-order mark
        is dropped); nothing otherwise. */
    static bool decodeUtf8 (const void* bytes, size_t size, juce::String& text);
};
