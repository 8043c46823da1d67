#include "content/records/Base64Block.h"

bool Base64Block::decode (const juce::String& text, juce::MemoryBlock& out)
{
    out.reset();
    juce::MemoryOutputStream stream (out, false);
    const auto ok = juce::Base64::convertFromBase64 (stream, text);
    stream.flush();
    return ok;
}

juce::String Base64Block::encode (const void* data, size_t numBytes)
{
    return juce::Base64::toBase64 (data, numBytes);
}
