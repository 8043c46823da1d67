/*
 * Feeds SafeXmlReader with well-formed, malformed and oversized documents, from memory and from
 * files, and checks whether a parsed element or null comes back. The limits on depth, attributes
 * and names are tested one step beyond the constants the reader exposes, so the cases follow when
 * a limit changes. For refused files the log must also give the path and the reason.
 */
#include "foundation/SafeXmlReader.h"

#include "support/LogLineRecorder.h"
#include "support/WideXml.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/** depth elements nested in one another around inner. */
std::string nested (int depth, const std::string& inner = {})
{
    std::string text;
    // "<a>" and "</a>" take 7 characters per level: nested (2, "x") is "<a><a>x</a></a>", 2 * 7 +
    // 1 = 15 characters.
    text.reserve ((size_t) depth * 7 + inner.size());
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}
} // namespace

TEST (SafeXmlReaderTest, RefusesTheInputsOnWhichTheFrameworkReaderMisbehaves)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool parses;
    };
    // In the case cut short, 0xC3 announces a second byte that never comes, and 0xE2 0x82 lacks
    // its third. The two unfinished references stop at the very end of the input, where a reader
    // looking for the closing semicolon would run past the buffer.
    const Case cases[] = {
        { "plain document", "<a x=\"1\"><b>t</b></a>", true },
        { "declaration and stylesheet before the root", "<?xml version=\"1.0\"?><?xml-stylesheet href=\"s\"?><a/>",
          true },
        { "byte-order mark", "\xEF\xBB\xBF<a/>", true },
        { "comment before the root", "<!-- c --><a/>", true },
        { "last sequence cut short", "<a>\xC3</a>\xE2\x82", false },
        { "stray continuation byte", "<a>\x80</a>", false },
        { "instruction followed by text inside an element", "<a><?x?>t</a>", false },
        { "text ending inside a hexadecimal reference", "<P>&#x", false },
        { "attribute ending inside a hexadecimal reference", "<a v=\"&#x1F", false },
        { "hexadecimal references that end", "<a v=\"&#x41;\">&#x42;</a>", true },
        { "not a document", "text", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The input goes in as a pointer and a length, so the reader has to respect the given size
        // and cannot count on finding a terminator.
        const auto xml = SafeXmlReader::parse (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (xml != nullptr, c.parses);
    }
}

TEST (SafeXmlReaderTest, FilesAreReadAsBytesAndAMissingFileGivesNothing)
{
    const auto file = juce::File::createTempFile ("xml");
    // This text is also among the refused cases in memory, which shows that the file overload
    // applies the same checks.
    ASSERT_TRUE (file.replaceWithText ("<a><?x?>t</a>"));
    EXPECT_EQ (SafeXmlReader::parse (file), nullptr);
    ASSERT_TRUE (file.replaceWithText ("<PresetEntry name=\"Warm\"/>"));
    const auto xml = SafeXmlReader::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("name"), "Warm");
    // Once the file is gone, reading it must give null, just like a refused document.
    file.deleteFile();
    EXPECT_EQ (SafeXmlReader::parse (file), nullptr);
}

TEST (SafeXmlReaderTest, DocumentsNestedDeeperThanTheBoundAreRefusedBeforeTheFrameworkReadsThem)
{
    const int bound = SafeXmlReader::maxNestingDepth;
    struct Case
    {
        const char* name;
        std::string bytes;
        bool parses;
    };
    // Depth counts open elements, so an empty element below the deepest level is still allowed,
    // and tags inside comments or CDATA do not count. In the last case, 200,000 opening tags of 3
    // characters make 600,000, so substr keeps the opening tags and drops all the closing ones.
    const Case cases[] = {
        { "nested as deep as the bound", nested (bound), true },
        { "one level deeper", nested (bound + 1), false },
        { "an empty element below the deepest level", nested (bound, "<b/>"), true },
        { "empty elements side by side", "<r>" + std::string (2000, ' ') + nested (1, "<b/><b /><b x='/'/>") + "</r>",
          true },
        { "tags inside a comment, CDATA and the document type",
          "<!DOCTYPE r [<!ELEMENT r ANY>]><r><!--" + nested (bound + 1) + "--><![CDATA[" + std::string (300, '<') +
              "a>]]></r>",
          true },
        { "an attribute holding \"/>\" does not end its element",
          [=]
          {
              // A scan that took the quoted "/>" for the end of the tag would see empty elements
              // and never gain depth. The loop runs to bound inclusive, giving bound + 1 levels,
              // which must be refused.
              std::string text;
              for (int i = 0; i <= bound; ++i)
                  text += "<a v=\"/>\">";
              for (int i = 0; i <= bound; ++i)
                  text += "</a>";
              return text;
          }(),
          false },
        // Deep enough to overflow any thread's stack inside the framework's reader.
        { "200,000 levels", nested (200000), false },
        { "200,000 levels never closed", nested (200000).substr (0, 600000), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto xml = SafeXmlReader::parse (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (xml != nullptr, c.parses);
    }
}

TEST (SafeXmlReaderTest, ARefusedFileIsLoggedByItsPathWithTheReason)
{
    // The inclusive loop makes maxNames + 1 different element names, e0 upwards, so the limit is
    // passed even without counting "r".
    const auto manyNames = []
    {
        std::string text = "<r>";
        for (int i = 0; i <= BoundedXmlParser::maxNames; ++i)
            text += "<e" + std::to_string (i) + "/>";
        return text + "</r>";
    };
    const struct
    {
        std::string text;
        juce::String reason;
    } cases[] = {
        { nested (SafeXmlReader::maxNestingDepth + 1),
          "nested deeper than " + juce::String (SafeXmlReader::maxNestingDepth) + " elements" },
        { wideElement ("a", SafeXmlReader::maxAttributes + 1),
          "an element has more than " + juce::String (SafeXmlReader::maxAttributes) + " attributes" },
        { manyNames(), "more than " + juce::String (BoundedXmlParser::maxNames) + " names of elements and attributes" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reason);
        // A new recorder for each case keeps the count of 1 about this file alone: one refusal,
        // one line.
        LogLineRecorder log;
        const auto file = juce::File::createTempFile ("refused.xml");
        ASSERT_TRUE (file.replaceWithText (c.text));
        EXPECT_EQ (SafeXmlReader::parse (file), nullptr);
        EXPECT_EQ (log.count ("ERROR --- refusing " + file.getFullPathName() + ": " + c.reason), 1);
        file.deleteFile();
    }
}
