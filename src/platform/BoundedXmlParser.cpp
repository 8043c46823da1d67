#include "platform/BoundedXmlParser.h"

#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace
{
/** Whether the text holds "<?" after its root element has started. The
    markers are ASCII, so its UTF-8 bytes are searched (a search by character
    index walks the text from its start each time). */
bool hasInstructionInsideElements (const juce::String& text)
{
    const std::string_view bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    constexpr auto none = std::string_view::npos;
    size_t i = 0;
    for (;;)
    {
        i = bytes.find ('<', i);
        if (i == none)
            return false;
        if (bytes.compare (i, 2, "<?") == 0)
            i = bytes.find ("?>", i);
        else if (bytes.compare (i, 4, "<!--") == 0)
            i = bytes.find ("-->", i);
        else if (bytes.compare (i, 2, "<!") == 0)
            i = bytes.find ('>', i);
        else
            return bytes.find ("<?", i) != none; // the root element starts here
        if (i == none)
            return false; // an unterminated prolog: the reader refuses it itself
    }
}

/** The bytes as text when they are valid UTF-8 (a leading byte-order mark
    is dropped); false otherwise. */
bool decodeUtf8 (const void* bytes, size_t size, juce::String& text)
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

bool isIdentifierChar (juce::juce_wchar c) noexcept
{
    // Letters, digits, '_', '-', ':' and '.', as names are read by the framework.
    static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };
    if ((juce::uint32) c < (juce::uint32) juce::numElementsInArray (legalChars) * 32)
        return (legalChars[c >> 5] & (juce::uint32) (1 << (c & 31))) != 0;
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

juce::String::CharPointerType findEndOfToken (juce::String::CharPointerType p) noexcept
{
    while (isIdentifierChar (*p))
        ++p;
    return p;
}

/** The character a numeric reference names. A code beyond the last Unicode
    character (the digits run on, or name too large a number) cannot be
    written as UTF-8: the framework writes such a code as bytes that read
    back as some other character, so it is read as the replacement character
    instead. */
juce::juce_wchar referencedCharacter (int64_t code) noexcept
{
    const auto character = (juce::juce_wchar) code;
    return (juce::uint32) character > 0x10ffff ? (juce::juce_wchar) 0xfffd : character;
}
} // namespace

BoundedXmlParser::BoundedXmlParser (int maxDepthToUse) : maxDepth (maxDepthToUse) {}

juce::juce_wchar BoundedXmlParser::readNextChar() noexcept
{
    auto c = input.getAndAdvance();
    if (c == 0)
    {
        outOfData = true;
        --input;
    }
    return c;
}

void BoundedXmlParser::refuse (Outcome why) noexcept
{
    if (! refused)
        outcome = why;
    refused = true;
    outOfData = true;
}

bool BoundedXmlParser::spend (int cost)
{
    expansionCost += cost;
    if (expansionCost <= maxExpansionCost)
        return true;
    refuse (Outcome::tooMuchExpanded);
    return false;
}

std::unique_ptr<juce::XmlElement> BoundedXmlParser::parse (const void* bytes, size_t size)
{
    outcome = Outcome::malformed;
    // On an instruction inside an element followed by text, the framework's
    // way of reading never returns: such documents were never read.
    juce::String text;
    if (! decodeUtf8 (bytes, size, text) || hasInstructionInsideElements (text))
        return {};

    input = text.getCharPointer();
    if (text.isEmpty() || ! parseHeader() || ! parseDTD())
        return {};

    auto result = readNextElement (1);
    if (refused || errorOccurred || result == nullptr)
    {
        result.reset();
        forgetNames();
        return {};
    }
    outcome = Outcome::parsed;
    return result;
}

void BoundedXmlParser::forgetNames()
{
    // A refused document of a few names leaves nothing worth a collection,
    // which walks the whole pool. Element names count as much: each element
    // made pooled its name.
    const bool many = attributeNames.size() + elementNames.size() >= 256;
    attributeNames.clear();
    elementNames.clear();
    if (many)
        juce::StringPool::getGlobalPool().garbageCollect();
}

bool BoundedXmlParser::parseHeader()
{
    skipNextWhiteSpace();
    if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
    {
        auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));
        if (headerEnd.isEmpty())
            return false;
        input = headerEnd + 2;
        skipNextWhiteSpace();
    }
    return true;
}

