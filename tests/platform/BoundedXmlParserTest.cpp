#include "platform/BoundedXmlParser.h"
#include "../../fuzz/PresetFileFuzzTarget.h"
#include "support/WideXml.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace
{
using Outcome = BoundedXmlParser::Outcome;

std::unique_ptr<juce::XmlElement> readBounded (const juce::String& text, Outcome& outcome)
{
    BoundedXmlParser parser;
    auto xml = parser.parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
    outcome = parser.getOutcome();
    return xml;
}

/** Both readings refuse the text, or both give the same elements; the
    bounded reading's outcome says which. */
void expectReadAsTheFrameworkReadsIt (const juce::String& text, bool document)
{
    Outcome outcome;
    const auto ours = readBounded (text, outcome);
    const auto theirs = juce::parseXML (text);
    EXPECT_EQ (theirs != nullptr, document);
    ASSERT_EQ (ours != nullptr, theirs != nullptr);
    EXPECT_EQ (outcome, document ? Outcome::parsed : Outcome::malformed);
    if (ours != nullptr)
    {
        EXPECT_TRUE (PresetFileFuzzTarget::sameAsTheFrameworks (*ours, *theirs));
    }
}

/** open times over, then inner, then close as many times. */
juce::String nested (const char* open, int times, const juce::String& inner = {}, const char* close = "")
{
    juce::MemoryOutputStream text;
    for (int i = 0; i < times; ++i)
        text << open;
    text << inner;
    for (int i = 0; i < times; ++i)
        text << close;
    return text.toString();
}

std::string repeated (const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

/** A tree of every kind of value the framework writes, with text beside the elements. */
std::unique_ptr<juce::XmlElement> treeOfEveryValue()
{
    const char* values[] = { "",
                             "plain",
                             "quote\" and 'apostrophe'",
                             "<tag> & ]]> -->",
                             "line\nbreak\r\nand\ttab",
                             "caf\xC3\xA9 \xE2\x98\x83 \xF0\x9D\x84\x9E",
                             "\x01\x1F control",
                             "  spaced  ",
                             "1.0e-300" };
    auto root = std::make_unique<juce::XmlElement> ("PresetEntry");
    auto* parent = root.get();
    for (int depth = 0; depth < 40; ++depth)
    {
        auto* child = parent->createNewChildElement ("level" + juce::String (depth));
        for (int i = 0; i < (int) std::size (values); ++i)
        {
            parent->setAttribute ("v" + juce::String (i), juce::String::fromUTF8 (values[i]));
            parent->addTextElement (juce::String::fromUTF8 (values[(i + depth) % (int) std::size (values)]));
            parent->createNewChildElement ("empty");
        }
        parent->setAttribute ("base64:data", "AAEC");
        parent = child;
    }
    return root;
}
} // namespace

TEST (BoundedXmlParser, ReadsWhatTheFrameworkReadsAsItReadsIt)
{
    const struct
    {
        const char* text;
        bool document;
    } cases[] = {
        { "<a x=\"1\" y='2'/>", true },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a\r\n x = \"1\"><b/>\r\n<c z=\"\"></c></a>\r\n", true },
        { "<?xml version=\"1.0\"?><?xml-stylesheet href=\"s\"?><!-- c --><a/>", true },
        { "<a v=\"&amp;&AMP;&lt;&gt;&quot;&apos;&#65;&#x42;&#x20AC;&#1a;&unknown;&#xD800;&#0;\">&#x41;&nope;</a>",
          true },
        { "<a>  text  <b/>\r\n more \r\n<!-- c -->tail<![CDATA[<raw> & ]]><![CDATA[]]>   </a>", true },
        { "<a><b></c>text</wrong></a>", true },
        { "< a x=\"1\"y=\"2\" x=\"3\"/>trailing <b>", true },
        { "<a x = 'say \"hi\"' <!-- inside --> y=\"2\"/>", true },
        { "<a x=1/>", true }, // the framework stops at the value and keeps the element
        { "<a x></a>", false },
        { "<a/ >", false },
        { "<a x=\"1/>", false },
        { "<a><!-- never closed </a>", false },
        { "<a><![CDATA[never closed</a>", false },
        { "<a>", false },
        { "<!-- only a comment -->", false },
        { "text", false },
        { "", false },
        { "<?xml never closed", false },
        { "<\xC3\xA9/>", false },
        // Entities declared in a document type, read as the framework reads them.
        { "<!DOCTYPE r [<!ENTITY who \"Lumo\"> <!ELEMENT r ANY>]><r a=\"&who;\">&who; said</r>", true },
        { "<!DOCTYPE r [<!ENTITY item \"<i n='1'>x</i>\">]><r>before &item;&item; after</r>", true },
        { "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY q 'Q'>\"> %p; ]><r>&q;</r>", true },
        { "<!DOCTYPE r [<!ENTITY a \"x&amp;y\">]><r v=\"&a;\"/>", true },
        { "<!DOCTYPE r SYSTEM \"r.dtd\"><r>&x;</r>", true },
        { "<!DOCTYPE r [<!ENTITY a \"x\">]<r/>", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        expectReadAsTheFrameworkReadsIt (juce::String::fromUTF8 (c.text), c.document);
    }
}

TEST (BoundedXmlParser, AReferenceToACodeBeyondUnicodeReadsAsTheReplacementCharacter)
{
    const juce::String replacement = juce::String::charToString ((juce::juce_wchar) 0xfffd);
    const struct
    {
        const char* text;
        juce::String value;
    } cases[] = {
        { "<a v=\"&#1114112;\"/>", replacement },
        { "<a v=\"&#x110000;\"/>", replacement },
        { "<a v=\"&#xFFFFFFFF;\"/>", replacement },
        { "<a v=\"&#x10FFFF;\"/>", juce::String::charToString ((juce::juce_wchar) 0x10ffff) },
        // Digits that run on into the next value: twelve characters are
        // taken, and the one after them is passed over.
        { "<a v=\"55, 5&#9, 60, 62, 64, 66\"/>", "55, 5" + replacement + ", 66" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        Outcome outcome;
        const auto xml = readBounded (c.text, outcome);
        ASSERT_NE (xml, nullptr);
        const auto value = xml->getStringAttribute ("v");
        EXPECT_EQ (value, c.value);
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (value.toRawUTF8(), (int) value.getNumBytesAsUTF8()));
    }

    // The file on which the preset-file fuzz target found the two readings differing.
    const auto text =
        juce::File (LUMO2_TEST_DATA_DIR)
            .getChildFile ("fuzz/PresetFileFuzz/PresetFileFuzz-crash-467e283e3ca2d4a618919a0c400e45ba22b47a6d")
            .loadFileAsString();
    ASSERT_TRUE (PresetFileFuzzTarget::referencesACodeBeyondUnicode (text));
    Outcome outcome;
    const auto xml = readBounded (text, outcome);
    ASSERT_NE (xml, nullptr);
    const juce::String expected = "55, 57, 5<P>w" + replacement + ", 66, 67";
    int found = 0;
    const std::function<void (const juce::XmlElement&)> count = [&] (const juce::XmlElement& element)
    {
        found += element.getStringAttribute ("tuning") == expected ? 1 : 0;
        for (auto* child : element.getChildIterator())
            count (*child);
    };
    count (*xml);
    EXPECT_EQ (found, 1);
}

TEST (BoundedXmlParser, ReadsTheFilesTheAppKeepsAndTheFrameworksOwnOutput)
{
    juce::StringArray texts;
    const auto data = juce::File (LUMO2_TEST_DATA_DIR);
    auto files = data.getChildFile ("library").findChildFiles (juce::File::findFiles, false);
    files.add (data.getChildFile ("../../resources/TuningLibrary.xml"));
    for (const auto& file : files)
        texts.add (file.loadFileAsString());

    const auto tree = treeOfEveryValue();
    juce::XmlElement::TextFormat withDocumentType;
    withDocumentType.dtd = "<!DOCTYPE PresetEntry [<!ENTITY who \"Lumo\">]>";
    for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine(),
                                juce::XmlElement::TextFormat().withoutHeader(), withDocumentType })
        texts.add (tree->toString (format));

    // Application settings hold every location index, tens of thousands of
    // elements; the audio set-up and the firmware feed are read the same way.
    juce::ValueTree settings ("PavonaType");
    for (int i = 0; i < 30000; ++i)
        settings.appendChild (
            juce::ValueTree ("Location", { { "url", "file:///home/u/Presets/p" + juce::String (i) }, { "crc", i } }),
            nullptr);
    texts.add (settings.toXmlString());
    juce::XmlElement audio ("DEVICESETUP");
    audio.setAttribute ("deviceType", "ALSA");
    audio.setAttribute ("audioOutputDeviceName", "Built-in Audio Analog Stereo");
    audio.setAttribute ("audioDeviceRate", 48000.0);
    audio.createNewChildElement ("MIDIINPUT")->setAttribute ("name", "Lumo 2 MIDI 1");
    texts.add (audio.toString());
    texts.add (
        "<?xml version=\"1.0\"?>\n<rss xmlns:upd=\"urn:x\"><channel><title>Updates</title>\n<item><title>2.1</title>"
        "<enclosure url=\"https://h.invalid/f.bin\" upd:version=\"2.1.0\" length=\"10\"/></item>\n</channel></rss>\n");

    ASSERT_GE (files.size(), 7);
    for (const auto& text : texts)
    {
        SCOPED_TRACE (text.substring (0, 200).toStdString());
        expectReadAsTheFrameworkReadsIt (text, true);
    }
}

