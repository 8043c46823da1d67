#include "../../../fuzz/PresetFileFuzzTarget.h"
#include "support/WideXml.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
template <size_t N>
std::string bytesOf (const char (&text)[N])
{
    return std::string (text, N - 1);
}

/** A root of count children, each of another name: count + 1 names. */
std::string elementsOfNames (int count)
{
    std::string text = "<r>";
    for (int i = 0; i < count; ++i)
        text += "<r" + std::to_string (i) + "/>";
    return text + "</r>";
}

std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<d>";
    for (int i = 0; i < depth; ++i)
        text += "</d>";
    return text;
}

// Every case must read as the framework reads it; "plain" says whether the
// direct reading takes it, "valid" whether it is a document at all.
TEST (XmlTreeReader, ReadsAsTheFrameworkDoesAndTakesOnlyThePlainForm)
{
    const struct
    {
        std::string bytes;
        bool plain;
        bool valid;
    } cases[] = {
        { "<a x=\"1\" y='2'/>", true, true },
        { "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<a\r\n x = \"1\"><b/>\r\n<c "
          "z=\"\"></c></a>\r\n",
          true, true },
        { "<a v=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#x20AC;x\" w=\"a<b>c\"/>", true, true },
        { "<a v=\"caf\xC3\xA9\"/>", true, true },
        { "<a x=\"1\"y=\"2\"/>", true, true },
        { bytesOf ("<a/>\0<b"), true, true },
        { "  <a/>  \n", true, true },
        // Comments and instructions where the framework's reader skips
        // whitespace, "--" inside a comment.
        { "<!-- c --><a/>", true, true },
        { "<a><!-- c --><b/></a>", true, true },
        { "<!-- c --><?xml version=\"1.0\"?><!-- d -- e --><?pi x?>\r\n<?xml?><a/>", true, true },
        { "<a <!-- c --> x <!-- d -->=<!-- e -->\"1\"<!-- f -->y='2'<!---->/>", true, true },
        { "<a>\r\n<!-- c -->\r\n<b/><!-- d --> <c></c><!-- <a/> --></a><!-- e -->  <!-- f -->\n", true, true },
        { "<r><a x=\"1\"><!-- c --><b/><!----></a></r>", true, true },
        // Left to the framework's reader, which takes them: text around a
        // comment (joined into one text element), a comment the instruction
        // check ends elsewhere, or one not closed after the root or in a tag.
        { "<a>te<!-- c -->xt</a>", false, true },
        { "<a> <!-- c --> text</a>", false, true },
        { "<a<!-- c -->/>", false, true },
        { "<!--> x --><a/>", false, true },
        { "<!---> x --><a/>", false, true },
        { "<!-- <?pi?> --><a/>", false, true },
        { "<a/><!-- open", false, true },
        { "<a x=<!-- open\"1\"/>", false, true },
        { "<a/><!-- c --><b/>", false, true },
        { "<a>text</a>", false, true },
        { "<a><![CDATA[x]]></a>", false, true },
        { "<!DOCTYPE a><a/>", false, true },
        { "<a x=\"1\" x=\"2\"/>", false, true },
        { "<a base64:x=\"AAEC\"/>", false, true },
        { "<a><b></c></a>", false, true },
        { "<a/>trailing", false, true },
        { "<a v=\"&AMP;&unknown;&#0;&#xD800;\"/>", false, true },
        { "<a v='&#1a;'/>", false, true },
        { "<\xC3\xA9/>", false, false },
        { "<a\x0B x=\"1\"/>", false, true },
        { nested (20), true, true },
        // The same inside a child, which a scan checks without building it.
        { "<r><a x=\"1\"y='2'/><a y=\"1\" x=\"2\"></a><a x=\"&amp;&#65;\" w=\"a<b\"/></r>", true, true },
        { "<r><a a_name_longer_than_thirty-two_bytes=\"1\" a_name_longer_than_thirty-two_bytez=\"2\"/></r>", true,
          true },
        { "<r><a x=\"1\" y=\"2\"/><a x=\"1\" x=\"2\"/></r>", false, true },
        { "<r><a a_name_longer_than_thirty-two_bytes=\"1\" a_name_longer_than_thirty-two_bytes=\"1\"/></r>", false,
          true },
        { "<r><a base64:x=\"AAEC\"/></r>", false, true },
        { "<r><a><b></c></a></r>", false, true },
        { "<r><a v=\"&AMP;\"/></r>", false, true },
        { "<r><a>text</a></r>", false, true },
        { "<r>" + nested (70) + "</r>", false, true },
        { "<r><a v=\"<?\"/></r>", false, false },
        { "<r><a x=\"1/></r>", false, false },
        { nested (70), false, true },
        // As wide as an element may be, built or only checked; one attribute
        // more and the safe reader refuses the document.
        { wideElement ("a", SafeXmlReader::maxAttributes), true, true },
        { "<r>" + wideElement ("a", SafeXmlReader::maxAttributes) + "</r>", true, true },
        // Refused by both.
        { wideElement ("a", SafeXmlReader::maxAttributes + 1), false, false },
        { "<r>" + wideElement ("a", SafeXmlReader::maxAttributes + 1) + "</r>", false, false },
        // As many names as the safe reader takes, and one more: refused
        // also when the reader knows them all from the case before.
        { elementsOfNames (BoundedXmlParser::maxNames - 1), true, true },
        { elementsOfNames (BoundedXmlParser::maxNames), false, false },
        { elementsOfNames (BoundedXmlParser::maxNames), false, false },
        // A root of many names of attributes, one of them its own name, and
        // one whose root has its children's names.
        { wideElement ("a500", 501, 0, "1", ">") + "<c/></a500>", true, true },
        { "<r0 r1=\"1\" a=\"2\">" + elementsOfNames (300) + "</r0>", true, true },
        { "", false, false },
        { "   ", false, false },
        { "<a><?pi x?></a>", false, false },
        { "<a v=\"<?\"/>", false, false },
        { "<a/><?pi?>", false, false },
        { "<!-- c -->", false, false },
        { "<!-- open <a/>", false, false },
        { "<a><!-- open</a>", false, false },
        { "<a><!-- <?pi?> --></a>", false, false },
        { "<a/><!-- <? -->", false, false },
        { "<a v=\"\xC3\"/>", false, false },
        { bytesOf ("<a x=\"1\0\"/>"), false, false },
        { "<a x=\"1/>", false, false },
        { "<a>", false, false },
    };
    XmlTreeReader reader;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bytes.substr (0, 200));
        const auto framework = XmlTreeReader::readThroughXmlElement (c.bytes.data(), c.bytes.size());
        juce::ValueTree plain;
        EXPECT_EQ (reader.readPlain (c.bytes.data(), c.bytes.size(), plain), c.plain);
        EXPECT_EQ (plain.isValid(), c.plain);
        EXPECT_EQ (framework.isValid(), c.valid);
        const auto tree = reader.read (c.bytes.data(), c.bytes.size());
        EXPECT_TRUE (PresetFileFuzzTarget::sameTree (tree, framework));
        juce::ValueTree root;
        EXPECT_EQ (reader.readPlainRoot (c.bytes.data(), c.bytes.size(), root), c.plain);
        EXPECT_TRUE (PresetFileFuzzTarget::sameTree (root, PresetFileFuzzTarget::rootOf (plain)));
        if (c.plain)
        {
            EXPECT_TRUE (PresetFileFuzzTarget::sameTree (plain, framework));
        }
        // Listed by a reader that makes no more names: completed, the same
        // tree, the attributes it listed the root without after the others.
        XmlTreeReader spent ({}, 0);
        auto listed = MediaEntry::readDeferred (spent, juce::MemoryBlock (c.bytes.data(), c.bytes.size()));
        const bool ownNameOnly = framework.getNumProperties() == (framework.hasProperty (framework.getType()) ? 1 : 0);
        EXPECT_EQ (spent.leftRootAttributesOut(), c.plain && ! ownNameOnly);
        const auto expected = PresetFileFuzzTarget::listedFirst (framework, listed);
        MediaEntry::completeDeferred (listed);
        EXPECT_TRUE (PresetFileFuzzTarget::sameTree (listed, expected));
    }
}

