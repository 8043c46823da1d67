#include "content/library/XmlTreeReader.h"

#include "content/library/XmlTextScan.h"
#include "foundation/SafeXmlReader.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_set>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

namespace
{
// Elements nest a handful deep in item files; deeper documents go to the
// framework's reader, which this one must not outdo in stack use.
constexpr int maxDepth = 64;
// Values up to this length (the key's) are shared between the trees a
// reader builds ("0", "1", tunings, short names), so that a value seen
// recently costs a reference instead of an allocation.
constexpr size_t shortValueLength = 32;
constexpr size_t valueSlots = 4096;
// Bound on the names a reader keeps, whatever the files hold; past it the
// framework's reader takes the rest of the document, and the reader starts
// afresh at the next one.
constexpr size_t maxKeptNames = 4096;

using XmlTextScan::findValueStop;
using XmlTextScan::isSpace;
using XmlTextScan::skipSpace;

// The ASCII characters the framework's reader takes into a name; past the
// last of them comes a delimiter this reader expects, else it hands over.
struct NameChars
{
    bool table[256] {};
    constexpr NameChars()
    {
        for (int c = 'a'; c <= 'z'; ++c)
            table[c] = true;
        for (int c = 'A'; c <= 'Z'; ++c)
            table[c] = true;
        for (int c = '0'; c <= '9'; ++c)
            table[c] = true;
        table[(int) '_'] = table[(int) '-'] = table[(int) ':'] = table[(int) '.'] = true;
    }
};
constexpr NameChars nameChars {};

bool isNameChar (char c)
{
    return nameChars.table[(unsigned char) c];
}

/** skipSpace for the common gap between attributes: none or one space. */
inline const char* skipShortSpace (const char* p, const char* end)
{
    if (p < end && ! isSpace (*p))
        return p;
    if (end - p > 1 && ! isSpace (p[1]))
        return p + 1;
    return skipSpace (p, end);
}

/** True when every byte is ASCII and none is zero: such text is valid UTF-8
    to the framework's check and nothing of it is cut off. */
bool isPlainAscii (const unsigned char* p, size_t n)
{
    unsigned char all = 0, lowest = 0xff;
    for (size_t i = 0; i < n; ++i)
    {
        all |= p[i];
        lowest = std::min (lowest, p[i]);
    }
    return all < 0x80 && lowest != 0;
}

bool startsWith (const char* p, const char* end, const char* text)
{
    const auto n = std::strlen (text);
    return (size_t) (end - p) >= n && std::memcmp (p, text, n) == 0;
}

/** At "<!--": past the comment, whose end is searched for as the
    framework's reader searches (from after its opening, "--" inside
    allowed). False when it is not closed, or holds what the safe reader
    refuses or scans otherwise: "<?" (refused after the root has begun), and
    a leading ">" or "->" (its check for instructions ends such a comment
    earlier). */
bool skipComment (const char*& p, const char* end)
{
    const char* const body = p + 4;
    if (startsWith (body, end, ">") || startsWith (body, end, "->"))
        return false;
    for (const char* q = body; end - q >= 3; ++q)
    {
        if (q[0] == '-' && q[1] == '-' && q[2] == '>')
        {
            p = q + 3;
            return true;
        }
        if (q[0] == '<' && q[1] == '?')
            return false;
    }
    return false;
}

/** Whitespace and comments, which the framework's reader skips alike
    wherever it skips whitespace; false at a comment skipComment refuses. */
bool skipGap (const char*& p, const char* end)
{
    for (;;)
    {
        p = skipSpace (p, end);
        if (! startsWith (p, end, "<!--"))
            return true;
        if (! skipComment (p, end))
            return false;
    }
}

/** skipGap where a comment is rare: only whitespace unless at "<". */
bool skipShortGap (const char*& p, const char* end)
{
    p = skipShortSpace (p, end);
    return p == end || *p != '<' || skipGap (p, end);
}

} // namespace

