/*
 * Reads XML bytes into a juce::XmlElement tree with limits on its shape, and logs why a document
 * was refused. The overloads for raw memory, blocks and text meet in one that names the document
 * by its size; those given a file meet in one that names it by its path. Both run parseBounded and
 * then report its outcome, so the caller itself gets only a tree or nullptr.
 */
#include "foundation/SafeXmlReader.h"

#include "foundation/DebugLog.h"
#include "platform/BoundedXmlParser.h"
#include "platform/RegularFileInputStream.h"

namespace
{
/** The document read with the nesting bounded; why it was refused, when it was. */
std::unique_ptr<juce::XmlElement> parseBounded (const void* bytes, size_t size, BoundedXmlParser::Outcome& outcome)
{
    BoundedXmlParser parser (SafeXmlReader::maxNestingDepth);
    auto xml = parser.parse (bytes, size);
    // The outcome belongs to the parse just made, so it is read after it.
    outcome = parser.getOutcome();
    return xml;
}

/** The document is named by its size or, after a colon, by its path. */
void logRefusalOf (const juce::String& document, const juce::String& separator, BoundedXmlParser::Outcome outcome)
{
    // An outcome without a branch logs nothing, which lets parse hand over its outcome without
    // testing it first. A size reads on after a space ("a document of 90 bytes nested deeper
    // than"), a path after a colon.
    if (outcome == BoundedXmlParser::Outcome::tooDeep)
        DebugLog ("SafeXmlReader", "ERROR --- refusing " + document + separator + "nested deeper than " +
                                       juce::String (SafeXmlReader::maxNestingDepth) + " elements");
    else if (outcome == BoundedXmlParser::Outcome::tooMuchExpanded)
        DebugLog ("SafeXmlReader", "ERROR --- refusing " + document + ": its entities expand too far");
    else if (outcome == BoundedXmlParser::Outcome::tooWide)
        DebugLog ("SafeXmlReader", "ERROR --- refusing " + document + separator + "an element has more than " +
                                       juce::String (SafeXmlReader::maxAttributes) + " attributes");
    else if (outcome == BoundedXmlParser::Outcome::tooManyNames)
        DebugLog ("SafeXmlReader", "ERROR --- refusing " + document + separator + "more than " +
                                       juce::String (BoundedXmlParser::maxNames) + " names of elements and attributes");
}
} // namespace

void SafeXmlReader::logRefusal (size_t size, BoundedXmlParser::Outcome why)
{
    logRefusalOf ("a document of " + juce::String ((juce::int64) size) + " bytes", " ", why);
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const void* bytes, size_t size)
{
    BoundedXmlParser::Outcome outcome;
    auto xml = parseBounded (bytes, size, outcome);
    logRefusal (size, outcome);
    return xml;
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const juce::MemoryBlock& bytes)
{
    return parse (bytes.getData(), bytes.getSize());
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const juce::File& file, juce::int64 maximumBytes)
{
    juce::MemoryBlock bytes;
    // A file that cannot be read whole within maximumBytes ends here, without a message from this
    // class.
    if (! RegularFileInputStream::readWhole (file, bytes, maximumBytes))
        return nullptr;
    return parse (bytes, file);
}

// For a caller that still needs the bytes, as ValueTreeFile::attach does to keep a copy of an
// unreadable file.
std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const juce::MemoryBlock& bytes, const juce::File& file)
{
    BoundedXmlParser::Outcome outcome;
    auto xml = parseBounded (bytes.getData(), bytes.getSize(), outcome);
    logRefusalOf (file.getFullPathName(), ": ", outcome);
    return xml;
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const juce::String& text)
{
    // The byte count leaves out the terminating null.
    return parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
