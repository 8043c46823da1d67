#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

class XmlTreeReader;

/** The record at the root of every library item (presets and songs): the
    item's identity, metadata, flags and cover reference. Its tree is what an
    item's file holds: saveToDisk writes it as XML and loadFromDisk reads it
    back, every attribute and child kept, known or not. */
class MediaEntry : public ValueTreeWrapper
{
public:
    static const juce::Identifier uuidId;
    static const juce::Identifier urlId;
    static const juce::Identifier nameId;
    static const juce::Identifier descriptionId;
    static const juce::Identifier artistId;
    static const juce::Identifier tagListId;
    static const juce::Identifier visualsId;
    static const juce::Identifier coverArtId;
    static const juce::Identifier coverImageRefId;
    static const juce::Identifier readOnlyId;
    static const juce::Identifier factoryId;

    /** A new tree of the type holding the defaults of a new item. */
    explicit MediaEntry (const juce::Identifier& type);

    /** Wraps an existing tree: the record takes the tree's type and refers to
        that very tree; nothing in it is written. */
    explicit MediaEntry (const juce::ValueTree& tree);
    ~MediaEntry() override = default;

    // The undo managers are accepted as the framework's setters take them;
    // library changes cannot be undone.
    void setURL (const juce::URL& url, juce::UndoManager* = nullptr);
    void setFile (const juce::File& file, juce::UndoManager* = nullptr);

    /** The local file named by "url" when its scheme is "file", else File(). */
    juce::File getLocalFile() const;
    bool isFromDevice() const;
    bool isCloudFile() const;

    juce::StringArray getTagList() const;

    /** Trims, drops empty tags, prefixes "#" and removes exact duplicates. */
    void setTagList (const juce::StringArray& tags, juce::UndoManager* = nullptr);

    /** True when a tag starts with the text, ignoring case; never for "". */
    bool hasTagPartialMatch (const juce::String& text) const;

    void setCoverImage (const juce::String& imageFileName, juce::UndoManager* = nullptr);

    /** The cover from the shared, then the user's "Images" folder, else the
        built-in cover; a null image for a record without identity. */
    juce::Image getCoverImage() const;

    /** The built-in cover, shared through the image cache. */
    static juce::Image getDefaultCoverImage();

    /** A picture of an images folder, shared through the image cache as the
        framework caches files; read only from a regular file (a pipe or a
        device gives a null image, as a file that does not decode). A file
        larger than maxPictureFileBytes, or whose header declares a side
        larger than maxPictureSide, is refused before anything is decoded:
        it gives the built-in cover, and the first refusal of each file is
        logged. */
    static juce::Image loadImageFile (const juce::File& file);

    /** The largest side of a picture taken. The largest cover shown is 375
        pixels wide (the share sheet), twice that on a display of double
        density; the bound leaves room for artwork made larger than it is
        shown (album covers of 3,000 pixels), while a picture beyond it would
        take hundreds of megabytes, or more than the machine has, to decode. */
    static constexpr int maxPictureSide = 4096;

    /** The largest picture file read: half what the pixels of the largest
        picture taken hold uncompressed. */
    static constexpr juce::int64 maxPictureFileBytes = 32 << 20;

    /** Writes the tree (without "url", completed when deferred) as XML with CRLF lines, through a
        temporary file so that a failed write leaves the old contents. */
    virtual juce::Result saveToDisk (const juce::File& file);

    /** The largest item file read. The widest the app or the instrument
        writes holds some tens of kilobytes (patches, chains and patterns of a
        few kilobytes each, a song's four loops of at most 4,096 bytes) and its
        free texts: a larger file is refused unread, as one that does not
        parse. */
    static constexpr juce::int64 maxFileBytes = 8 << 20;

    /** Replaces the record's tree by the one read from the file; fails, still
        holding what was read, when it is not a tree of the record's type
        (nothing is read from a file larger than maxFileBytes). */
    virtual juce::Result loadFromDisk (const juce::File& file);

    /** A file's bytes as XML, read as loadFromDisk reads them (a byte-order
        mark chooses the encoding, else UTF-8); null when they do not parse. */
    static std::unique_ptr<juce::XmlElement> parseXml (const juce::MemoryBlock& bytes);