XmlTreeReader::XmlTreeReader (std::vector<juce::Identifier> alwaysBuiltNames, size_t maxNames)
    : alwaysBuilt (std::move (alwaysBuiltNames)), maxNamesMade (maxNames)
{
    addAlwaysBuilt();
}

void XmlTreeReader::addAlwaysBuilt()
{
    for (const auto& identifier : alwaysBuilt)
    {
        const auto& text = identifier.toString();
        const auto* bytes = text.toRawUTF8();
        const auto length = (size_t) text.getNumBytesAsUTF8();
        if (auto* name = intern (bytes, length, bytes + length))
            name->identifier = identifier;
    }
}

const juce::Identifier& XmlTreeReader::identifierOf (Name& name)
{
    if (name.identifier.isNull())
    {
        name.identifier = juce::Identifier (juce::String::fromUTF8 (name.text.data(), (int) name.text.size()));
        ++namesMade;
    }
    return name.identifier;
}

bool XmlTreeReader::isAlwaysBuilt (const juce::Identifier& name) const
{
    return std::find (alwaysBuilt.begin(), alwaysBuilt.end(), name) != alwaysBuilt.end();
}

bool XmlTreeReader::keepsWhole (const juce::ValueTree& tree)
{
    // Its names (pooled: one address each) the reader has not made yet,
    // such as those its reading up to where the plain form ended made.
    std::unordered_set<const char*> distinct;
    std::vector<std::pair<Name*, juce::Identifier>> made;
    size_t count = 0;
    const auto take = [&] (const juce::Identifier& identifier)
    {
        if (! distinct.insert (identifier.getCharPointer().getAddress()).second)
            return;
        const auto& text = identifier.toString();
        const auto* bytes = text.toRawUTF8();
        const auto length = (size_t) text.getNumBytesAsUTF8();
        auto* name = intern (bytes, length, bytes + length);
        if (name != nullptr && ! name->identifier.isNull())
            return;
        ++count;
        if (name != nullptr)
            made.emplace_back (name, identifier);
    };
    const std::function<void (const juce::ValueTree&)> collect = [&] (const juce::ValueTree& node)
    {
        take (node.getType());
        for (int i = 0; i < node.getNumProperties(); ++i)
            take (node.getPropertyName (i));
        for (const auto& child : node)
            collect (child);
    };
    collect (tree);
    if (namesMade + count > maxNamesMade)
        return false;
    namesMade += count;
    for (auto& [name, identifier] : made)
        name->identifier = identifier;
    return true;
}

bool XmlTreeReader::buildsRootAttribute (const Name& name) const
{
    return buildChildren || ! name.identifier.isNull() || namesMade < maxNamesMade;
}

juce::ValueTree XmlTreeReader::readThroughXmlElement (const void* data, size_t size)
{
    if (const auto xml = SafeXmlReader::parse (data, size))
        return juce::ValueTree::fromXml (*xml);
    return {};
}

juce::ValueTree XmlTreeReader::read (const void* data, size_t size)
{
    juce::ValueTree tree;
    if (readPlain (data, size, tree))
        return tree;
    return readNotPlain (data, size);
}

juce::ValueTree XmlTreeReader::readNotPlain (const void* data, size_t size)
{
    // The direct reading counts a name that is an element's and an
    // attribute's once, the safe reader twice, and it had read the document
    // up to there as the safe reader reads it.
    if (tooManyNames)
    {
        SafeXmlReader::logRefusal (size, BoundedXmlParser::Outcome::tooManyNames);
        return {};
    }
    return readThroughXmlElement (data, size);
}