bool BoundedXmlParser::parseDTD()
{
    if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
    {
        input += 9;
        auto dtdStart = input;

        // The declaration ends at the '>' that balances every '<' inside it.
        for (int n = 1; n > 0;)
        {
            auto c = readNextChar();
            if (outOfData)
                return false;
            if (c == '<')
                ++n;
            else if (c == '>')
                --n;
        }
        dtdText = juce::String (dtdStart, input - 1).trim();
    }
    return true;
}

void BoundedXmlParser::skipNextWhiteSpace()
{
    for (;;)
    {
        input.incrementToEndOfWhitespace();
        if (input.isEmpty())
        {
            outOfData = true;
            break;
        }
        if (*input == '<')
        {
            if (input[1] == '!' && input[2] == '-' && input[3] == '-')
            {
                input += 4;
                auto closeComment = input.indexOf (juce::CharPointer_ASCII ("-->"));
                if (closeComment < 0)
                {
                    outOfData = true;
                    break;
                }
                input += closeComment + 3;
                continue;
            }
            if (input[1] == '?')
            {
                input += 2;
                auto closeBracket = input.indexOf (juce::CharPointer_ASCII ("?>"));
                if (closeBracket < 0)
                {
                    outOfData = true;
                    break;
                }
                input += closeBracket + 2;
                continue;
            }
        }
        break;
    }
}

void BoundedXmlParser::readQuotedString (juce::String& result)
{
    auto quote = readNextChar();
    if (outOfData)
        return;

    // Most values hold no reference: they are taken in one piece.
    for (auto end = input;; ++end)
    {
        if (*end == quote)
        {
            result = juce::String (input, end);
            input = end + 1;
            return;
        }
        if (*end == '&' || *end == 0)
            break;
    }

    // The others are gathered in a stream and made a string once: a string
    // grows to the exact size of each piece appended, so a value of many
    // references would be copied once per reference.
    juce::MemoryOutputStream value;
    const auto take = [&] { result = value.toUTF8(); };

    while (! outOfData)
    {
        auto c = readNextChar();
        if (c == quote)
            break;
        --input;

        if (c == '&')
        {
            juce::String entity;
            readEntity (entity);
            value << entity;
            continue;
        }

        auto start = input;
        for (;;)
        {
            auto character = *input;
            if (character == quote)
            {
                value.write (start.getAddress(), (size_t) (input.getAddress() - start.getAddress()));
                ++input;
                return take();
            }
            if (character == '&')
            {
                value.write (start.getAddress(), (size_t) (input.getAddress() - start.getAddress()));
                break;
            }
            if (character == 0)
            {
                setError (false); // unmatched quotes
                outOfData = true;
                break;
            }
            ++input;
        }
    }
    take();
}

const juce::Identifier* BoundedXmlParser::attributeName (Pointer start, Pointer end)
{
    std::string name (start.getAddress(), (size_t) (end.getAddress() - start.getAddress()));
    auto known = attributeNames.find (name);
    if (known != attributeNames.end())
        return &known->second;
    if ((int) (attributeNames.size() + elementNames.size()) >= maxNames)
    {
        refuse (Outcome::tooManyNames);
        return nullptr;
    }
    return &attributeNames.emplace (std::move (name), juce::Identifier (start, end)).first->second;
}

bool BoundedXmlParser::countElementName (Pointer start, Pointer end)
{
    if ((int) (attributeNames.size() + elementNames.size()) < maxNames)
    {
        elementNames.emplace (start.getAddress(), (size_t) (end.getAddress() - start.getAddress()));
        return true;
    }
    if (elementNames.count (std::string (start.getAddress(), (size_t) (end.getAddress() - start.getAddress()))) != 0)
        return true;
    refuse (Outcome::tooManyNames);
    return false;
}

