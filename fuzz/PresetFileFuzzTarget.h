#pragma once

// The body of the preset-file fuzz target, shared with the test that replays
// the kept inputs. Unlike FuzzTargets.h it needs the framework: preset files
// are XML read into trees.

#include "content/library/PresetEntry.h"
#include "content/library/XmlTreeReader.h"
#include "content/records/PresetTranslator.h"
#include "foundation/SafeXmlReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace PresetFileFuzzTarget
{
/** Same type, the same properties in the same order with values of the same
    type and value, and the same children in the same order. */
inline bool sameTree (const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (a.isValid() != b.isValid())
        return false;
    if (! a.isValid())
        return true;
    if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties() ||
        a.getNumChildren() != b.getNumChildren())
        return false;
    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto name = a.getPropertyName (i);
        if (name != b.getPropertyName (i) || ! a[name].equalsWithSameType (b[name]))
            return false;
    }
    for (int i = 0; i < a.getNumChildren(); ++i)
        if (! sameTree (a.getChild (i), b.getChild (i)))
            return false;
    return true;
}

/** The root of a tree alone: its type and properties, no children. */
inline juce::ValueTree rootOf (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return {};
    juce::ValueTree root (tree.getType());
    root.copyPropertiesFrom (tree, nullptr);
    return root;
}

/** The tree a record listed with some of the root's properties completes
    to: the whole tree, its root's properties the record was listed with
    first, then the others, each group in the tree's order. */
inline juce::ValueTree listedFirst (const juce::ValueTree& whole, const juce::ValueTree& record)
{
    if (! whole.isValid())
        return {};
    juce::ValueTree tree (whole.getType());
    for (const bool listedWith : { true, false })
        for (int i = 0; i < whole.getNumProperties(); ++i)
            if (const auto name = whole.getPropertyName (i); record.hasProperty (name) == listedWith)
                tree.setProperty (name, whole[name], nullptr);
    for (const auto& child : whole)
        tree.appendChild (child.createCopy(), nullptr);
    return tree;
}

/** The same tag, attributes, text and children, where b is the framework's
    reading: it keeps a repeated attribute twice, a tree (and our reading)
    keeps the first one's place with the last one's value. Attributes are
    compared as the sets the framework makes of them in one walk (asking an
    element for its i-th attribute walks its list). */
inline bool sameAsTheFrameworks (const juce::XmlElement& a, const juce::XmlElement& b)
{
    if (a.isTextElement() || b.isTextElement())
        return a.isTextElement() && b.isTextElement() && a.getText() == b.getText();
    if (a.getTagName() != b.getTagName())
        return false;
    juce::NamedValueSet ours, theirs;
    ours.setFromXmlAttributes (a);
    theirs.setFromXmlAttributes (b);
    std::vector<std::pair<juce::Identifier, juce::var>> kept;
    std::unordered_map<const char*, size_t> place; // pooled names: one address each
    for (int i = 0; i < theirs.size(); ++i)
    {
        const auto name = theirs.getName (i);
        const auto [at, added] = place.emplace (name.getCharPointer().getAddress(), kept.size());
        if (added)
            kept.emplace_back (name, theirs.getValueAt (i));
        else
            kept[at->second].second = theirs.getValueAt (i);
    }
    if ((size_t) ours.size() != kept.size())
        return false;
    for (int i = 0; i < ours.size(); ++i)
        if (ours.getName (i) != kept[(size_t) i].first ||
            ! ours.getValueAt (i).equalsWithSameType (kept[(size_t) i].second))
            return false;
    auto* x = a.getFirstChildElement();
    auto* y = b.getFirstChildElement();
    for (; x != nullptr && y != nullptr; x = x->getNextElement(), y = y->getNextElement())
        if (! sameAsTheFrameworks (*x, *y))
            return false;
    return x == nullptr && y == nullptr;
}

/** Whether a numeric reference in the text, its digits taken as the
    framework takes them (a decimal one reads up to twelve characters of any
    kind until a ';'), names a code beyond the last Unicode character. The
    framework writes such a code into its string as bytes that are not UTF-8
    and read back as another character; the bounded reading gives the
    replacement character there instead. Over-approximates: references in
    comments and names count too. */
inline bool referencesACodeBeyondUnicode (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        if (p.getAndAdvance() != '&' || *p != '#')
            continue;
        ++p;
        int64_t code = 0;
        if (*p == 'x' || *p == 'X')
        {
            ++p;
            for (int digits = 0; *p != ';' && ++digits <= 8; ++p)
            {
                const auto value = juce::CharacterFunctions::getHexDigitValue (*p);
                if (value < 0)
                    break;
                code = (code << 4) | value;
            }
        }
        else if (*p >= '0' && *p <= '9')
        {
            for (int digits = 0; ! p.isEmpty() && *p != ';' && ++digits <= 12; ++p)
                code = code * 10 + ((int) *p - '0');
        }
        if ((juce::uint32) (juce::juce_wchar) code > 0x10ffff)
            return true;
    }
    return false;
}