XmlTreeReader::Key XmlTreeReader::makeKey (const char* begin, size_t length, const char* limit)
{
    Key key;
    key.length = length;
    constexpr auto wordBytes = sizeof (key.words);
    const auto n = std::min (length, wordBytes);
#if JUCE_LITTLE_ENDIAN
    if ((size_t) (limit - begin) >= wordBytes)
    {
        // Whole words, then the bytes past the length cleared.
        std::memcpy (key.words, begin, wordBytes);
        for (size_t i = 0; i < 4; ++i)
        {
            const auto inWord = n > i * 8 ? std::min (n - i * 8, (size_t) 8) : (size_t) 0;
            if (inWord < 8)
                key.words[i] &= ((uint64_t) 1 << (inWord * 8)) - 1;
        }
        return key;
    }
#else
    juce::ignoreUnused (limit);
#endif
    std::memcpy (key.words, begin, n);
    return key;
}

size_t XmlTreeReader::hashOf (const Key& key)
{
    auto hash = (key.words[0] * 0x9E3779B97F4A7C15ull) ^ (key.words[1] * 0xC2B2AE3D27D4EB4Full) ^
                (key.words[2] * 0x165667B19E3779F9ull) ^ (key.words[3] * 0x27D4EB2F165667C5ull) ^ key.length;
    return (size_t) (hash ^ (hash >> 29));
}

XmlTreeReader::Name* XmlTreeReader::intern (const char* begin, size_t length, const char* limit)
{
    if (nameTable.empty() || (names.size() + 1) * 2 > nameTable.size())
    {
        std::vector<Name*> grown (std::max ((size_t) 256, nameTable.size() * 2), nullptr);
        for (const auto& name : names)
        {
            auto i = name->hash & (grown.size() - 1);
            while (grown[i] != nullptr)
                i = (i + 1) & (grown.size() - 1);
            grown[i] = name.get();
        }
        nameTable.swap (grown);
    }

    const auto key = makeKey (begin, length, limit);
    const auto hash = hashOf (key);
    const auto mask = nameTable.size() - 1;
    auto i = hash & mask;
    for (; nameTable[i] != nullptr; i = (i + 1) & mask)
    {
        auto* name = nameTable[i];
        if (name->hash == hash && name->key == key && std::memcmp (name->text.data(), begin, length) == 0)
            return name;
    }
    if (names.size() >= maxKeptNames)
        return nullptr;

    auto name = std::make_unique<Name>();
    name->text.assign (begin, length);
    name->key = key;
    name->hash = hash;
    name->binary = startsWith (begin, begin + length, "base64:");
    nameTable[i] = name.get();
    names.push_back (std::move (name));
    return nameTable[i];
}

XmlTreeReader::Name* XmlTreeReader::countInDocument (Name* name)
{
    // A document of more names than the safe reader takes is refused there,
    // whatever names this reader knows already.
    if (name == nullptr || name->lastDocument == documentsRead)
        return name;
    name->lastDocument = documentsRead;
    tooManyNames = ++namesInDocument > (size_t) BoundedXmlParser::maxNames;
    return tooManyNames ? nullptr : name;
}

XmlTreeReader::Name* XmlTreeReader::readName (const char*& p, const char* end, std::vector<Name*>& guesses,
                                              size_t position)
{
    if (position < guesses.size())
    {
        auto* guess = guesses[position];
        const auto length = guess->key.length;
        constexpr auto keyBytes = sizeof (guess->key.words);
        if ((size_t) (end - p) > length && makeKey (p, length, end) == guess->key &&
            (length <= keyBytes || std::memcmp (p + keyBytes, guess->text.data() + keyBytes, length - keyBytes) == 0) &&
            ! isNameChar (p[length]))
        {
            p += length;
            return countInDocument (guess);
        }
    }

    const char* const start = p;
    while (p < end && isNameChar (*p))
        ++p;
    auto* name = countInDocument (intern (start, (size_t) (p - start), end));
    if (name != nullptr)
    {
        if (position < guesses.size())
            guesses[position] = name;
        else
            guesses.push_back (name);
    }
    return name;
}