std::unique_ptr<juce::XmlElement> BoundedXmlParser::readNextElement (int depth)
{
    std::unique_ptr<juce::XmlElement> node;
    skipNextWhiteSpace();
    if (outOfData || refused || *input != '<')
        return node;

    ++input;
    auto endOfToken = findEndOfToken (input);
    if (endOfToken == input)
    {
        // No name yet: a gap after the '<' is allowed.
        skipNextWhiteSpace();
        endOfToken = findEndOfToken (input);
        if (endOfToken == input)
        {
            setError (false); // tag name missing
            return node;
        }
    }

    if (! countElementName (input, endOfToken))
        return {};
    node = std::make_unique<juce::XmlElement> (input, endOfToken);
    input = endOfToken;

    for (int attributes = 0;;)
    {
        skipNextWhiteSpace();
        auto c = *input;

        if (c == '/' && input[1] == '>')
        {
            input += 2;
            break;
        }

        if (c == '>')
        {
            // Only an element with content goes one level deeper: an empty
            // one below the deepest level is taken.
            if (depth > maxDepth)
            {
                refuse (Outcome::tooDeep);
                return {};
            }
            ++input;
            readChildElements (*node, depth);
            break;
        }

        if (isIdentifierChar (c))
        {
            if (++attributes > maxAttributes)
            {
                refuse (Outcome::tooWide);
                return {};
            }
            auto attNameStart = input;
            auto attNameEnd = findEndOfToken (input);
            input = attNameEnd;
            skipNextWhiteSpace();

            if (readNextChar() == '=')
            {
                skipNextWhiteSpace();
                auto nextChar = *input;
                if (nextChar == '"' || nextChar == '\'')
                {
                    // A repeated name keeps its first place and its last
                    // value, as it has in the tree read from the element.
                    const auto* name = attributeName (attNameStart, attNameEnd);
                    if (name == nullptr)
                        return {};
                    juce::String value;
                    readQuotedString (value);
                    node->setAttribute (*name, value);
                    continue;
                }
            }
            else
            {
                setError (false); // expected '=' after the attribute's name
                return node;
            }
        }
        else if (! outOfData)
        {
            setError (false); // illegal character in the tag
        }
        break;
    }
    return node;
}

void BoundedXmlParser::linkChildren (juce::XmlElement& parent, std::vector<std::unique_ptr<juce::XmlElement>>& children)
{
    for (auto i = children.size(); i-- > 0;)
        parent.prependChildElement (children[i].release());
    children.clear();
}

void BoundedXmlParser::readChildElements (juce::XmlElement& parent, int depth)
{
    std::vector<std::unique_ptr<juce::XmlElement>> children;
    const auto link = [&] { linkChildren (parent, children); };

    for (;;)
    {
        if (refused)
            return link();

        auto preWhitespaceInput = input;
        skipNextWhiteSpace();

        if (outOfData)
        {
            setError (false); // unmatched tags
            break;
        }

        if (*input == '<')
        {
            auto c1 = input[1];

            if (c1 == '/')
            {
                // The closing tag: the framework does not compare its name.
                auto closeTag = input.indexOf ((juce::juce_wchar) '>');
                if (closeTag >= 0)
                    input += closeTag + 1;
                break;
            }

            if (c1 == '!' &&
                juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
            {
                input += 9;
                auto inputStart = input;
                for (;;)
                {
                    auto c0 = *input;
                    if (c0 == 0)
                    {
                        setError (false); // unterminated CDATA section
                        outOfData = true;
                        break;
                    }
                    if (c0 == ']' && input[1] == ']' && input[2] == '>')
                    {
                        children.push_back (std::unique_ptr<juce::XmlElement> (
                            juce::XmlElement::createTextElement (juce::String (inputStart, input))));
                        input += 3;
                        break;
                    }
                    ++input;
                }
            }
            else if (auto n = readNextElement (depth + 1))
            {
                children.push_back (std::move (n));
            }
            else
            {
                break;
            }
            continue;
        }

        // A block of text, with the white space before it.
        input = preWhitespaceInput;
        juce::MemoryOutputStream textElementContent;
        bool contentShouldBeUsed = false; // text that is only white space is dropped

        for (;;)
        {
            auto c = *input;

            if (c == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    auto closeComment = input.indexOf (juce::CharPointer_ASCII ("-->"));
                    if (closeComment < 0)
                    {
                        setError (false); // unterminated comment
                        outOfData = true;
                        return link();
                    }
                    input += closeComment + 3;
                    continue;
                }
                break;
            }

            if (c == 0)
            {
                setError (false); // unmatched tags
                outOfData = true;
                return link();
            }

            if (c == '&')
            {
                juce::String entity;
                readEntity (entity);
                if (refused)
                    return link();

                if (entity.startsWithChar ('<') && entity[1] != 0)
                {
                    // An entity declared as markup is read as the elements it holds.
                    auto oldInput = input;
                    auto oldOutOfData = outOfData;
                    input = entity.getCharPointer();
                    outOfData = false;

                    while (auto n = readNextElement (depth + 1))
                        children.push_back (std::move (n));

                    input = oldInput;
                    outOfData = oldOutOfData;
                    if (refused)
                        return link();
                }
                else
                {
                    textElementContent << entity;
                    contentShouldBeUsed = contentShouldBeUsed || entity.containsNonWhitespaceChars();
                }
            }
            else
            {
                for (;; ++input)
                {
                    auto nextChar = *input;
                    if (nextChar == '\r')
                    {
                        nextChar = '\n';
                        if (input[1] == '\n')
                            continue;
                    }
                    if (nextChar == '<' || nextChar == '&')
                        break;
                    if (nextChar == 0)
                    {
                        setError (false); // unmatched tags
                        outOfData = true;
                        return link();
                    }
                    textElementContent.appendUTF8Char (nextChar);
                    contentShouldBeUsed = contentShouldBeUsed || ! juce::CharacterFunctions::isWhitespace (nextChar);
                }
            }
        }

        if (contentShouldBeUsed)
            children.push_back (
                std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (textElementContent.toUTF8())));
    }
    link();
}

