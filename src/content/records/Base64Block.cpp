/*
 * Converts record bytes to and from Base64 text, with decodeZeroFilled staging its result in a
 * temporary block so that the caller's buffer is touched only after the text proves valid and
 * fits.
 */
#include "content/records/Base64Block.h"

#include "foundation/DebugLog.h"

#include <cstring>

bool Base64Block::decode (const juce::String& text, juce::MemoryBlock& out)
{
    out.reset();
    juce::MemoryOutputStream stream (out, false);
    const auto ok = juce::Base64::convertFromBase64 (stream, text);
    // The stream may grow the block beyond what it has written; flushing trims it to the decoded
    // size.
    stream.flush();
    return ok;
}

bool Base64Block::decodeZeroFilled (const juce::String& text, juce::uint8* dest, size_t numBytes,
                                    const juce::String& tag, const juce::String& what)
{
    juce::MemoryBlock decoded;
    const auto valid = decode (text, decoded);
    if (! valid || decoded.getSize() > numBytes)
    {
        DebugLog (tag, "ERROR --- " + what + " data refused (" +
                           (valid ? juce::String ((int) decoded.getSize()) + " bytes, more than one record"
                                  : juce::String ("invalid Base64")) +
                           ")");
        return false;
    }

    // With numBytes 4, the text "AQI=" leaves 01 02 00 00 in dest.
    std::memset (dest, 0, numBytes);
    // An empty text decodes to an empty block with no data at all.
    if (decoded.getSize() > 0)
        std::memcpy (dest, decoded.getData(), decoded.getSize());
    return true;
}

juce::String Base64Block::encode (const void* data, size_t numBytes)
{
    return juce::Base64::toBase64 (data, numBytes);
}