    /** The last steps of loadFromDisk for a tree already read from the file
        (by a folder scan, for one). */
    juce::Result adoptLoadedTree (const juce::ValueTree& parsed, const juce::File& file);

    /** The same with the file's URL already made (by the worker that read it). */
    juce::Result adoptLoadedTree (const juce::ValueTree& parsed, const juce::File& file, const juce::URL& fileUrl);

    /** A file's bytes as a folder scan reads them for its list. Bytes in the
        plain form saved items have give the root element with its
        attributes (those of names a reader that has made many names has not
        made wait for completion, after the record's own), the root's
        children deferred: the record keeps the bytes
        (the very bytes the scan checksummed) and completeDeferred builds the
        children from them on first use (the block is taken over). Other bytes give the whole tree, as
        XmlTreeReader::read does (past the reader's bound of names made, a
        record of the root's listed attributes, deferred the same way);
        invalid when they are not a document. Any
        thread (one reader per thread); the tree is the caller's. */
    static juce::ValueTree readDeferred (XmlTreeReader& reader, juce::MemoryBlock&& bytes);

    /** Gives a tree from readDeferred the children its file holds, exactly as
        reading the whole file gives them, and drops the kept bytes (the
        property that held them goes, so the tree is then the one reading the
        whole file gives, but for the attributes the record was listed
        without, which come after the record's own). Nothing happens to any other tree. Message thread,
        where the library's trees live. */
    static void completeDeferred (juce::ValueTree tree);

    static bool isDeferred (const juce::ValueTree& tree);

    /** The root attributes a library reads from every kind of record before
        it is completed: a scan's reader always builds them. */
    static std::vector<juce::Identifier> listedNames();

    /** A record of the tree's type and root properties whose children are
        deferred: completeDeferred gives it copies of the children the tree
        has now (it keeps a copy of its own). Copies of the record made with
        createCopy share that copy, so a record copied many times (a
        placeholder) costs its root only until it is used. */
    static juce::ValueTree deferChildren (const juce::ValueTree& tree);

    /** The property of a deferred tree that holds its file's bytes. */
    static const juce::Identifier deferredContentId;

    /** The XML text saveToDisk writes for a tree (a deferred one completed). */
    static juce::String toFileText (const juce::ValueTree& tree);

    /** The first child of a library list whose "uuid" is the UUID's text
        (32 lower-case digits); invalid when none. */
    static juce::ValueTree findChildWithUuid (const juce::ValueTree& list, const juce::Uuid& uuid);

    /** Calls the predicate with each child present at the start (an invalid
        tree past an end the calls have shortened) until it returns false. */
    static void forEachChild (const juce::ValueTree& list, const std::function<bool (juce::ValueTree)>& predicate);

    /** The order of library lists: juce::String::compareNatural (b) of the
        names, result for result, with names of plain ASCII compared on their
        bytes (the framework decodes and classifies every character through
        the C library); any other name takes the framework's own path. */
    static int compareNames (const juce::String& a, const juce::String& b) noexcept;

    /** Sorts library lists: natural order of names, ignoring case. */
    struct Comparator
    {
        int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const;
    };

    /** Puts a library list in the Comparator's order, moving as few children
        as it can: none when the list is in order, one when one child is out
        of place. Children of equal names keep their order. */
    static void sortList (juce::ValueTree& list);

    /** Whether no child of the list sorts before the child ahead of it. */
    static bool isInOrder (const juce::ValueTree& list);

    /** Where a record of that name goes in a list in the Comparator's order:
        after every child whose name sorts before it or the same. The search
        stays within the children from low up to high (-1: the last). */
    static int getSortedIndex (const juce::ValueTree& list, const juce::String& name, int low = 0, int high = -1);

    /** The child's index in the list, found by its name when the list is in
        the Comparator's order (else by a walk); -1 when it is not a child. */
    static int getIndexInList (const juce::ValueTree& list, const juce::ValueTree& child);

protected:
    struct Unfilled
    {
    };
    /** Binds to a fresh, empty tree of the type; subclasses that wrap an
        existing tree start here. */
    MediaEntry (const juce::Identifier& type, Unfilled);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MediaEntry)
};
