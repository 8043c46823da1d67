#include "content/library/MediaEntry.h"

#include "content/library/PictureHeader.h"
#include "content/library/XmlTreeReader.h"
#include "foundation/DebugLog.h"
#include "foundation/FileReplacement.h"
#include "foundation/FolderWalk.h"
#include "foundation/Pathfinder.h"
#include "foundation/SafeXmlReader.h"
#include "foundation/URLHelpers.h"
#include "platform/RegularFileInputStream.h"

#include <BinaryData.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <numeric>
#include <set>
#include <vector>

const juce::Identifier MediaEntry::uuidId ("uuid");
const juce::Identifier MediaEntry::urlId ("url");
const juce::Identifier MediaEntry::nameId ("name");
const juce::Identifier MediaEntry::descriptionId ("description");
const juce::Identifier MediaEntry::artistId ("artist");
const juce::Identifier MediaEntry::tagListId ("tagList");
const juce::Identifier MediaEntry::visualsId ("Visuals");
const juce::Identifier MediaEntry::coverArtId ("CoverArt");
const juce::Identifier MediaEntry::coverImageRefId ("coverImageRef");
const juce::Identifier MediaEntry::readOnlyId ("readOnly");
const juce::Identifier MediaEntry::factoryId ("factory");
const juce::Identifier MediaEntry::deferredContentId ("deferredContent");

namespace
{
/** The bytes of a file whose tree is listed before it is built, or the
    tree whose children a record listed without them takes copies of. */
struct DeferredContent : public juce::ReferenceCountedObject
{
    DeferredContent (juce::MemoryBlock&& fileBytes, bool rootIncomplete)
        : bytes (std::move (fileBytes)), attributesLeftOut (rootIncomplete)
    {
    }
    explicit DeferredContent (const juce::ValueTree& source) : children (source.createCopy()) {}
    const juce::MemoryBlock bytes;
    /** Whether the record lacks attributes of the file's root (of names the
        reader did not make: see XmlTreeReader). */
    const bool attributesLeftOut = false;
    /** Held nowhere else and never changed; invalid for file bytes. */
    const juce::ValueTree children;
};
// Identifier refuses an empty text; an invalid tree gets a placeholder type.
juce::Identifier typeOf (const juce::ValueTree& tree)
{
    return tree.isValid() ? tree.getType() : juce::Identifier ("MediaEntry");
}

juce::ValueTree findOrAppendChild (juce::ValueTree parent, const juce::Identifier& type)
{
    auto child = parent.getChildWithName (type);
    if (! child.isValid())
    {
        child = juce::ValueTree (type);
        parent.appendChild (child, nullptr);
    }
    return child;
}

juce::File findImage (Pathfinder::PathType base, const juce::String& fileName)
{
    // Walked as the library folders are: a link back up the folder (or two
    // links to one folder) would make a walk that follows links without end.
    juce::File found;
    FolderWalk::walk (Pathfinder (base, "Common").getFolder().getChildFile ("Images"),
                      [&] (const FolderWalk::Entry& entry)
                      {
                          if (entry.isRegularFile && entry.file.getFileName() == fileName)
                              found = entry.file;
                          return found == juce::File();
                      });
    return found;
}

/** Logs the first refusal of each picture file only: covers are looked up
    again whenever a tile or a sheet shows them. */
void logRefusedPicture (const juce::File& file, const juce::String& reason)
{
    static std::mutex lock;
    static std::set<juce::String> logged;
    {
        std::lock_guard<std::mutex> guard (lock);
        if (! logged.insert (file.getFullPathName()).second)
            return;
    }
    DebugLog ("MediaEntry",
              "Picture " + file.getFullPathName() + " refused (" + reason + "): the built-in cover is shown instead");
}
} // namespace

MediaEntry::MediaEntry (const juce::Identifier& t) : ValueTreeWrapper (t)
{
    valueTree = juce::ValueTree (t);
    setValue (juce::Uuid::null().toString(), uuidId, true);
    setValue (juce::String(), urlId, true);
    setValue (juce::String(), nameId, true);
    setValue (juce::String(), descriptionId, true);
    setValue (juce::String(), artistId, true);
    setTagList ({});
    setCoverImage ({});
    setValue (false, readOnlyId, true);
    setValue (false, factoryId, true);
}