const juce::var& XmlTreeReader::valueFor (const char* begin, const char* end, const char* limit)
{
    const auto length = (size_t) (end - begin);
    if (length == 0)
        return emptyValue;
    if (length > shortValueLength)
    {
        madeValue = juce::String (juce::CharPointer_UTF8 (begin), juce::CharPointer_UTF8 (end));
        return madeValue;
    }

    static_assert (shortValueLength <= sizeof (Key {}.words), "a short value's key must hold all of it");
    if (valueTable.empty())
        valueTable.resize (valueSlots);
    // A short value's key is all of it.
    const auto key = makeKey (begin, length, limit);
    auto& slot = valueTable[hashOf (key) & (valueSlots - 1)];
    if (! (slot.key == key))
    {
        slot.key = key;
        slot.value = juce::String (juce::CharPointer_UTF8 (begin), juce::CharPointer_UTF8 (end));
    }
    return slot.value;
}

bool XmlTreeReader::readReference (const char*& p, const char* end)
{
    // At "&". The framework's reader takes these the same way (its other
    // forms - other cases, unknown names, odd numbers - are left to it).
    static const struct
    {
        const char* text;
        char character;
    } named[] = { { "&amp;", '&' }, { "&quot;", '"' }, { "&apos;", '\'' }, { "&lt;", '<' }, { "&gt;", '>' } };
    for (const auto& entity : named)
    {
        if (startsWith (p, end, entity.text))
        {
            scratch.push_back (entity.character);
            p += std::strlen (entity.text);
            return true;
        }
    }

    if (! startsWith (p, end, "&#"))
        return false;
    p += 2;
    const bool hex = p < end && (*p == 'x' || *p == 'X');
    if (hex)
        ++p;
    juce::int64 code = 0;
    int digits = 0;
    for (; p < end && *p != ';'; ++p, ++digits)
    {
        const int value = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p);
        if (value < 0 || (! hex && value > 9) || digits >= (hex ? 8 : 12))
            return false;
        code = code * (hex ? 16 : 10) + value;
    }
    if (p == end || digits == 0 || code < 1 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return false;
    ++p;

    char encoded[8] {};
    juce::CharPointer_UTF8 out (encoded);
    out.write ((juce::juce_wchar) code);
    scratch.append (encoded, (size_t) (out.getAddress() - encoded));
    return true;
}

bool XmlTreeReader::readValue (const char*& p, const char* end, const juce::var** value)
{
    // At the opening quote. Everything up to the matching quote is the value,
    // references decoded; "<?" anywhere in a document is refused by the safe
    // reader, so it goes there.
    const char quote = *p++;
    const char* const start = p;
    p = findValueStop (p, end, quote);
    if (p == end)
        return false;
    if (*p == quote)
    {
        if (value != nullptr)
            *value = &valueFor (start, p, end);
        ++p;
        return true;
    }

    scratch.assign (start, (size_t) (p - start));
    for (;;)
    {
        if (p == end)
            return false;
        if (*p == quote)
            break;
        if (*p == '&')
        {
            if (! readReference (p, end))
                return false;
            continue;
        }
        if (*p == '<')
        {
            if (p + 1 < end && p[1] == '?')
                return false;
            scratch.push_back (*p++);
            continue;
        }
        const char* const run = p;
        p = findValueStop (p, end, quote);
        scratch.append (run, (size_t) (p - run));
    }
    if (value != nullptr)
        *value = &valueFor (scratch.data(), scratch.data() + scratch.size(), scratch.data() + scratch.size());
    ++p;
    return true;
}