TEST (BoundedXmlParser, DeepDocumentsOfEveryShapeAreRefusedWithoutDescendingIntoThem)
{
    // Each 200,000 levels deep as the framework would read it: far past any
    // thread's stack in a reader that recurses without a bound.
    const int deep = 200000;
    const struct
    {
        const char* name;
        juce::String text;
        Outcome outcome;
    } cases[] = {
        { "plain", nested ("<a>", deep, {}, "</a>"), Outcome::tooDeep },
        { "never closed", nested ("<a>", deep), Outcome::tooDeep },
        { "\"/>\" in a quoted value", nested ("<a v=\"/>\">", deep, {}, "</a>"), Outcome::tooDeep },
        { "\"/>\" in a comment inside the tag", nested ("<a<!--/>-->>", deep), Outcome::tooDeep },
        { "closing tags in comments and CDATA between", nested ("<a><!--</a>--><![CDATA[</a>]]>", deep),
          Outcome::tooDeep },
        { "text between", nested ("<a>t&amp;", deep), Outcome::tooDeep },
        { "after a document type with an internal subset",
          "<!DOCTYPE a [<!ELEMENT a ANY><!ATTLIST a v CDATA \"<a>\">]>" + nested ("<a>", deep), Outcome::tooDeep },
        // The value's "&amp;" reads as "&" once declared (at the fourth word,
        // where the framework starts looking inside the value).
        { "an entity holding itself as markup", "<!DOCTYPE r [x y <!ENTITY e \"<a>&amp;e;</a>\">]><r>&e;</r>",
          Outcome::tooDeep },
        { "an entity whose value refers to itself", "<!DOCTYPE r [<!ENTITY a \"&aa;\">]><r>&a;</r>",
          Outcome::tooMuchExpanded },
        { "an entity expanding to more text than it may",
          "<!DOCTYPE r [<!ENTITY big \"" + juce::String::repeatedString ("x", 100000) + "\">]><r>" +
              juce::String::repeatedString ("&big;", 200) + "</r>",
          Outcome::tooMuchExpanded },
        { "an instruction inside a tag", nested ("<a<?x/>?>>", deep), Outcome::malformed },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Outcome outcome;
        EXPECT_EQ (readBounded (c.text, outcome), nullptr);
        EXPECT_EQ (outcome, c.outcome);
    }

    Outcome outcome;
    EXPECT_NE (readBounded (nested ("<a>", BoundedXmlParser::defaultMaxDepth, "<b/>text", "</a>"), outcome), nullptr);
    EXPECT_EQ (readBounded (nested ("<a>", BoundedXmlParser::defaultMaxDepth + 1, {}, "</a>"), outcome), nullptr);
    EXPECT_EQ (outcome, Outcome::tooDeep);
}

