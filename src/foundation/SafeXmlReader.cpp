#include "foundation/SafeXmlReader.h"

#include <cstring>
#include <limits>

bool SafeXmlReader::hasInstructionInsideElements (const juce::String& text)
{
    int i = 0;
    for (;;)
    {
        i = text.indexOfChar (i, '<');
        if (i < 0)
            return false;
        if (text.substring (i, i + 2) == "<?")
            i = text.indexOf (i, "?>");
        else if (text.substring (i, i + 4) == "<!--")
            i = text.indexOf (i, "-->");
        else if (text.substring (i, i + 2) == "<!")
            i = text.indexOfChar (i, '>');
        else
            return text.indexOf (i, "<?") >= 0; // the root element starts here
        if (i < 0)
            return false; // an unterminated prolog: the reader refuses it itself
    }
}

bool SafeXmlReader::endsInsideHexReference (const juce::String& text)
{
    const int start = text.lastIndexOfChar ('&');
    if (start < 0 || ! (text.substring (start, start + 3) == "&#x" || text.substring (start, start + 3) == "&#X"))
        return false;
    const auto digits = text.substring (start + 3);
    return digits.length() <= 8 && digits.containsOnly ("0123456789abcdefABCDEF");
}

bool SafeXmlReader::decodeUtf8 (const void* bytes, size_t size, juce::String& text)
{
    const auto* chars = static_cast<const char*> (bytes);
    if (chars == nullptr || size > (size_t) std::numeric_limits<int>::max())
        return false;
    auto length = (int) size;
    if (length >= 3 && std::memcmp (chars, "\xEF\xBB\xBF", 3) == 0)
    {
        chars += 3;
        length -= 3;
    }
    if (! juce::CharPointer_UTF8::isValidString (chars, length))
        return false;
    text = juce::String::fromUTF8 (chars, (int) ::strnlen (chars, (size_t) length));
    return true;
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const void* bytes, size_t size)
{
    juce::String text;
    if (! decodeUtf8 (bytes, size, text) || hasInstructionInsideElements (text) || endsInsideHexReference (text))
        return nullptr;
    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const juce::MemoryBlock& bytes)
{
    return parse (bytes.getData(), bytes.getSize());
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return nullptr;
    return parse (bytes);
}