MediaEntry::MediaEntry (const juce::ValueTree& tree) : ValueTreeWrapper (typeOf (tree))
{
    valueTree = tree;
}

MediaEntry::MediaEntry (const juce::Identifier& t, Unfilled) : ValueTreeWrapper (t) {}

void MediaEntry::setURL (const juce::URL& url, juce::UndoManager*)
{
    setValue (url.toString (true), urlId, true);
}

void MediaEntry::setFile (const juce::File& file, juce::UndoManager* undo)
{
    setURL (juce::URL (file), undo);
}

juce::File MediaEntry::getLocalFile() const
{
    const juce::URL url (valueTree.getProperty (urlId).toString());
    return url.getScheme() == URLHelpers::localScheme ? url.getLocalFile() : juce::File();
}

bool MediaEntry::isFromDevice() const
{
    return URLHelpers::getScheme (valueTree.getProperty (urlId).toString()) == URLHelpers::lumoScheme;
}

bool MediaEntry::isCloudFile() const
{
    return URLHelpers::getScheme (valueTree.getProperty (urlId).toString()) == URLHelpers::cloudScheme;
}

juce::StringArray MediaEntry::getTagList() const
{
    return juce::StringArray::fromTokens (valueTree.getProperty (tagListId).toString(), " ", "");
}

void MediaEntry::setTagList (const juce::StringArray& tags, juce::UndoManager*)
{
    auto list = tags;
    list.trim();
    for (int i = list.size(); --i >= 0;)
        if (list[i].isEmpty())
            list.remove (i);
    for (auto& tag : list)
        if (! tag.startsWithChar ('#'))
            tag = "#" + tag;
    list.removeDuplicates (false);
    setValue (list.joinIntoString (" "), tagListId, true);
}

bool MediaEntry::hasTagPartialMatch (const juce::String& text) const
{
    if (text.isEmpty())
        return false;
    for (const auto& tag : getTagList())
        if (tag.startsWithIgnoreCase (text))
            return true;
    return false;
}

void MediaEntry::setCoverImage (const juce::String& imageFileName, juce::UndoManager*)
{
    if (! valueTree.isValid())
        return;
    auto coverArt = findOrAppendChild (findOrAppendChild (valueTree, visualsId), coverArtId);
    coverArt.setProperty (coverImageRefId, imageFileName, nullptr);
}

juce::Image MediaEntry::getDefaultCoverImage()
{
    return juce::ImageCache::getFromMemory (BinaryData::DefaultCover_png, (int) BinaryData::DefaultCover_pngSize);
}

juce::Image MediaEntry::getCoverImage() const
{
    if (! valueTree.isValid() || valueTree.getType() != type)
        return {};
    if (juce::Uuid (valueTree.getProperty (uuidId).toString()).isNull())
        return {};

    const auto coverArt = valueTree.getChildWithName (visualsId).getChildWithName (coverArtId);
    const auto ref = coverArt.getProperty (coverImageRefId).toString();
    if (! coverArt.isValid() || ref.isEmpty())
        return getDefaultCoverImage();

    auto found = findImage (Pathfinder::commonDocuments, ref);
    if (found == juce::File())
        found = findImage (Pathfinder::userDocuments, ref);
    if (found.existsAsFile())
        return loadImageFile (found);
    return getDefaultCoverImage();
}

