#pragma once

#include <juce_core/juce_core.h>

/** Standard Base64 (RFC 4648 alphabet, "=" padding) for the byte blocks that
    content records carry as text. */
struct Base64Block
{
    /** Decodes text into out. Returns false when a character outside the
        alphabet or a short last group stopped the decoding; out then holds the
        bytes decoded before it. */
    static bool decode (const juce::String& text, juce::MemoryBlock& out);

    /** Decodes text into the numBytes at dest, which are zeroed first so that a
        short block reads as if its missing bytes were zero. Text that is not
        valid Base64 or holds more than numBytes is refused with an error line
        logged under tag, naming the data as what. */
    static bool decodeZeroFilled (const juce::String& text, juce::uint8* dest, size_t numBytes, const juce::String& tag,
                                  const juce::String& what);

    static juce::String encode (const void* data, size_t numBytes);
    static juce::String encode (const juce::MemoryBlock& block) { return encode (block.getData(), block.getSize()); }
};