TEST (BoundedXmlParser, ElementsWiderThanAnyFileAreRefused)
{
    const int most = BoundedXmlParser::maxAttributes;
    // count elements, named r0, r1... and standing times over, in a root.
    const auto elements = [] (int count, int times = 1)
    {
        std::string text = "<r>";
        for (int i = 0; i < count * times; ++i)
            text += "<r" + std::to_string (i % count) + "/>";
        return text + "</r>";
    };
    const auto names = [most] (int count)
    {
        // count names over elements as wide as may be.
        std::string text = "<r>";
        for (int first = 0; first < count; first += most)
            text += wideElement ("e", std::min (most, count - first), first);
        return text + "</r>";
    };
    const struct
    {
        const char* name;
        std::string text;
        Outcome outcome;
    } cases[] = {
        { "as wide as may be", wideElement ("a", most), Outcome::parsed },
        { "a child as wide as may be", "<r>" + wideElement ("a", most) + "</r>", Outcome::parsed },
        { "one attribute more", wideElement ("a", most + 1), Outcome::tooWide },
        { "one attribute more in a child", "<r><b/>" + wideElement ("a", most + 1) + "</r>", Outcome::tooWide },
        // A repeated name keeps one place in the tree, but each costs a search.
        { "one name standing as often as may be", "<a" + repeated (" x=\"1\"", most) + "/>", Outcome::parsed },
        { "one name standing once more", "<a" + repeated (" x=\"1\"", most + 1) + "/>", Outcome::tooWide },
        { "as many names as may be", names (BoundedXmlParser::maxNames - 2), Outcome::parsed },
        { "one name more", names (BoundedXmlParser::maxNames - 1), Outcome::tooManyNames },
        // Names of elements count with those of attributes.
        { "as many element names as may be", elements (BoundedXmlParser::maxNames - 1), Outcome::parsed },
        { "one element name more", elements (BoundedXmlParser::maxNames), Outcome::tooManyNames },
        { "an element name past attribute names",
          [&names]
          {
              auto text = names (BoundedXmlParser::maxNames - 2);
              return text.substr (0, text.size() - 4) + "<x/></r>";
          }(),
          Outcome::tooManyNames },
        { "one element name standing very often", elements (1, 100000), Outcome::parsed },
        // The shape of a preset that kept the scan busy for half a minute.
        { "200,000 sibling elements, each of another name", "<PresetEntry>" + elements (200000) + "</PresetEntry>",
          Outcome::tooManyNames },
        // The shape of a preset that once kept the scan busy for minutes.
        { "150,000 attributes",
          "<PresetEntry><SoundPreset>" + wideElement ("SynthPatch", 150000) + "</SoundPreset></PresetEntry>",
          Outcome::tooWide },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Outcome outcome;
        const auto xml = readBounded (juce::String::fromUTF8 (c.text.data(), (int) c.text.size()), outcome);
        EXPECT_EQ (outcome, c.outcome);
        EXPECT_EQ (xml != nullptr, c.outcome == Outcome::parsed);
    }
}