juce::Image MediaEntry::loadImageFile (const juce::File& file)
{
    const auto hashCode = file.hashCode64();
    if (auto cached = juce::ImageCache::getFromHashCode (hashCode); cached.isValid())
        return cached;

    // Read whole before anything decodes it: the decoders allocate the image
    // their header declares before they read a pixel.
    juce::MemoryBlock bytes;
    if (! RegularFileInputStream::readWhole (file, bytes, maxPictureFileBytes))
    {
        if (file.getSize() <= maxPictureFileBytes)
            return {};
        logRefusedPicture (file, "larger than " + juce::String (maxPictureFileBytes) + " bytes");
        return getDefaultCoverImage();
    }
    const auto header = PictureHeader::read (bytes.getData(), bytes.getSize());
    auto* const decoder = PictureHeader::decoderFor (header.format);
    if (header.format == PictureHeader::Format::gif)
    {
        logRefusedPicture (file, "a GIF, which the app does not decode");
        return getDefaultCoverImage();
    }
    if (decoder == nullptr)
        return {};
    if (header.width > maxPictureSide || header.height > maxPictureSide)
    {
        logRefusedPicture (file, "declares " + juce::String (header.width) + " x " + juce::String (header.height) +
                                     " pixels, more than " + juce::String (maxPictureSide) + " a side");
        return getDefaultCoverImage();
    }
    juce::MemoryInputStream in (bytes, false);
    auto image = decoder->decodeImage (in);
    juce::ImageCache::addImageToCache (image, hashCode);
    return image;
}

juce::ValueTree MediaEntry::readDeferred (XmlTreeReader& reader, juce::MemoryBlock&& bytes)
{
    juce::ValueTree root;
    bool leftOut = false;
    if (reader.readPlainRoot (bytes.getData(), bytes.getSize(), root))
    {
        leftOut = reader.leftRootAttributesOut();
    }
    else
    {
        // Not the plain form: XmlTreeReader::read would hand these bytes on
        // to the framework's reader, which may still take them. Past the
        // reader's bound of names made, the record keeps the root's
        // always-built attributes alone, as a plain root's is kept then: the
        // names only the whole tree held leave the framework's pool (once it
        // is gone) until the record is completed.
        {
            const auto whole = reader.readNotPlain (bytes.getData(), bytes.getSize());
            if (! whole.isValid() || reader.keepsWhole (whole))
                return whole;
            root = juce::ValueTree (whole.getType());
            for (int i = 0; i < whole.getNumProperties(); ++i)
            {
                const auto name = whole.getPropertyName (i);
                if (reader.isAlwaysBuilt (name))
                    root.setProperty (name, whole[name], nullptr);
                else
                    leftOut = true;
            }
        }
        juce::StringPool::getGlobalPool().garbageCollect();
    }
    root.setProperty (deferredContentId, new DeferredContent (std::move (bytes), leftOut), nullptr);
    return root;
}

std::vector<juce::Identifier> MediaEntry::listedNames()
{
    return { uuidId, urlId, nameId, descriptionId, artistId, tagListId, readOnlyId, factoryId };
}

juce::ValueTree MediaEntry::deferChildren (const juce::ValueTree& tree)
{
    juce::ValueTree root (typeOf (tree));
    root.copyPropertiesFrom (tree, nullptr);
    root.setProperty (deferredContentId, new DeferredContent (tree), nullptr);
    return root;
}

bool MediaEntry::isDeferred (const juce::ValueTree& tree)
{
    return dynamic_cast<DeferredContent*> (tree.getProperty (deferredContentId).getObject()) != nullptr;
}

void MediaEntry::completeDeferred (juce::ValueTree tree)
{
    const juce::ReferenceCountedObjectPtr<DeferredContent> content (
        dynamic_cast<DeferredContent*> (tree.getProperty (deferredContentId).getObject()));
    if (content == nullptr)
        return;
    // A record of a library list: it and the one reader below belong to the
    // message thread.
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    tree.removeProperty (deferredContentId, nullptr);
    if (content->children.isValid())
    {
        for (const auto& child : content->children)
            tree.appendChild (child.createCopy(), nullptr);
        return;
    }
    // The whole file, read as a scan that builds everything reads it; its
    // root is the record's (whose properties may have changed since). One
    // reader serves every completion: they all happen on the message
    // thread, and a reader that has seen the names before reads a preset
    // several times faster than a new one.
    static XmlTreeReader reader;
    auto whole = reader.read (content->bytes);
    // The attributes the record was listed without follow its own.
    if (content->attributesLeftOut)
        for (int i = 0; i < whole.getNumProperties(); ++i)
            if (const auto name = whole.getPropertyName (i); ! tree.hasProperty (name))
                tree.setProperty (name, whole[name], nullptr);
    while (whole.getNumChildren() > 0)
    {
        auto child = whole.getChild (0);
        whole.removeChild (0, nullptr);
        tree.appendChild (child, nullptr);
    }
}

