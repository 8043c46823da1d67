#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <unordered_map>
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
    the document unbounded.

    One parser reads one document. */
class BoundedXmlParser
{
public:
    explicit BoundedXmlParser (int maxDepth = defaultMaxDepth);

    /** Far deeper than any file this application writes, and shallow enough
        for every thread's stack. */
    static constexpr int defaultMaxDepth = 256;

    enum class Outcome
    {
        parsed,
        malformed,
        tooDeep,        // an element with content deeper than maxDepth
        tooMuchExpanded // entities nested or expanding past their bounds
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

    const int maxDepth;
    Pointer input { nullptr };
    bool outOfData = false, errorOccurred = false, needToLoadDTD = true;
    Outcome outcome = Outcome::parsed;
    bool refused = false;
    juce::String dtdText;
    juce::StringArray tokenisedDTD;
    std::unordered_map<juce::String, int> declarations; // name: its word's index
    int entityNesting = 0;
    int expansionCost = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoundedXmlParser)
};