bool XmlTreeReader::readElement (const char*& p, const char* end, Name& name, juce::ValueTree* node, int depth)
{
    // Just past the element's name, its node (when it is built) made and in
    // its parent: a node gets its children after it has a parent, so that
    // adding each one tells only that one of its new parent.
    if (p == end || ! (isSpace (*p) || *p == '/' || *p == '>'))
        return false;
    // Marks the names of the attributes it does not build.
    const auto unbuilt = ++elementsUnbuilt;
    int built = 0;

    for (size_t position = 0;; ++position)
    {
        const auto next = toNextAttribute (p, end);
        if (next == Next::content)
            break;
        if (next != Next::attribute)
            return next == Next::closed;
        // Past the bound the safe reader refuses the document; here each
        // attribute would also cost a search of the node's others.
        if (position >= (size_t) SafeXmlReader::maxAttributes)
            return false;

        auto* attribute = readGuessedName (p, end, name.attributes, position);
        if (attribute == nullptr || attribute->binary || ! toValue (p, end))
            return false;
        if (node == nullptr || ! buildsRootAttribute (*attribute))
        {
            // A repeated attribute stays twice in the framework's tree.
            if (attribute->lastElement == unbuilt || ! readValue (p, end, nullptr))
                return false;
            attribute->lastElement = unbuilt;
            rootAttributesLeftOut = rootAttributesLeftOut || node != nullptr;
            continue;
        }
        const juce::var* value = nullptr;
        if (! readValue (p, end, &value))
            return false;
        node->setProperty (identifierOf (*attribute), *value, nullptr);
        if (node->getNumProperties() != ++built)
            return false;
    }

    for (size_t position = 0;; ++position)
    {
        const auto next = toNextChild (p, end, name, depth);
        if (next != Next::child)
            return next == Next::closed;
        auto* childName = readGuessedName (p, end, name.children, position);
        if (childName == nullptr)
            return false;
        if (node == nullptr || ! buildChildren)
        {
            if (! readElement (p, end, *childName, nullptr, depth + 1))
                return false;
            continue;
        }
        juce::ValueTree child (identifierOf (*childName));
        node->appendChild (child, nullptr);
        if (! readElement (p, end, *childName, &child, depth + 1))
            return false;
    }
}

bool XmlTreeReader::isGuessAt (const char* p, const char* end, const Name& guess)
{
    const auto length = guess.key.length;
#if defined(__SSE2__)
    // Both halves of the key loaded, and the byte after the name read.
    if (length > 32 || end - p <= 32)
        return false;
    const auto* key = reinterpret_cast<const char*> (guess.key.words);
    const auto low =
        (uint32_t) _mm_movemask_epi8 (_mm_cmpeq_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)),
                                                      _mm_loadu_si128 (reinterpret_cast<const __m128i*> (key))));
    const auto high =
        (uint32_t) _mm_movemask_epi8 (_mm_cmpeq_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (p + 16)),
                                                      _mm_loadu_si128 (reinterpret_cast<const __m128i*> (key + 16))));
    const uint32_t equal = low | (high << 16);
    const uint32_t needed = length == 32 ? 0xffffffffu : (((uint32_t) 1 << length) - 1);
    return (equal & needed) == needed && ! isNameChar (p[length]);
#else
    juce::ignoreUnused (p, end, length);
    return false;
#endif
}

XmlTreeReader::Name* XmlTreeReader::readGuessedName (const char*& p, const char* end, std::vector<Name*>& guesses,
                                                     size_t position)
{
    if (position < guesses.size() && isGuessAt (p, end, *guesses[position]))
    {
        p += guesses[position]->key.length;
        return countInDocument (guesses[position]);
    }
    return readName (p, end, guesses, position);
}

XmlTreeReader::Next XmlTreeReader::toNextAttribute (const char*& p, const char* end)
{
    if (! skipShortGap (p, end) || p == end)
        return Next::failed;
    if (*p == '/')
    {
        if (p + 1 == end || p[1] != '>')
            return Next::failed;
        p += 2;
        return Next::closed;
    }
    if (*p == '>')
    {
        ++p;
        return Next::content;
    }
    return isNameChar (*p) ? Next::attribute : Next::failed;
}

bool XmlTreeReader::toValue (const char*& p, const char* end)
{
    if (! skipShortGap (p, end) || p == end || *p != '=')
        return false;
    ++p;
    return skipShortGap (p, end) && p != end && (*p == '"' || *p == '\'');
}

