#include "foundation/SafeXmlReader.h"

#include "foundation/DebugLog.h"

#include <algorithm>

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

namespace
{
/** Where the text from p on first holds what, or end. */
const char* find (const char* p, const char* end, const char* what)
{
    const auto n = std::strlen (what);
    const auto* found = std::search (p, end, what, what + n);
    return found == end ? end : found + n;
}

/** Past the ">" that ends a tag begun before p, passing over quoted values.
    As in the framework's reader, a quote opens a value only after "=" (and
    white space): a stray quote elsewhere must not hide the tags after it. */
const char* tagEnd (const char* p, const char* end)
{
    char quote = 0;
    bool afterEquals = false;
    for (; p < end; ++p)
    {
        if (quote != 0)
        {
            if (*p == quote)
                quote = 0;
        }
        else if ((*p == '"' || *p == '\'') && afterEquals)
            quote = *p;
        else if (*p == '>')
            return p + 1;
        if (quote == 0 && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            afterEquals = *p == '=';
    }
    return end;
}

/** Past the first ">" after p: the framework ends a closing tag there, quotes or not. */
const char* closingTagEnd (const char* p, const char* end)
{
    const auto* close = static_cast<const char*> (std::memchr (p, '>', (size_t) (end - p)));
    return close == nullptr ? end : close + 1;
}

/** Past a document type declaration begun before p: where the framework's
    reader ends it, at the ">" that balances every "<" inside. */
const char* declarationEnd (const char* p, const char* end)
{
    for (int open = 1; p < end; ++p)
    {
        if (*p == '<')
            ++open;
        else if (*p == '>' && --open == 0)
            return p + 1;
    }
    return end;
}

bool startsWith (const char* p, const char* end, const char* text)
{
    const auto n = std::strlen (text);
    return (size_t) (end - p) >= n && std::memcmp (p, text, n) == 0;
}
} // namespace

bool SafeXmlReader::isNestedDeeperThan (const char* text, size_t size, int limit)
{
    if (text == nullptr)
        return false;
    const char* p = text;
    const char* const end = text + size;
    int depth = 0;
    // The same constructs as the framework's reader, ended where it ends
    // them, so that nothing it reads as elements is passed over here.
    while (p < end)
    {
        p = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)));
        if (p == nullptr)
            return false;
        if (startsWith (p, end, "<!--"))
            p = find (p + 4, end, "-->");
        else if (startsWith (p, end, "<![CDATA["))
            p = find (p + 9, end, "]]>");
        else if (startsWith (p, end, "<?"))
            p = find (p + 2, end, "?>");
        else if (startsWith (p, end, "<!"))
            p = declarationEnd (p + 2, end);
        else if (startsWith (p, end, "</"))
        {
            --depth;
            p = closingTagEnd (p + 2, end);
        }
        else
        {
            const auto* close = tagEnd (p + 1, end);
            const bool empty = close - p >= 2 && close[-1] == '>' && close[-2] == '/';
            if (! empty && ++depth > limit)
                return true;
            p = close;
        }
    }
    return false;
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const void* bytes, size_t size)
{
    if (bytes != nullptr && isNestedDeeperThan (static_cast<const char*> (bytes), size, maxNestingDepth))
    {
        DebugLog ("SafeXmlReader", "ERROR --- refusing a document of " + juce::String ((juce::int64) size) +
                                       " bytes nested deeper than " + juce::String (maxNestingDepth) + " elements");
        return nullptr;
    }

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
    if (isNestedDeeperThan (static_cast<const char*> (bytes.getData()), bytes.getSize(), maxNestingDepth))
    {
        DebugLog ("SafeXmlReader", "ERROR --- refusing " + file.getFullPathName() + ": nested deeper than " +
                                       juce::String (maxNestingDepth) + " elements");
        return nullptr;
    }
    return parse (bytes);
}