/** The bounded reading against the framework's own, wherever the framework
    can be given the bytes: when the bounded reading takes them (so they nest
    within its bound), or refuses bytes too short to nest past it (and so too
    short for an element wider than its bound). Not where
    the framework's reader has faults of its own: a document type (its entity
    expansion can recurse for ever), a reference to a code beyond Unicode
    (see above) and, among refused bytes, an instruction
    (it can loop for ever), a hexadecimal reference (it can read past the
    end) or bytes that are not UTF-8; nor where there are many references,
    each of which it appends to a copy of the value read so far. */
inline void compareWithTheFramework (const uint8_t* data, size_t size)
{
    // The shortest attribute is four bytes (a="").
    static_assert (4 * SafeXmlReader::maxAttributes > 3 * SafeXmlReader::maxNestingDepth);
    const auto ours = SafeXmlReader::parse (data, size);
    const auto* chars = reinterpret_cast<const char*> (data);
    if (size > (size_t) std::numeric_limits<int>::max() || ! juce::CharPointer_UTF8::isValidString (chars, (int) size))
        return;
    if (size >= 3 && std::memcmp (chars, "\xEF\xBB\xBF", 3) == 0)
    {
        chars += 3;
        size -= 3;
    }
    const auto text = juce::String::fromUTF8 (chars, (int) ::strnlen (chars, size));
    if (text.contains ("<!DOCTYPE") || std::count (chars, chars + size, '&') > 4096 ||
        referencesACodeBeyondUnicode (text))
        return;
    if (ours == nullptr && (text.contains ("<?") || text.containsIgnoreCase ("&#x") ||
                            size >= 3 * (size_t) SafeXmlReader::maxNestingDepth))
        return;
    const auto theirs = juce::parseXML (text);
    if ((ours == nullptr) != (theirs == nullptr) || (ours != nullptr && ! sameAsTheFrameworks (*ours, *theirs)))
        std::abort();
}

/** Arbitrary bytes as a preset file: parsed as the folder scan parses it
    (the direct reading must give exactly the framework's tree whenever it
    takes the bytes; the scan's reading of the root alone must take exactly
    the same bytes, give that tree's root and, completed, that very tree),
    queried as the library and the transfers query it, translated, and
    written out again as a preset file would be. A reader past its bound of
    names made lists a root without its attributes and completes it to the
    same tree. */
inline void presetFile (const uint8_t* data, size_t size)
{
    compareWithTheFramework (data, size);
    const auto throughXml = XmlTreeReader::readThroughXmlElement (data, size);
    XmlTreeReader reader;
    juce::ValueTree plain, root;
    const bool plainTaken = reader.readPlain (data, size, plain);
    if (plainTaken && ! sameTree (plain, throughXml))
        std::abort();
    if (reader.readPlainRoot (data, size, root) != plainTaken || ! sameTree (root, rootOf (plain)))
        std::abort();
    auto deferred = MediaEntry::readDeferred (reader, juce::MemoryBlock (data, size));
    if (MediaEntry::isDeferred (deferred) != plainTaken)
        std::abort();
    MediaEntry::completeDeferred (deferred);
    if (! sameTree (deferred, throughXml))
        std::abort();
    // A reader past its bound of names made lists any document's root with
    // the attributes of names it has made alone (here the root's own name,
    // if an attribute of a plain one has it); completed, the record is that
    // very tree with the others after them.
    XmlTreeReader spent ({}, 0);
    auto listed = MediaEntry::readDeferred (spent, juce::MemoryBlock (data, size));
    if (MediaEntry::isDeferred (listed) != throughXml.isValid() ||
        (listed.isValid() &&
         listed.getNumProperties() != (plainTaken && throughXml.hasProperty (throughXml.getType()) ? 2 : 1)))
        std::abort();
    const auto expected = listedFirst (throughXml, listed);
    MediaEntry::completeDeferred (listed);
    if (! sameTree (listed, expected))
        std::abort();
    // Twice through one reader: what it keeps from the first reading must
    // not change the second.
    if (! sameTree (reader.read (data, size), throughXml) || ! sameTree (reader.read (data, size), throughXml))
        std::abort();
    if (! throughXml.isValid())
        return;

    PresetEntry preset { juce::ValueTree() };
    preset.adoptLoadedTree (reader.read (data, size), juce::File ("/nonexistent/Bass/x.nuvrapreset"));
    if (! preset.valueTree.isValid())
        return;

    (void) preset.getMode();
    (void) preset.getSynthOrKitPatch();
    (void) preset.usesSamples();
    for (const auto& uuid : preset.getSampleUuids())
        (void) preset.getSampleSet (uuid);
    (void) preset.getTagList();
    (void) preset.hasTagPartialMatch ("#a");

    const auto converted = PresetTranslator (preset.valueTree).convertLegacyToHumanReadable();
    if (converted != preset.valueTree)
        std::abort();
    (void) MediaEntry::toFileText (converted);
}
} // namespace PresetFileFuzzTarget