TEST (XmlTreeReader, FilesOfManyNamesAreRefusedInLinearTimeAndLeaveNothingBehind)
{
    // Each file a scan meets uses other names. Element names went into the
    // framework's pool one by one, at a cost that grew with the pool: the
    // first file took half a minute and was then taken as a preset.
    const auto manyElements = [] (int first, int count)
    {
        std::string text = "<PresetEntry>";
        for (int i = first; i < first + count; ++i)
            text += "<e" + std::to_string (i) + "/>";
        return text + "</PresetEntry>";
    };
    // Attribute names within the bound, in a file refused for its end.
    const auto manyAttributes = [] (int file)
    {
        std::string text = "<PresetEntry>";
        const int most = SafeXmlReader::maxAttributes;
        for (int i = 0; i < 7; ++i)
            text += wideElement ("SynthPatch", most, (file * 8 + i) * most);
        return text;
    };
    const auto seconds = [] (auto&& work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    };

    XmlTreeReader reader;
    const auto wide = manyElements (0, 200000);
    juce::ValueTree tree;
    EXPECT_LT (seconds ([&] { tree = reader.read (wide.data(), wide.size()); }), 10.0);
    EXPECT_FALSE (tree.isValid());

    // A scan of files of new names each: the last ones cost what the first did.
    std::vector<std::string> files;
    for (int i = 0; i < 60; ++i)
    {
        // Never closed, so refused after all their names were read.
        auto file = i % 2 == 0 ? manyElements (1000000 + i * 3000, 3000) : manyAttributes (i);
        files.push_back (file.substr (0, file.size() - (i % 2 == 0 ? 14 : 0)));
    }
    const auto readSome = [&] (size_t from, size_t to)
    {
        return seconds (
            [&]
            {
                for (auto i = from; i < to; ++i)
                    EXPECT_FALSE (reader.read (files[i].data(), files[i].size()).isValid());
            });
    };
    const auto first = readSome (0, 20);
    readSome (20, 40);
    const auto last = readSome (40, 60);
    EXPECT_LT (last, 5.0 * first + 0.05);

    // And a saved preset after them still takes the direct reading.
    juce::MemoryBlock preset;
    ASSERT_TRUE (
        juce::File (LUMO2_TEST_DATA_DIR).getChildFile ("library/DefaultBass.nuvrapreset").loadFileAsData (preset));
    juce::ValueTree plain;
    EXPECT_TRUE (reader.readPlain (preset.getData(), preset.getSize(), plain));
}

