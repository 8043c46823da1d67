#include "foundation/SafeXmlReader.h"

#include <gtest/gtest.h>

#include <string>

TEST (SafeXmlReaderTest, RefusesTheInputsOnWhichTheFrameworkReaderMisbehaves)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool parses;
    };
    const Case cases[] = {
        { "plain document", "<a x=\"1\"><b>t</b></a>", true },
        { "declaration and stylesheet before the root", "<?xml version=\"1.0\"?><?xml-stylesheet href=\"s\"?><a/>", true },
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
        const auto xml = SafeXmlReader::parse (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (xml != nullptr, c.parses);
    }
}

TEST (SafeXmlReaderTest, FilesAreReadAsBytesAndAMissingFileGivesNothing)
{
    const auto file = juce::File::createTempFile ("xml");
    ASSERT_TRUE (file.replaceWithText ("<a><?x?>t</a>"));
    EXPECT_EQ (SafeXmlReader::parse (file), nullptr);
    ASSERT_TRUE (file.replaceWithText ("<PresetEntry name=\"Warm\"/>"));
    const auto xml = SafeXmlReader::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("name"), "Warm");
    file.deleteFile();
    EXPECT_EQ (SafeXmlReader::parse (file), nullptr);
}