void BoundedXmlParser::readEntity (juce::String& result)
{
    ++input; // the ampersand

    if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("amp;"), 4) == 0)
    {
        input += 4;
        result += '&';
    }
    else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("quot;"), 5) == 0)
    {
        input += 5;
        result += '"';
    }
    else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("apos;"), 5) == 0)
    {
        input += 5;
        result += '\'';
    }
    else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("lt;"), 3) == 0)
    {
        input += 3;
        result += '<';
    }
    else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("gt;"), 3) == 0)
    {
        input += 3;
        result += '>';
    }
    else if (*input == '#')
    {
        int64_t charCode = 0;
        ++input;

        if (*input == 'x' || *input == 'X')
        {
            ++input;
            int numChars = 0;
            while (input[0] != ';')
            {
                auto hexValue = juce::CharacterFunctions::getHexDigitValue (input[0]);
                if (hexValue < 0 || ++numChars > 8)
                {
                    setError (true); // illegal escape sequence
                    break;
                }
                charCode = (charCode << 4) | hexValue;
                ++input;
            }
            // Past the ';' or the character that ended the digits, but never
            // past the end of the text.
            if (! input.isEmpty())
                ++input;
        }
        else if (input[0] >= '0' && input[0] <= '9')
        {
            int numChars = 0;
            for (;;)
            {
                const auto firstChar = input[0];
                if (firstChar == 0)
                {
                    setError (true); // unexpected end of input
                    return;
                }
                if (firstChar == ';')
                    break;
                if (++numChars > 12)
                {
                    setError (true); // illegal escape sequence
                    break;
                }
                charCode = charCode * 10 + ((int) firstChar - '0');
                ++input;
            }
            ++input;
        }
        else
        {
            setError (true); // illegal escape sequence
            result += '&';
            return;
        }

        result << referencedCharacter (charCode);
    }
    else
    {
        auto entityNameStart = input;
        auto closingSemiColon = input.indexOf ((juce::juce_wchar) ';');
        if (closingSemiColon < 0)
        {
            outOfData = true;
            result += '&';
        }
        else
        {
            input += closingSemiColon + 1;
            result += expandExternalEntity (juce::String (entityNameStart, (size_t) closingSemiColon));
        }
    }
}

juce::String BoundedXmlParser::expandEntity (const juce::String& ent)
{
    if (ent.equalsIgnoreCase ("amp"))
        return juce::String::charToString ('&');
    if (ent.equalsIgnoreCase ("quot"))
        return juce::String::charToString ('"');
    if (ent.equalsIgnoreCase ("apos"))
        return juce::String::charToString ('\'');
    if (ent.equalsIgnoreCase ("lt"))
        return juce::String::charToString ('<');
    if (ent.equalsIgnoreCase ("gt"))
        return juce::String::charToString ('>');

    if (ent[0] == '#')
    {
        auto char1 = ent[1];
        if (char1 == 'x' || char1 == 'X')
            return juce::String::charToString (referencedCharacter ((juce::uint32) ent.substring (2).getHexValue32()));
        if (char1 >= '0' && char1 <= '9')
            return juce::String::charToString (referencedCharacter ((juce::uint32) ent.substring (1).getIntValue()));
        setError (false); // illegal escape sequence
        return juce::String::charToString ('&');
    }

    return expandExternalEntity (ent);
}