TEST (XmlTreeReader, AScanPoolsNoNameOfAFileItOnlyChecksOrListsWithout)
{
    // The framework's one sorted pool of names gets dearer to insert into
    // with every name it holds: a scan of files that each bring names of
    // their own, put there as they were read and kept there by the records,
    // took quadratic time. A name is held beside the pool's entry and a
    // probe's when its count is past those two.
    const auto heldElsewhere = [] (const std::string& name)
    {
        const juce::Identifier probe (name);
        return probe.toString().getReferenceCount() > 2;
    };
    const auto nameOf = [] (const char* shape, int file, int i)
    { return std::string (shape) + std::to_string (file) + "_" + std::to_string (i); };
    const struct
    {
        const char* shape;
        int files, names;
        bool asRootAttributes;
        // What ends each file: a comment keeps it plain, text takes it to
        // the framework's reader.
        const char* tail;
        bool plain;
        // Files whose names the reader makes, before its bound is reached
        // (in the file after them, it reaches it).
        int filesMade;
    } shapes[] = {
        { "poolChildElement", 3, 1000, false, "", true, 0 },
        { "poolChildElementOfACommentedFile", 3, 1000, false, "<!-- -->", true, 0 },
        { "poolRootAttribute", 8, 500, true, "", true, (int) XmlTreeReader::defaultMaxNamesMade / 500 },
        { "poolRootAttributeOfACommentedFile", 8, 500, true, "<!-- -->", true,
          (int) XmlTreeReader::defaultMaxNamesMade / 500 },
        { "poolRootAttributeOfAFileWithText", 8, 500, true, "<t>x</t>", false,
          (int) XmlTreeReader::defaultMaxNamesMade / 500 },
    };
    for (const auto& s : shapes)
    {
        SCOPED_TRACE (s.shape);
        XmlTreeReader reader (MediaEntry::listedNames());
        std::vector<std::string> files;
        std::vector<juce::ValueTree> listed;
        for (int f = 0; f < s.files; ++f)
        {
            std::string text = "<PresetEntry";
            std::string children;
            for (int i = 0; i < s.names; ++i)
            {
                if (s.asRootAttributes)
                    text.append (" ").append (nameOf (s.shape, f, i)).append ("=\"1\"");
                else
                    children.append ("<").append (nameOf (s.shape, f, i)).append ("/>");
            }
            files.push_back (text + " name=\"n\"><c/>" + children + s.tail + "</PresetEntry>");
            listed.push_back (
                MediaEntry::readDeferred (reader, juce::MemoryBlock (files.back().data(), files.back().size())));
            ASSERT_EQ (MediaEntry::isDeferred (listed.back()), s.plain || f >= s.filesMade);
            EXPECT_EQ (listed.back()[MediaEntry::nameId].toString(), "n");
        }
        for (int f = 0; f < s.files; ++f)
            for (const int i : { 0, s.names / 2, s.names - 1 })
            {
                if (f != s.filesMade || ! s.asRootAttributes)
                {
                    EXPECT_EQ (heldElsewhere (nameOf (s.shape, f, i)), f < s.filesMade) << f << " " << i;
                }
            }

        // Completed, each record is its file's tree, the attributes it was
        // listed without after those it was listed with.
        for (int f = 0; f < s.files; ++f)
        {
            auto& record = listed[(size_t) f];
            const auto whole =
                XmlTreeReader::readThroughXmlElement (files[(size_t) f].data(), files[(size_t) f].size());
            const auto expected = PresetFileFuzzTarget::listedFirst (whole, record);
            const int kept = MediaEntry::isDeferred (record) ? 1 : 0;
            EXPECT_EQ (record.getNumProperties() == whole.getNumProperties() + kept,
                       f < s.filesMade || ! s.asRootAttributes);
            MediaEntry::completeDeferred (record);
            EXPECT_TRUE (PresetFileFuzzTarget::sameTree (record, expected)) << f;
        }
    }
}

TEST (XmlTreeReader, SavedItemFilesTakeTheDirectReading)
{
    const auto data = juce::File (LUMO2_TEST_DATA_DIR).getChildFile ("library");
    int files = 0;
    XmlTreeReader reader;
    for (const auto& file : data.findChildFiles (juce::File::findFiles, false))
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        juce::ValueTree plain;
        ASSERT_TRUE (reader.readPlain (bytes.getData(), bytes.getSize(), plain));
        EXPECT_TRUE (PresetFileFuzzTarget::sameTree (
            plain, XmlTreeReader::readThroughXmlElement (bytes.getData(), bytes.getSize())));
        ++files;
    }
    EXPECT_GE (files, 6);
}
} // namespace
