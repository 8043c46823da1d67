#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/** Reads an item file's XML straight into a ValueTree: the tree is the one
    SafeXmlReader::parse followed by ValueTree::fromXml gives for the same
    bytes, built without the XmlElement in between and without asking the
    framework's process-wide string pool (one lock per name) for a name this
    reader has already seen.

    Files in the plain form saved items have (an XML declaration, elements
    with quoted attributes, whitespace between elements, the five named and
    the numeric character references) are read directly. Anything else
    (comments, text, CDATA, a document type, instructions, "base64:" names, a
    repeated attribute, a mismatched closing tag, bytes that are not plain
    UTF-8) goes to SafeXmlReader and the framework's reader, so whatever they
    refuse stays refused and whatever they accept reads as before.

    A reader keeps the names it has seen and recent short values, and for each
    element name the names that came after it last time: files written by one
    program repeat them, so most names are checked against a guess instead of
    being looked up. Use one reader per thread (a folder scan keeps one for
    its whole pass). */
class XmlTreeReader
{
public:
    XmlTreeReader() = default;

    /** The document as a tree; invalid when the bytes are not a document. */
    juce::ValueTree read (const void* data, size_t size);
    juce::ValueTree read (const juce::MemoryBlock& bytes) { return read (bytes.getData(), bytes.getSize()); }

    /** The direct reading alone: false, with the tree invalid, when the bytes
        are not in the plain form (they may still be a document). For the
        tests and the fuzz target that compare it with the framework's. */
    bool readPlain (const void* data, size_t size, juce::ValueTree& tree);

    /** The framework's reading alone (SafeXmlReader, then ValueTree::fromXml). */
    static juce::ValueTree readThroughXmlElement (const void* data, size_t size);

private:
    /** Up to 32 bytes of a name or value as words (zero past its length), so
        that checking a guess or finding a kept value compares words. */
    struct Key
    {
        uint64_t words[4] {};
        size_t length = 0;
        bool operator== (const Key& other) const
        {
            return length == other.length && words[0] == other.words[0] && words[1] == other.words[1]
                   && words[2] == other.words[2] && words[3] == other.words[3];
        }
    };

    /** A name read before, with the names of the attributes and of the child
        elements that followed it the last time, in order. */
    struct Name
    {
        juce::Identifier identifier;
        Key key; // the first 32 bytes
        size_t hash = 0;
        bool binary = false; // "base64:", which the framework reads as binary data
        std::vector<Name*> attributes, children;
    };

    struct Value
    {
        Key key; // length 0: a free slot
        juce::var value;
    };

    bool readElement (const char*& p, const char* end, Name& name, juce::ValueTree& node, int depth);
    bool readValue (const char*& p, const char* end, const juce::var*& value);
    bool readReference (const char*& p, const char* end);

    /** At a name character: the name there (guessed as guesses[position], else
        looked up, and then remembered there), p moved past it; nullptr when
        this reader keeps no more names. */
    Name* readName (const char*& p, const char* end, std::vector<Name*>& guesses, size_t position);
    Name* intern (const char* begin, size_t length, const char* limit);

    /** The key of length bytes at begin; limit is the end of the buffer they
        are in, which may be read past them. */
    static Key makeKey (const char* begin, size_t length, const char* limit);
    static size_t hashOf (const Key& key);
    const juce::var& valueFor (const char* begin, const char* end, const char* limit);

    // Kept names (each where it was made: guesses point at them) and an
    // open-addressed table of them.
    std::vector<std::unique_ptr<Name>> names;
    std::vector<Name*> nameTable;
    std::vector<Name*> rootGuess;
    // Short values by their key's hash, each slot holding the latest value
    // that fell on it.
    std::vector<Value> valueTable;
    juce::var emptyValue { juce::String() }, madeValue;
    std::string scratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XmlTreeReader)
};