juce::String MediaEntry::toFileText (const juce::ValueTree& tree)
{
    if (isDeferred (tree))
    {
        const auto copy = tree.createCopy();
        completeDeferred (copy);
        return toFileText (copy);
    }
    auto xml = tree.createXml();
    if (xml == nullptr)
        return {};
    xml->removeAttribute (urlId);
    // The framework's default format: declaration, an empty line, attribute
    // lines wrapped at 60 characters, CRLF line breaks.
    return xml->toString (juce::XmlElement::TextFormat());
}

juce::Result MediaEntry::saveToDisk (const juce::File& file)
{
    const auto failure = juce::Result::fail ("MediaEntry: failed to save \"" + file.getFullPathName() + "\" to disk.");
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return failure;
    if (! file.exists())
    {
        const auto created = file.create();
        if (created.failed())
            return created;
    }

    completeDeferred (valueTree);
    setTagList (getTagList());

    // Written beside the file under a record: one a crash leaves there (a
    // second file of the same UUID for the next scan) goes at the next start.
    const auto text = toFileText (valueTree);
    const auto write = [&text] (const juce::File& beside)
    {
        juce::FileOutputStream out (beside);
        if (! out.openedOk() || ! out.writeText (text, false, false, "\r\n"))
            return false;
        out.flush();
        return out.getStatus().wasOk();
    };
    if (text.isEmpty() || ! FileReplacement::replaceWith (file, write))
        return failure;
    return juce::Result::ok();
}

std::unique_ptr<juce::XmlElement> MediaEntry::parseXml (const juce::MemoryBlock& bytes)
{
    return SafeXmlReader::parse (bytes);
}

juce::Result MediaEntry::adoptLoadedTree (const juce::ValueTree& parsed, const juce::File& file)
{
    return adoptLoadedTree (parsed, file, juce::URL (file));
}

juce::Result MediaEntry::adoptLoadedTree (const juce::ValueTree& parsed, const juce::File& file,
                                          const juce::URL& fileUrl)
{
    valueTree = parsed;
    if (valueTree.isValid() && valueTree.getType() == type)
    {
        setURL (fileUrl);
        return juce::Result::ok();
    }
    return juce::Result::fail ("MediaEntry: failed to load from \"" + file.getFullPathName() + "\".");
}

juce::Result MediaEntry::loadFromDisk (const juce::File& file)
{
    juce::MemoryBlock bytes;
    RegularFileInputStream::readWhole (file, bytes, maxFileBytes);
    XmlTreeReader reader;
    return adoptLoadedTree (reader.read (bytes), file);
}

juce::ValueTree MediaEntry::findChildWithUuid (const juce::ValueTree& list, const juce::Uuid& uuid)
{
    const auto text = uuid.toString();
    for (const auto& child : list)
        if (child.getProperty (uuidId).toString() == text)
            return child;
    return {};
}

void MediaEntry::forEachChild (const juce::ValueTree& list, const std::function<bool (juce::ValueTree)>& predicate)
{
    if (! predicate)
        return;
    const int count = list.getNumChildren();
    for (int i = 0; i < count; ++i)
        if (! predicate (list.getChild (i)))
            return;
}

namespace
{
/** What the framework's character classes say of each ASCII character, asked
    once (they go through the C library's locale): whitespace as the natural
    comparison tests it on the current character, digits as it tests them in
    a run of digits. */
struct AsciiClasses
{
    bool space[128];
    bool digit[128];
    /** Neither the end, nor whitespace, nor a digit of either test, nor
        outside ASCII: a step over two equal plain characters only moves on. */
    bool plain[256];

