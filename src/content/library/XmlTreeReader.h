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
    with quoted attributes, whitespace and comments between elements and
    attributes, the five named and the numeric character references) are
    read directly, as are instructions before the root. Anything else
    (text, CDATA, a document type, instructions further on, "base64:" names,
    a repeated attribute, a mismatched closing tag, an element wider than
    SafeXmlReader::maxAttributes, bytes that are not plain UTF-8) goes to
    SafeXmlReader and the framework's reader, so whatever they
    refuse stays refused and whatever they accept reads as before.

    A reader keeps the names it has seen (a few thousand at most: past them
    it starts afresh) and recent short values, and for each
    element name the names that came after it last time: files written by one
    program repeat them, so most names are checked against a guess instead of
    being looked up. Use one reader per thread (a folder scan keeps one for
    its whole pass).

    Names live in the reader's own table as text: a name goes into the
    framework's process-wide pool (a sorted array, dearer to insert into the
    more it holds) only when a tree is built with it. A root read alone
    (readPlainRoot) builds its attributes while the reader has made fewer
    than a bound of names; past it, the root's attributes of names the
    reader has not made yet are left out of the root, to be built from the
    file when the tree is completed (a tree the framework's reader gave is
    kept whole only while its names fit within the bound, see keepsWhole).
    So a scan of files that each bring names of their own pools no more than
    the bound, whatever the files. */
class XmlTreeReader
{
public:
    /** Names a reader makes for roots read alone before it leaves out
        attributes of names it has not made: far more than the names of every
        kind of item file together. */
    static constexpr size_t defaultMaxNamesMade = 2048;

    /** alwaysBuilt: names a root read alone always keeps (those a list reads
        from its records); maxNamesMade as above. */
    explicit XmlTreeReader (std::vector<juce::Identifier> alwaysBuilt = {}, size_t maxNamesMade = defaultMaxNamesMade);

    /** The document as a tree; invalid when the bytes are not a document. */
    juce::ValueTree read (const void* data, size_t size);
    juce::ValueTree read (const juce::MemoryBlock& bytes) { return read (bytes.getData(), bytes.getSize()); }

    /** The direct reading alone: false, with the tree invalid, when the bytes
        are not in the plain form (they may still be a document). For the
        tests and the fuzz target that compare it with the framework's. */
    bool readPlain (const void* data, size_t size, juce::ValueTree& tree);

    /** The direct reading of the root element alone: the root with its
        attributes (no children), the rest of the document checked as
        readPlain checks it without building it. True exactly when readPlain
        is, and the root is then readPlain's without its children (and
        without the attributes left out, see leftRootAttributesOut); a folder
        scan lists an item from it and builds the rest on first use. */
    bool readPlainRoot (const void* data, size_t size, juce::ValueTree& root);

    /** Whether the last readPlainRoot left attributes of the root out (see
        the class): the whole reading then holds them after the root's. */
    bool leftRootAttributesOut() const noexcept { return rootAttributesLeftOut; }

    /** After readPlain or readPlainRoot refused these bytes: the framework's
        reading, or nothing (the refusal logged as the safe reader logs it)
        when the direct reading met more names than the safe reader takes:
        it refuses the document too, and the elements it would make for it
        put their names into the framework's pool one by one. */
    juce::ValueTree readNotPlain (const void* data, size_t size);

    /** For a tree readNotPlain gave, in a scan: true, with its distinct
        names counted among those the reader has made, while they stay
        within the bound of names made; false past it (the scan then lists
        the tree by the attributes of the root that isAlwaysBuilt names). */
    bool keepsWhole (const juce::ValueTree& tree);
    bool isAlwaysBuilt (const juce::Identifier& name) const;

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
            return length == other.length && words[0] == other.words[0] && words[1] == other.words[1] &&
                   words[2] == other.words[2] && words[3] == other.words[3];
        }
    };

    /** A name read before, with the names of the attributes and of the child
        elements that followed it the last time, in order. */
    struct Name
    {
        std::string text;
        juce::Identifier identifier; // null until a tree is built with it
        Key key;                     // the first 32 bytes
        size_t hash = 0;
        bool binary = false; // "base64:", which the framework reads as binary data
        // The element it was last an attribute of, among those read unbuilt:
        // the same name twice in one element is a repeated attribute.
        uint64_t lastElement = 0;
        uint64_t lastDocument = 0;
        std::vector<Name*> attributes, children;
    };

    struct Value
    {
        Key key; // length 0: a free slot
        juce::var value;
    };

    /** With node nullptr, the element is checked and nothing of it is built
        (a repeated attribute is told by the name's lastElement). */
    bool readElement (const char*& p, const char* end, Name& name, juce::ValueTree* node, int depth);
    /** Where the reading of an element goes on. */
    enum class Next
    {
        failed,
        closed,    // past "/>" or the closing tag: the element is whole
        content,   // past the ">" that ends the attributes
        attribute, // at the name of an attribute
        child      // past the "<" of a child element
    };
    /** Between an element's attributes. */
    static Next toNextAttribute (const char*& p, const char* end);
    /** Past an attribute's name: past the "=", at the value's opening quote. */
    static bool toValue (const char*& p, const char* end);
    /** Between an element's children. */
    static Next toNextChild (const char*& p, const char* end, const Name& name, int depth);

    /** readName with the guess compared first by isGuessAt. */
    Name* readGuessedName (const char*& p, const char* end, std::vector<Name*>& guesses, size_t position);

    /** Whether the guess is the whole name at p (its first 32 bytes compared
        as words); false also when that cannot be told cheaply. */
    static bool isGuessAt (const char* p, const char* end, const Name& guess);
    /** With value nullptr, the value is checked and not made. */
    bool readValue (const char*& p, const char* end, const juce::var** value);
    bool readDocument (const void* data, size_t size, juce::ValueTree& tree, bool childrenToo);
    bool readReference (const char*& p, const char* end);

    /** At a name character: the name there (guessed as guesses[position], else
        looked up, and then remembered there), p moved past it; nullptr when
        this reader keeps no more names. */
    Name* readName (const char*& p, const char* end, std::vector<Name*>& guesses, size_t position);
    /** The name, counted among the document's; nullptr past the safe reader's bound. */
    Name* countInDocument (Name* name);
    Name* intern (const char* begin, size_t length, const char* limit);
    /** At a document's start: a reader that keeps as many names as it may
        forgets them all. */
    void forgetNamesWhenFull();
    /** The names always built, in the table with their identifiers. */
    void addAlwaysBuilt();
    /** The name's identifier, made (and pooled) on first use. */
    const juce::Identifier& identifierOf (Name& name);
    /** In a root read alone: whether the attribute goes into the root now. */
    bool buildsRootAttribute (const Name& name) const;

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
    uint64_t elementsUnbuilt = 0;
    // Each document's distinct names, counted by marking each name with the
    // number of the document it last stood in.
    uint64_t documentsRead = 0;
    size_t namesInDocument = 0;
    // Whether the document being read gets its root's children built.
    bool buildChildren = true;
    std::vector<juce::Identifier> alwaysBuilt;
    size_t maxNamesMade = defaultMaxNamesMade;
    // Identifiers made for trees over the reader's life (not reset when it
    // forgets its names: the trees may hold them still).
    size_t namesMade = 0;
    bool rootAttributesLeftOut = false;
    // Whether the document being read has more names than the safe reader takes.
    bool tooManyNames = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XmlTreeReader)
};