TEST (BoundedXmlParser, LongRunsOfReferencesAndOfCommentsReadInLinearTime)
{
    // Each took minutes while a value grew by one reference at a time and
    // the prolog was searched from its start for each comment; read now in
    // well under a second, the bound leaves room for a busy machine.
    const int references = 1500000, comments = 50000;
    const struct
    {
        const char* name;
        std::string text;
        size_t valueLength;
    } cases[] = {
        { "references in a value", "<a v=\"" + repeated ("&amp;", references) + "\"/>", (size_t) references },
        { "comments before the root", repeated ("<!---->", comments) + "<a v=\"x\"/>", 1 },
        { "instructions before the root", repeated ("<?p?>", comments) + "<a v=\"x\"/>", 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto start = std::chrono::steady_clock::now();
        Outcome outcome;
        const auto xml = readBounded (juce::String::fromUTF8 (c.text.data(), (int) c.text.size()), outcome);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ ((size_t) xml->getStringAttribute ("v").length(), c.valueLength);
        EXPECT_LT (seconds, 10.0);
    }
}

TEST (BoundedXmlParser, DocumentsRefusedForTheirNamesCostTheSameHoweverManyCameBefore)
{
    // An element's name is pooled when its element is made, and the pool
    // moves what it holds to insert a name: a refused document of element
    // names alone (or of attribute names) left its names there, so that
    // each such document of names of its own cost more than the one before.
    const auto refused = [] (int document, bool asAttributes)
    {
        std::string text = "<r>";
        for (int i = 0; i <= BoundedXmlParser::maxNames; ++i)
        {
            // Distinct in every document, in no order.
            const auto name = juce::String ((juce::int64) ((uint32_t) (document * 4096 + i) * 2654435761u));
            text.append (asAttributes ? "<e n" : "<n")
                .append (name.toRawUTF8())
                .append (asAttributes ? "=\"\"/>" : "/>");
        }
        return text + "</r>";
    };
    for (const bool asAttributes : { false, true })
    {
        SCOPED_TRACE (asAttributes ? "attribute names" : "element names");
        std::vector<juce::String> documents;
        for (int d = 0; d < 80; ++d)
        {
            const auto text = refused (d + (asAttributes ? 80 : 0), asAttributes);
            documents.push_back (juce::String::fromUTF8 (text.data(), (int) text.size()));
        }
        const auto readSome = [&] (int from, int to)
        {
            const auto start = std::chrono::steady_clock::now();
            for (int d = from; d < to; ++d)
            {
                Outcome outcome;
                EXPECT_EQ (readBounded (documents[(size_t) d], outcome), nullptr);
                EXPECT_EQ (outcome, Outcome::tooManyNames);
            }
            return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        };
        const auto first = readSome (0, 20);
        readSome (20, 60);
        EXPECT_LT (readSome (60, 80), 5.0 * first + 0.05);
    }
}