    AsciiClasses() noexcept
    {
        for (int c = 0; c < 256; ++c)
            plain[c] = false;
        for (int c = 0; c < 128; ++c)
        {
            space[c] = juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) c);
            digit[c] = juce::CharacterFunctions::isDigit ((juce::juce_wchar) c);
            plain[c] = c != 0 && ! space[c] && ! digit[c] && (c < '0' || c > '9');
        }
    }
};

const AsciiClasses& asciiClasses() noexcept
{
    static const AsciiClasses classes;
    return classes;
}

/** Result of a step that met a byte outside ASCII: the whole comparison is
    then made by the framework. */
constexpr int notAscii = std::numeric_limits<int>::min();

using Bytes = const unsigned char*;

/** The framework's comparison of two runs of digits: without a leading zero
    (fromLeft false), the longer run is the larger number, else the first
    difference; with one (fromLeft true), digit by digit, as fractions. */
int compareDigits (Bytes s1, Bytes s2, bool fromLeft, const AsciiClasses& classes) noexcept
{
    for (int bias = 0;;)
    {
        const auto c1 = *s1++;
        const auto c2 = *s2++;
        if (c1 >= 0x80 || c2 >= 0x80)
            return notAscii;
        const bool isDigit1 = classes.digit[c1];
        const bool isDigit2 = classes.digit[c2];
        if (! (isDigit1 || isDigit2))
            return bias;
        if (! isDigit1)
            return -1;
        if (! isDigit2)
            return 1;
        if (c1 != c2 && (fromLeft || bias == 0))
        {
            bias = c1 < c2 ? -1 : 1;
            if (fromLeft)
                return bias;
        }
    }
}

/** The framework's natural comparison (ignoring case) step by step, on bytes
    while they are ASCII; notAscii as soon as either side is not. */
int compareAsciiNames (Bytes s1, Bytes s2) noexcept
{
    const auto& classes = asciiClasses();
    // Names of a list mostly share a start of letters: those steps decide
    // nothing, so they are taken at once.
    const auto* const start = s1;
    for (; *s1 == *s2 && classes.plain[*s1]; ++s1, ++s2)
    {
    }
    for (bool firstLoop = s1 == start;; firstLoop = false)
    {
        if (*s1 >= 0x80 || *s2 >= 0x80)
            return notAscii;
        const bool hasSpace1 = classes.space[*s1];
        const bool hasSpace2 = classes.space[*s2];
        if (! firstLoop && hasSpace1 != hasSpace2)
        {
            if (*s1 == 0)
                return -1;
            if (*s2 == 0)
                return 1;
            return hasSpace2 ? 1 : -1;
        }
        for (; hasSpace1 && *s1 < 0x80 && classes.space[*s1]; ++s1)
        {
        }
        for (; hasSpace2 && *s2 < 0x80 && classes.space[*s2]; ++s2)
        {
        }
        if (*s1 >= 0x80 || *s2 >= 0x80)
            return notAscii;

        if (*s1 >= '0' && *s1 <= '9' && *s2 >= '0' && *s2 <= '9')
        {
            const auto result = compareDigits (s1, s2, *s1 == '0' || *s2 == '0', classes);
            if (result != 0)
                return result;
        }

        auto c1 = (juce::juce_wchar) *s1++;
        auto c2 = (juce::juce_wchar) *s2++;
        if (c1 != c2)
        {
            c1 = juce::CharacterFunctions::toUpperCase (c1);
            c2 = juce::CharacterFunctions::toUpperCase (c2);
        }
        if (c1 == c2)
        {
            if (c1 == 0)
                return 0;
            continue;
        }
        const bool isAlphaNum1 = juce::CharacterFunctions::isLetterOrDigit (c1);
        const bool isAlphaNum2 = juce::CharacterFunctions::isLetterOrDigit (c2);
        if (isAlphaNum2 && ! isAlphaNum1)
            return -1;
        if (isAlphaNum1 && ! isAlphaNum2)
            return 1;
        return c1 < c2 ? -1 : 1;
    }
}
} // namespace