XmlTreeReader::Next XmlTreeReader::toNextChild (const char*& p, const char* end, const Name& name, int depth)
{
    if (! skipGap (p, end) || end - p < 2 || *p != '<')
        return Next::failed;
    if (p[1] == '/')
    {
        p += 2;
        const auto length = name.key.length;
        if ((size_t) (end - p) < length || std::memcmp (p, name.text.data(), length) != 0)
            return Next::failed;
        p = skipSpace (p + length, end);
        if (p == end || *p != '>')
            return Next::failed;
        ++p;
        return Next::closed;
    }
    if (! isNameChar (p[1]) || depth >= maxDepth)
        return Next::failed;
    ++p;
    return Next::child;
}

bool XmlTreeReader::readPlain (const void* data, size_t size, juce::ValueTree& tree)
{
    return readDocument (data, size, tree, true);
}

bool XmlTreeReader::readPlainRoot (const void* data, size_t size, juce::ValueTree& root)
{
    const bool read = readDocument (data, size, root, false);
    rootAttributesLeftOut = rootAttributesLeftOut && read;
    return read;
}

void XmlTreeReader::forgetNamesWhenFull()
{
    // Room for a whole document's names, so that none is left to the
    // framework's reader only for what the reader read before.
    if (names.size() + (size_t) BoundedXmlParser::maxNames <= maxKeptNames)
        return;
    // Files written by one program share a few hundred names: a reader this
    // full has read files of other names, which would send every later file
    // to the framework's reader. The identifiers it made and no tree holds
    // leave the framework's pool too, where they would make every later
    // insert dearer.
    rootGuess.clear();
    std::fill (nameTable.begin(), nameTable.end(), nullptr);
    names.clear();
    juce::StringPool::getGlobalPool().garbageCollect();
    addAlwaysBuilt();
}

bool XmlTreeReader::readDocument (const void* data, size_t size, juce::ValueTree& tree, bool childrenToo)
{
    tree = {};
    forgetNamesWhenFull();
    ++documentsRead;
    namesInDocument = 0;
    rootAttributesLeftOut = false;
    tooManyNames = false;
    const auto* text = static_cast<const char*> (data);
    if (text == nullptr || size > (size_t) std::numeric_limits<int>::max())
        return false;
    if (size >= 3 && std::memcmp (text, "\xEF\xBB\xBF", 3) == 0)
    {
        text += 3;
        size -= 3;
    }
    // The safe reader's test of the encoding, and its end at the first zero
    // byte; text that is ASCII throughout passes both untouched.
    const char* end = text + size;
    if (! isPlainAscii (reinterpret_cast<const unsigned char*> (text), size))
    {
        if (! juce::CharPointer_UTF8::isValidString (text, (int) size))
            return false;
        end = text + ::strnlen (text, size);
    }

    // Before the root: whitespace, comments and instructions (the
    // declaration among them), each instruction up to the first "?>" and
    // with no other markup in it.
    const char* p = text;
    for (;;)
    {
        if (! skipGap (p, end))
            return false;
        if (! startsWith (p, end, "<?"))
            break;
        const char* close = p + 2;
        while (close + 1 < end && ! (close[0] == '?' && close[1] == '>'))
        {
            if (*close == '<')
                return false;
            ++close;
        }
        if (close + 1 >= end)
            return false;
        p = close + 2;
    }

    if (end - p < 2 || *p != '<' || ! isNameChar (p[1]))
        return false;
    ++p;
    auto* rootName = readName (p, end, rootGuess, 0);
    if (rootName == nullptr)
        return false;
    juce::ValueTree root (identifierOf (*rootName));
    buildChildren = childrenToo;
    if (! readElement (p, end, *rootName, &root, 0))
        return false;
    // The framework's reader ignores what follows the root element, except
    // that the safe reader refuses an instruction there: only whitespace and
    // comments may follow here.
    if (! skipGap (p, end) || p != end)
        return false;
    tree = std::move (root);
    return true;
}