void BoundedXmlParser::tokeniseDTD()
{
    if (dtdText.isEmpty())
        return;

    dtdText = dtdText.trimCharactersAtEnd (">");
    tokenisedDTD.addTokens (dtdText, true);

    if (tokenisedDTD[tokenisedDTD.size() - 2].equalsIgnoreCase ("system") &&
        tokenisedDTD[tokenisedDTD.size() - 1].isQuotedString())
    {
        // An external declaration: outside files are never read.
        tokenisedDTD.clear();
        return;
    }

    tokenisedDTD.clear();
    auto openBracket = dtdText.indexOfChar ('[');
    if (openBracket > 0)
    {
        auto closeBracket = dtdText.lastIndexOfChar (']');
        if (closeBracket > openBracket)
            tokenisedDTD.addTokens (dtdText.substring (openBracket + 1, closeBracket), true);
    }

    for (int i = tokenisedDTD.size(); --i >= 0;)
    {
        if (tokenisedDTD[i].startsWithChar ('%') && tokenisedDTD[i].endsWithChar (';'))
        {
            // Each one searches the declarations.
            if (! spend (tokenisedDTD.size()))
                return;
            auto parsed = getParameterEntity (tokenisedDTD[i].substring (1, tokenisedDTD[i].length() - 1));
            if (! spend (parsed.length()))
                return;
            juce::StringArray newToks;
            newToks.addTokens (parsed, true);
            tokenisedDTD.remove (i);
            for (int j = newToks.size(); --j >= 0;)
                tokenisedDTD.insert (i, newToks[j]);
        }
    }

    // Where each declared name is first declared, so that a document full of
    // references does not search the declarations for every one.
    for (int i = 0; i < tokenisedDTD.size(); ++i)
        if (tokenisedDTD[i - 1].equalsIgnoreCase ("<!entity"))
            declarations.emplace (tokenisedDTD[i], i);
}

juce::String BoundedXmlParser::expandExternalEntity (const juce::String& entity)
{
    if (needToLoadDTD)
    {
        needToLoadDTD = false;
        tokeniseDTD();
    }

    if (refused)
        return {};

    const auto declared = declarations.find (entity);
    if (declared == declarations.end())
    {
        setError (true); // unknown entity: its name stands as text
        return entity;
    }

    const int i = declared->second;
    auto ent = tokenisedDTD[i + 1].trimCharactersAtEnd (">").trim().unquoted();
    if (! spend (ent.length()))
        return {};
    if (entityNesting >= maxEntityNesting)
    {
        refuse (Outcome::tooMuchExpanded);
        return {};
    }
    ++entityNesting;

    // Entities inside its value, found as the framework finds them (counted
    // from the entity's place among the declarations' words).
    auto ampersand = ent.indexOfChar ('&');
    while (ampersand >= 0 && ! refused)
    {
        auto semiColon = ent.indexOf (i + 1, ";");
        if (semiColon < 0)
        {
            setError (false); // entity without terminating semi-colon
            break;
        }
        auto resolved = expandEntity (ent.substring (i + 1, semiColon));
        ent = ent.substring (0, ampersand) + resolved + ent.substring (semiColon + 1);
        if (! spend (ent.length()))
            break;
        ampersand = ent.indexOfChar (semiColon + 1, '&');
    }

    --entityNesting;
    return refused ? juce::String() : ent;
}

juce::String BoundedXmlParser::getParameterEntity (const juce::String& entity)
{
    for (int i = 0; i < tokenisedDTD.size(); ++i)
    {
        if (tokenisedDTD[i] == entity && tokenisedDTD[i - 1] == "%" &&
            tokenisedDTD[i - 2].equalsIgnoreCase ("<!entity"))
        {
            auto ent = tokenisedDTD[i + 1].trimCharactersAtEnd (">");
            if (ent.equalsIgnoreCase ("system"))
                return {}; // an outside file: never read
            return ent.trim().unquoted();
        }
    }
    return entity;
}