int MediaEntry::compareNames (const juce::String& a, const juce::String& b) noexcept
{
    const auto result =
        compareAsciiNames ((Bytes) a.getCharPointer().getAddress(), (Bytes) b.getCharPointer().getAddress());
    return result != notAscii ? result : a.compareNatural (b);
}

int MediaEntry::Comparator::compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
{
    return compareNames (a.getProperty (nameId).toString(), b.getProperty (nameId).toString());
}

int MediaEntry::getSortedIndex (const juce::ValueTree& list, const juce::String& name, int low, int high)
{
    if (high < 0)
        high = list.getNumChildren();
    while (low < high)
    {
        const int middle = low + (high - low) / 2;
        if (compareNames (list.getChild (middle).getProperty (nameId).toString(), name) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int MediaEntry::getIndexInList (const juce::ValueTree& list, const juce::ValueTree& child)
{
    // In a list in order, the child is among the names equal to its own just
    // before where its name would go.
    const auto name = child.getProperty (nameId).toString();
    for (int i = getSortedIndex (list, name); --i >= 0;)
    {
        const auto candidate = list.getChild (i);
        if (candidate == child)
            return i;
        if (compareNames (candidate.getProperty (nameId).toString(), name) != 0)
            break;
    }
    return list.indexOf (child);
}

bool MediaEntry::isInOrder (const juce::ValueTree& list)
{
    const int count = list.getNumChildren();
    auto previous = count > 0 ? list.getChild (0).getProperty (nameId).toString() : juce::String();
    for (int i = 1; i < count; ++i)
    {
        auto name = list.getChild (i).getProperty (nameId).toString();
        if (compareNames (name, previous) < 0)
            return false;
        previous = std::move (name);
    }
    return true;
}

void MediaEntry::sortList (juce::ValueTree& list)
{
    const int count = list.getNumChildren();
    std::vector<juce::String> names;
    names.reserve ((size_t) count);
    for (const auto& child : list)
        names.push_back (child.getProperty (nameId).toString());
    const auto before = [&names] (int a, int b) { return compareNames (names[(size_t) a], names[(size_t) b]) < 0; };

    bool inOrder = true;
    for (int i = 1; i < count && inOrder; ++i)
        inOrder = ! before (i, i - 1);
    if (inOrder)
        return;

    // order[k]: the present index of the child that belongs at k.
    std::vector<int> order ((size_t) count);
    std::iota (order.begin(), order.end(), 0);
    std::stable_sort (order.begin(), order.end(), before);

    // The children on a longest run of increasing present indices along the
    // order keep their places; each other child moves once, to just behind
    // the child that precedes it in the order. Moving one at a time (rather
    // than removing and adding back) tells listeners of reorders only.
    std::vector<int> tails, previous ((size_t) count, -1);
    for (int k = 0; k < count; ++k)
    {
        const auto at = std::lower_bound (tails.begin(), tails.end(), order[(size_t) k],
                                          [&order] (int t, int value) { return order[(size_t) t] < value; });
        previous[(size_t) k] = at == tails.begin() ? -1 : *(at - 1);
        if (at == tails.end())
            tails.push_back (k);
        else
            *at = k;
    }
    std::vector<bool> stays ((size_t) count, false);
    for (int k = tails.back(); k >= 0; k = previous[(size_t) k])
        stays[(size_t) order[(size_t) k]] = true;

    std::vector<juce::ValueTree> children;
    children.reserve ((size_t) count);
    for (const auto& child : list)
        children.push_back (child);

    for (int k = 0; k < count; ++k)
    {
        const auto present = order[(size_t) k];
        if (stays[(size_t) present])
            continue;
        const int from = list.indexOf (children[(size_t) present]);
        int to = 0;
        if (k > 0)
        {
            const int after = list.indexOf (children[(size_t) order[(size_t) k - 1]]);
            to = from > after ? after + 1 : after;
        }
        if (from != to)
            list.moveChild (from, to, nullptr);
    }
}
