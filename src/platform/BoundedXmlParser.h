#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

/** Reads an XML document into the framework's XmlElement tree exactly as the
    framework's own reader does (the same tags, attributes, text, CDATA,
    comments, instructions, document type and entities, the same documents
    refused), but with the nesting bounded: the framework's reader recurses
    once per nested element without a limit, so a document from outside
    nested deep enough would overflow the stack of whichever thread read it.

    The bound is counted where this reader itself descends, so it cannot
    disagree with the structure it builds: an element with content (not
    empty) deeper than maxDepth refuses the document. Entities declared in a document type are
    expanded as the framework expands them, within a bound on their nesting
    and on the text they expand to, so that a few declarations cannot make
    the document unbounded. An element with more attributes, or a document
    with more names of elements and attributes, than any file this
    application reads holds is refused too (see maxAttributes and maxNames),
    so that reading stays linear in the document's size.

    One reading differs on purpose: a numeric reference to a code beyond the
    last Unicode character reads as the replacement character, where the
    framework's reader writes bytes that are not UTF-8 and read back as some
    other character.

    One parser reads one document. */
class BoundedXmlParser
{
public:
    explicit BoundedXmlParser (int maxDepth = defaultMaxDepth);

    /** Far deeper than any file this application writes, and shallow enough
        for every thread's stack. */
    static constexpr int defaultMaxDepth = 256;

    /** Far more attributes than any element of a file this application or
        the instrument writes carries (the widest, a synth patch, has one
        per parameter of its 128 bytes): the framework's tree looks for a
        name among those already there at every attribute it adds, so an
        element of very many would take quadratic time to read. Repeated
        names count each time they stand. */
    static constexpr int maxAttributes = 512;
    /** The most names, of elements and attributes together, that one
        document may use; the widest file the application or the instrument
        writes uses under 150. Each becomes a name in the framework's
        process-wide pool (an attribute's as it is read, an element's when
        its XmlElement is made), which moves its entries to insert a
        new one: a document of many names would take quadratic time, and even
        within this bound the inserts are what refusing such a file costs. */
    static constexpr int maxNames = 1024;

    enum class Outcome
    {
        parsed,
        malformed,
        tooDeep,         // an element with content deeper than maxDepth
        tooMuchExpanded, // entities nested or expanding past their bounds
        tooWide,         // an element with more than maxAttributes
        tooManyNames     // more than maxNames
    };

    /** The document element of the bytes (UTF-8 text), or nullptr (see
        getOutcome()). Also refused: bytes that are not valid UTF-8 and a
        processing instruction inside an element. */
    std::unique_ptr<juce::XmlElement> parse (const void* bytes, size_t size);

    Outcome getOutcome() const noexcept { return outcome; }

    /** What all of one document's entities may cost: the characters they
        expand to and the declarations searched for them. */
    static constexpr int maxExpansionCost = 1 << 24;
    /** How deep entities may refer to one another. */
    static constexpr int maxEntityNesting = 8;

private:
    using Pointer = juce::String::CharPointerType;

    juce::juce_wchar readNextChar() noexcept;
    void setError (bool carryOn) noexcept { errorOccurred = ! carryOn; }
    void refuse (Outcome why) noexcept;

    bool parseHeader();
    bool parseDTD();
    void skipNextWhiteSpace();
    void readQuotedString (juce::String& result);
    std::unique_ptr<juce::XmlElement> readNextElement (int depth);
    void readChildElements (juce::XmlElement& parent, int depth);
    /** Children are linked in front, in reverse, once all are read: appending
        one at a time walks the list each time. */
    static void linkChildren (juce::XmlElement& parent, std::vector<std::unique_ptr<juce::XmlElement>>& children);
    void readEntity (juce::String& result);
    juce::String expandEntity (const juce::String& entity);
    juce::String expandExternalEntity (const juce::String& entity);
    juce::String getParameterEntity (const juce::String& entity);
    void tokeniseDTD();
    bool spend (int cost);
    /** The name from the document's own table (nothing when past
        maxNames: the document is refused). */
    const juce::Identifier* attributeName (Pointer start, Pointer end);
    /** False, with the document refused, when an element's name is one past maxNames. */
    bool countElementName (Pointer start, Pointer end);
    /** After a refusal: the names made for the document, of attributes and
        of elements, leave the framework's pool, where they would make every
        later insert dearer. */
    void forgetNames();

    const int maxDepth;
    Pointer input { nullptr };
    bool outOfData = false, errorOccurred = false, needToLoadDTD = true;
    Outcome outcome = Outcome::parsed;
    bool refused = false;
    juce::String dtdText;
    juce::StringArray tokenisedDTD;
    std::unordered_map<juce::String, int> declarations; // name: its word's index
    std::unordered_map<std::string, juce::Identifier> attributeNames;
    std::unordered_set<std::string> elementNames;
    int entityNesting = 0;
    int expansionCost = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoundedXmlParser)
};
