/*
 * Exercises a library record through real files: saving and loading its XML, tags, URL schemes,
 * cover pictures, and the name order that keeps lists sorted. Tests that touch the disk create a
 * TemporaryHome before they resolve a path, and those about covers put pictures below the Images
 * folders that Pathfinder gives. The sorting tests build lists whose children carry their first
 * position, so that a reordered list shows where each child came from. Saving is checked by the
 * bytes it leaves and by the order of the file system's events. Picture limits are checked at the
 * bound and just past it.
 */
#include "content/library/MediaEntry.h"
#include "content/library/PresetEntry.h"
#include "foundation/FileReplacement.h"
#include "foundation/Pathfinder.h"
#include "support/CraftedPictures.h"
#include "support/LogLineRecorder.h"
#include "support/OtherEntryKinds.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace
{
// Gives the file's content with its line ends as they are, since the saved form is compared down
// to each "\r\n". A file that can't be read gives an empty text, so the comparison fails with a
// readable message.
juce::String fileText (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.toString();
}

// Pins the exact text of a saved record: the order of attributes, where they wrap, the line ends
// and the empty cover element. Any change to the writer shows up here, even one that a parser
// would not notice.
TEST (MediaEntry, NewRecordSavesItsDefaultsWithoutUrl)
{
    TemporaryHome home;
    MediaEntry entry (juce::Identifier ("PresetEntry"));
    // Gives the record a url first, so that its absence from the saved text is the save's doing
    // and not just an unset property.
    entry.setFile (home.getFolder().getChildFile ("somewhere.nuvrapreset"));
    // Neither "a" nor "b" exists yet, so the save has to create the parent folders itself.
    const auto file = home.getFolder().getChildFile ("a/b/Entry.xml");

    ASSERT_TRUE (entry.saveToDisk (file).wasOk());
    EXPECT_EQ (fileText (file), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                "<PresetEntry uuid=\"00000000000000000000000000000000\" name=\"\" description=\"\"\r\n"
                                "             artist=\"\" tagList=\"\" readOnly=\"0\" factory=\"0\">\r\n"
                                "  <Visuals>\r\n"
                                "    <CoverArt coverImageRef=\"\"/>\r\n"
                                "  </Visuals>\r\n"
                                "</PresetEntry>\r\n");
    // The live record keeps its url.
    EXPECT_TRUE (entry.valueTree.getProperty (MediaEntry::urlId).toString().startsWith ("file://"));
}

// Follows tags through the one string that stores them, joined by spaces, and back into a list.
// The search compares from a tag's first character, which is normally its "#", and ignores case.
TEST (MediaEntry, TagsAreNormalisedAndSearchedFromTheirStart)
{
    MediaEntry entry (juce::Identifier ("SongEntry"));
    // "  rock" is trimmed and given its "#", which makes the second entry a duplicate. The two
    // blank entries are dropped. "Rock" stays beside "#rock" because duplicates are compared with
    // their case.
    entry.setTagList ({ "  rock", "#rock", "", " ", "Rock" });
    EXPECT_EQ (entry.valueTree.getProperty (MediaEntry::tagListId).toString(), "#rock #Rock");

    // A space inside a tag does not survive: "chill out" is stored as "#chill out", and reading
    // the list back splits it at the space into "#chill" and a bare "out".
    entry.setTagList ({ "fun", "chill out" });
    EXPECT_EQ (entry.getTagList(), juce::StringArray ({ "#fun", "#chill", "out" }));
    // An empty search matches nothing, although every text starts with the empty one. Below, "fun"
    // fails for want of its "#", and "#funny" because it is longer than the tag "#fun".
    EXPECT_FALSE (entry.hasTagPartialMatch (""));
    EXPECT_TRUE (entry.hasTagPartialMatch ("#FU"));
    EXPECT_FALSE (entry.hasTagPartialMatch ("fun"));
    EXPECT_FALSE (entry.hasTagPartialMatch ("#funny"));
}

// A folder that already holds the target's name must make the save fail with the full path in its
// message, and must keep its contents.
TEST (MediaEntry, SaveFailsOnAFolderAndLeavesItAlone)
{
    TemporaryHome home;
    const auto folder = home.getFolder().getChildFile ("Taken.nuvrapreset");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // With a file inside, a save that cleared the way by deleting the folder would be noticed.
    folder.getChildFile ("inside").replaceWithText ("x");

    MediaEntry entry (juce::Identifier ("PresetEntry"));
    const auto result = entry.saveToDisk (folder);
    EXPECT_EQ (result.getErrorMessage(), "MediaEntry: failed to save \"" + folder.getFullPathName() + "\" to disk.");
    EXPECT_TRUE (folder.getChildFile ("inside").existsAsFile());
    EXPECT_TRUE (entry.saveToDisk (juce::File()).failed());
}

// A record carries attributes and children it has no use for through a load and a save, so that
// data it does not know is not lost. The same file also serves for the two ways a load fails:
// another type, and text that is no XML.
TEST (MediaEntry, LoadKeepsEveryAttributeAndChildAndFailsOnAnotherType)
{
    TemporaryHome home;
    const auto song = home.getFolder().getChildFile ("Song_0123456789abcdef0123456789abcdef.nuvrasong");
    song.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SongEntry tempo=\"99\" odd=\"kept\">"
                          "<Visuals><CoverArt coverImageRef=\"c.png\" artist=\"A\"/></Visuals><Unknown/></SongEntry>");

    PresetEntry preset { juce::ValueTree() };
    const auto failed = preset.loadFromDisk (song);
    EXPECT_EQ (failed.getErrorMessage(), "MediaEntry: failed to load from \"" + song.getFullPathName() + "\".");
    // The failed load has already put the parsed tree into the record. A caller can't count on a
    // failed load leaving the earlier content in place.
    EXPECT_TRUE (preset.valueTree.hasType ("SongEntry"));

    MediaEntry entry (juce::Identifier ("SongEntry"));
    ASSERT_TRUE (entry.loadFromDisk (song).wasOk());
    // Loading also notes where the record came from. That url lives in memory only, which the last
    // check on the copy's text confirms.
    EXPECT_EQ (entry.getLocalFile(), song);
    // Saves under a second name, so the text examined below is what the save wrote and not the
    // source file.
    const auto copy = home.getFolder().getChildFile ("copy.nuvrasong");
    ASSERT_TRUE (entry.saveToDisk (copy).wasOk());
    const auto text = fileText (copy);
    EXPECT_TRUE (text.contains ("odd=\"kept\"")) << text;
    EXPECT_TRUE (text.contains ("artist=\"A\"")) << text;
    EXPECT_TRUE (text.contains ("<Unknown/>")) << text;
    EXPECT_FALSE (text.contains ("url=")) << text;

    song.replaceWithText ("not a song at all");
    EXPECT_TRUE (entry.loadFromDisk (song).failed());
    // After a failed parse the tree is invalid: the song loaded before is gone, and reading the
    // record further would find no properties.
    EXPECT_FALSE (entry.valueTree.isValid());
}

// The scheme alone decides where a record lives. "LUMO" in capitals is neither device, cloud nor
// local, so a url written that way belongs to no group.
TEST (MediaEntry, SchemesAreComparedCaseSensitively)
{
    MediaEntry entry (juce::Identifier ("PresetEntry"));
    const struct
    {
        const char* url;
        bool device, cloud, local;
    } cases[] = {
        { "lumo://ABC/Presets/Bass/x.nuvrapreset", true, false, false },
        { "LUMO://ABC/Presets/Bass/x.nuvrapreset", false, false, false },
        { "cloud://store/x", false, true, false },
        { "file:///tmp/x.nuvrapreset", false, false, true },
    };
    for (const auto& c : cases)
    {
        entry.setURL (juce::URL (c.url));
        EXPECT_EQ (entry.isFromDevice(), c.device) << c.url;
        EXPECT_EQ (entry.isCloudFile(), c.cloud) << c.url;
        // A url that is no local file gives an empty juce::File, which is how callers tell the two
        // apart.
        EXPECT_EQ (entry.getLocalFile() != juce::File(), c.local) << c.url;
    }
}

// Goes through the lookup's outcomes in turn: no picture at all without a UUID, the built-in cover
// for an empty reference, a file found by its name, and the built-in cover again when no file has
// that name.
TEST (MediaEntry, CoverImageComesFromTheImagesFoldersOrTheBuiltInCover)
{
    TemporaryHome home;
    MediaEntry entry (juce::Identifier ("PresetEntry"));
    EXPECT_TRUE (entry.getCoverImage().isNull()); // null UUID

    entry.setValue (juce::Uuid().toString(), MediaEntry::uuidId, true);
    const auto builtIn = MediaEntry::getDefaultCoverImage();
    ASSERT_TRUE (builtIn.isValid());
    // Two juce::Image objects are equal when they share the same pixel data, so this holds only if
    // each call hands out the one built-in picture and not a fresh decode of it.
    EXPECT_EQ (entry.getCoverImage(), builtIn); // empty reference

    juce::Image picture (juce::Image::RGB, 3, 2, true);
    // The picture lies in a subfolder of Images while the reference gives only its file name, so
    // the lookup has to descend into subfolders.
    const auto userImages = Pathfinder (Pathfinder::userDocuments, "Common").getFolder().getChildFile ("Images/x");
    ASSERT_TRUE (userImages.createDirectory().wasOk());
    juce::FileOutputStream out (userImages.getChildFile ("Cover_1.png"));
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    // The stream is still open and buffers what it is given. Without the flush the lookup could
    // read a file cut short.
    out.flush();

    entry.setCoverImage ("Cover_1.png");
    EXPECT_EQ (entry.getCoverImage().getWidth(), 3);
    // Only the first letter's case differs from the file's name, and that is enough for the lookup
    // to miss it.
    entry.setCoverImage ("cover_1.png");
    EXPECT_EQ (entry.getCoverImage(), builtIn);
}

// Digits compare as numbers, so "Kit 9" comes before "kit 10", where plain text order would put
// "1" before "9". Names that differ only in case compare as equal, so a sort needs its own rule
// for their order.
TEST (MediaEntry, ComparatorSortsNamesNaturallyIgnoringCase)
{
    MediaEntry::Comparator comparator;
    const auto named = [] (const char* name)
    { return juce::ValueTree ("E").setProperty (MediaEntry::nameId, name, nullptr); };
    EXPECT_LT (comparator.compareElements (named ("Kit 9"), named ("kit 10")), 0);
    EXPECT_LT (comparator.compareElements (named ("kit 10"), named ("Kit 100")), 0);
    EXPECT_EQ (comparator.compareElements (named ("Pad"), named ("pad")), 0);
}

// Holds compareNames to String::compareNatural as the reference, over each ordered pair of the
// names, a name with itself included. The returned numbers must be the same, not just their signs.
TEST (MediaEntry, NameOrderIsTheFrameworksNaturalOrderResultForResult)
{
    // Names where the natural comparison takes its special turns: runs of
    // digits with and without leading zeros, case, whitespace at the start,
    // inside and at the end, punctuation against letters, ends of names, and
    // characters outside ASCII (which leave the byte path).
    std::vector<juce::String> names {
        "",
        " ",
        "  ",
        "\t",
        "a",
        "A",
        "b",
        "B",
        "z",
        "_",
        "-",
        "~",
        "!",
        "0",
        "00",
        "01",
        "1",
        "007",
        "7",
        "10",
        "010",
        "0010",
        "9",
        "99",
        "100",
        "1.5",
        "1.05",
        "Preset",
        "preset",
        "Preset2",
        "Preset10",
        "Preset 2",
        "Preset  2",
        "Preset02",
        "Preset002",
        "preset 10",
        " Preset",
        "Preset ",
        "Preset_2",
        "Preset-2",
        "Preset.2",
        "Kit 9",
        "kit 10",
        "Kit 100",
        "Kit9a",
        "Kit9A",
        "Kit9 a",
        "Kit09b",
        "a1b2",
        "a1b02",
        "a01b2",
        "a 1",
        "a\t1",
        "x\ny",
        "x\ry",
        "x y",
        "xy",
        "x~y",
        "x[y",
        "x`y",
        "x{y",
        "\x7f",
        "a\x7f",
        juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9"),
        juce::CharPointer_UTF8 ("\xc3\x89t\xc3\xa9"),
        juce::CharPointer_UTF8 ("ete\xc3\xa9"),
        juce::CharPointer_UTF8 ("\xc2\xa0"
                                "a"),
        juce::CharPointer_UTF8 ("a\xe2\x80\x83"
                                "1"),
        juce::CharPointer_UTF8 ("a\xe2\x80\x83"
                                "b"),
        juce::CharPointer_UTF8 ("1\xef\xbc\x92"),
        juce::CharPointer_UTF8 ("\xc4\xb0stanbul"),
        "istanbul",
        juce::CharPointer_UTF8 ("\xe5\xa3\xb0 7"),
        juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9 Keys"),
    };
    // And many made of those pieces, so that they meet in every combination.
    const char* const pieces[] = { "a", "B", "0", "1", "9", "00", "12", " ", "  ", "\t", "_", ".", "-", "z" };
    // The fixed seed makes the same names in each run, so a reported difference can be found
    // again.
    juce::Random random (34);
    for (int i = 0; i < 600; ++i)
    {
        juce::String name;
        // nextInt (6) gives 0 to 5, so a name has at most five pieces and some are empty. About
        // one in twenty then gets a character outside ASCII at its end.
        for (int n = random.nextInt (6); n-- > 0;)
            name << pieces[random.nextInt ((int) std::size (pieces))];
        if (random.nextInt (20) == 0)
            name << juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"));
        names.push_back (name);
    }

    // More than 600 names make over 360,000 pairs. The counter rises only on a difference, and
    // just the first ten are printed, so a broken comparison does not flood the output; the total
    // is still checked at the end.
    int differences = 0;
    for (const auto& a : names)
        for (const auto& b : names)
            if (MediaEntry::compareNames (a, b) != a.compareNatural (b) && ++differences <= 10)
                ADD_FAILURE() << "\"" << a << "\" against \"" << b << "\": " << MediaEntry::compareNames (a, b)
                              << " instead of " << a.compareNatural (b);
    EXPECT_EQ (differences, 0);
}
} // namespace

namespace
{
// Counts the moves a sort makes, since a ValueTree tells its listeners of each child moved. Every
// move costs the listeners of a real list some work, which is why the number matters.
struct OrderChanges : juce::ValueTree::Listener
{
    int moves = 0;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { ++moves; }
};

// Each child keeps its first index in "slot", so that children with equal names can still be told
// apart after a sort.
juce::ValueTree listOf (const juce::StringArray& names)
{
    juce::ValueTree list ("PresetList");
    for (int i = 0; i < names.size(); ++i)
        list.appendChild (juce::ValueTree ("PresetEntry")
                              .setProperty (MediaEntry::nameId, names[i], nullptr)
                              .setProperty ("slot", i, nullptr),
                          nullptr);
    return list;
}

// Writes a list as name#slot pairs: "b,a" reads "b#0,a#1" when built and "a#1,b#0" once sorted.
juce::String describe (const juce::ValueTree& list)
{
    juce::StringArray out;
    for (const auto& child : list)
        out.add (child.getProperty (MediaEntry::nameId).toString() + "#" + child.getProperty ("slot").toString());
    return out.joinIntoString (",");
}

// The fewest moves are the number of children less the longest run of them, gaps allowed, that
// already stands in order. For "d,c,b,a" that run is one long, so three of four move. For "kit
// 10,Kit 9,pad,Pad,Kit 100" the first, third and fourth can stay, which leaves two.
TEST (MediaEntry, SortListOrdersNaturallyWithTheFewestMoves)
{
    const struct
    {
        const char* names;
        const char* sorted;
        int moves;
    } cases[] = {
        { "", "", 0 },
        { "a,b,c,d", "a#0,b#1,c#2,d#3", 0 },
        { "b,c,d,a", "a#3,b#0,c#1,d#2", 1 }, // the last belongs first
        { "d,a,b,c", "a#1,b#2,c#3,d#0", 1 }, // the first belongs last
        { "a,c,b,d", "a#0,b#2,c#1,d#3", 1 },
        { "d,c,b,a", "a#3,b#2,c#1,d#0", 3 },
        { "kit 10,Kit 9,pad,Pad,Kit 100", "Kit 9#1,kit 10#0,Kit 100#4,pad#2,Pad#3", 2 },
        { "x,y,a,x", "a#2,x#0,x#3,y#1", 2 }, // equal names keep their order
    };
    for (const auto& c : cases)
    {
        // An empty text gives no tokens, so the first case sorts a list without children.
        auto list = listOf (juce::StringArray::fromTokens (c.names, ",", ""));
        OrderChanges changes;
        list.addListener (&changes);
        MediaEntry::sortList (list);
        EXPECT_EQ (describe (list), c.sorted) << c.names;
        EXPECT_EQ (changes.moves, c.moves) << c.names;
    }

    // A long shuffled list ends in the Comparator's order.
    juce::Random random (7);
    juce::StringArray names;
    // 500 names drawn from 300 numbers must repeat, and "Bass" and "bass" count as equal. That is
    // why neighbours below may compare as zero.
    for (int i = 0; i < 500; ++i)
        names.add ((random.nextBool() ? "Bass " : "bass ") + juce::String (random.nextInt (300)));
    auto list = listOf (names);
    MediaEntry::sortList (list);
    ASSERT_EQ (list.getNumChildren(), 500);
    MediaEntry::Comparator comparator;
    for (int i = 1; i < list.getNumChildren(); ++i)
        EXPECT_LE (comparator.compareElements (list.getChild (i - 1), list.getChild (i)), 0) << i;
}

// The insertion index is the one behind the last name that is not greater. "B" and "b" are equal
// at 2 and 3, so a new "b" goes to 4, and "z" goes to 5, the end of the list.
TEST (MediaEntry, SortedIndexGoesBehindEqualNamesAndFindsChildren)
{
    const auto list = listOf ({ "a 1", "a 2", "B", "b", "c 10" });
    const struct
    {
        const char* name;
        int index;
    } cases[] = { { "", 0 }, { "a 0", 0 }, { "a 1", 1 }, { "a 10", 2 }, { "b", 4 }, { "c 9", 4 }, { "z", 5 } };
    for (const auto& c : cases)
        EXPECT_EQ (MediaEntry::getSortedIndex (list, c.name), c.index) << c.name;

    // Every child is found where it is, in order or not; a stranger is not.
    for (const auto& names :
         { juce::StringArray { "a 1", "a 2", "B", "b", "c 10" }, juce::StringArray { "c 10", "b", "a 1", "B", "a 2" } })
    {
        // The second list is out of order, where a search by halves alone can miss a child. In the
        // first, "B" and "b" compare as equal, so the name alone can't tell which of them is
        // meant.
        const auto someList = listOf (names);
        for (int i = 0; i < someList.getNumChildren(); ++i)
            EXPECT_EQ (MediaEntry::getIndexInList (someList, someList.getChild (i)), i) << names[i];
        // This child has the name of one in the list but is another object. The lookup goes by
        // identity, so it must give -1.
        EXPECT_EQ (MediaEntry::getIndexInList (someList, listOf ({ "b" }).getChild (0)), -1);
    }
}
} // namespace

TEST (MediaEntry, ASaveWritesItsCopyBesideTheFileOnlyWhileARecordNamesIt)
{
    // What a crash leaves between the copy and its rename is found at the
    // next start only through its record: the record is there before the
    // copy and stays until the copy has taken the file's name.
    TemporaryHome home;
    const auto folder = home.getFolder().getChildFile ("Presets");
    const auto file = folder.getChildFile ("Deep_1.nuvrapreset");
    // The first save puts a file in place, so the watched one below has to replace it.
    ASSERT_TRUE (PresetEntry (LumoMode::Bass).saveToDisk (file).wasOk());
    // inotify can only watch a folder that exists, so the records folder is made before any record
    // is.
    ASSERT_TRUE (FileReplacement::recordsFolder().createDirectory());

    // One inotify instance serves both folders, which keeps their events in a single queue in the
    // order they happened. Non-blocking, so that reading an emptied queue returns an error and
    // ends the loop instead of waiting.
    const int events = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (events, 0);
    // IN_MOVED_FROM reports the name a file gives up, which here is the copy's when it is renamed
    // to the preset's.
    const int library = inotify_add_watch (events, folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_MOVED_FROM);
    const int records = inotify_add_watch (events, FileReplacement::recordsFolder().getFullPathName().toRawUTF8(),
                                           IN_CREATE | IN_DELETE);
    ASSERT_GE (library, 0);
    ASSERT_GE (records, 0);
    PresetEntry changed (LumoMode::Bass);
    changed.setValue ("changed", MediaEntry::descriptionId, true);
    ASSERT_TRUE (changed.saveToDisk (file).wasOk());

    juce::StringArray seen;
    // The events are read in place through a cast pointer, so the buffer needs their alignment.
    alignas (inotify_event) char buffer[65536];
    // One read can return several events of different lengths: each is a fixed header followed by
    // len bytes of name, and the step to the next must add both.
    for (ssize_t n; (n = ::read (events, buffer, sizeof (buffer))) > 0;)
        for (ssize_t at = 0; at < n;
             at += (ssize_t) sizeof (inotify_event) + ((const inotify_event*) (buffer + at))->len)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
            const bool created = (event->mask & IN_CREATE) != 0;
            // The watch descriptor tells the folder, and the mask tells which of the two watched
            // events it was.
            seen.add (event->wd == records ? (created ? "record made" : "record gone")
                                           : (created ? "copy made" : "copy renamed"));
        }
    ::close (events);
    EXPECT_EQ (seen, (juce::StringArray { "record made", "copy made", "copy renamed", "record gone" }));
    EXPECT_TRUE (fileText (file).contains ("description=\"changed\""));
    // The preset is the only file left: the copy took its name and nothing stayed beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

// Images folders as an owner's disk can hold them, the picture missing: the
// lookup ends (a walk that follows links back to the folder never does) and
// takes regular files only.
TEST (MediaEntry, TheCoverLookupWalksEachFolderOnceAndTakesRegularFilesOnly)
{
    struct Shape
    {
        const char* name;
        std::function<bool (const juce::File& images, const juce::File& picture, const juce::File& scratch)> make;
    };
    std::vector<Shape> shapes;
    // Each function keeps a reference to its kind and is called only in the loop further down, so
    // the kinds have to outlive this one.
    for (const auto& kind : OtherEntryKind::all())
        shapes.push_back ({ kind.name, [&kind] (const juce::File&, const juce::File& picture, const juce::File& scratch)
                            { return kind.make (picture, scratch); } });
    // Last: a lookup that never ends fails the test only by its time-out.
    shapes.push_back ({ "LinksBackToTheFolder", [] (const juce::File& images, const juce::File&, const juce::File&)
                        {
                            // Both links lead to their own folder, so a walk that follows them
                            // finds twice as many paths at each level down.
                            return OtherEntryKind::link (images.getChildFile ("a"), ".") &&
                                   OtherEntryKind::link (images.getChildFile ("b"), ".");
                        } });

    for (const auto& shape : shapes)
    {
        // A new home for each shape, so nothing an earlier one left behind can affect the lookup.
        TemporaryHome home;
        MediaEntry entry (juce::Identifier ("PresetEntry"));
        entry.setValue (juce::Uuid().toString(), MediaEntry::uuidId, true);
        entry.setCoverImage ("Cover_1.png");
        // The shape is put in both Images folders, so that neither place offers an ordinary file
        // under that name.
        for (auto base : { Pathfinder::commonDocuments, Pathfinder::userDocuments })
        {
            const auto images = Pathfinder (base, "Common").getFolder().getChildFile ("Images");
            ASSERT_TRUE (images.createDirectory().wasOk());
            ASSERT_TRUE (shape.make (images, images.getChildFile ("Cover_1.png"), home.getFolder())) << shape.name;
        }
        ASSERT_EQ (entry.getCoverImage(), MediaEntry::getDefaultCoverImage()) << shape.name;
    }
}

// Pictures whose decoding would take more memory than any cover needs (or
// than the machine has) are refused from their size and header alone.
TEST (MediaEntry, APictureLargerThanAnyCoverIsRefusedUndecodedShowsTheBuiltInCoverAndIsLoggedOnce)
{
    using namespace CraftedPictures;
    // Appends zeros up to the wanted size. The PNG in front stays readable, so file size can be
    // tested apart from picture size.
    const auto padded = [] (Bytes bytes, juce::int64 size)
    {
        bytes.setSize ((size_t) size, true);
        return bytes;
    };
    const auto encodedPng = [] (int width, int height)
    {
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::RGB, width, height, true), out);
        return out.getMemoryBlock();
    };
    constexpr auto side = MediaEntry::maxPictureSide;
    struct Case
    {
        const char* name;
        Bytes bytes;
        int width; // 0: refused
    };
    // Each bound is met from both sides: a width of side passes and side + 1 is refused, and
    // likewise for the file's size in bytes.
    const Case cases[] = {
        // 4 KB holding the first row: the decoder would write it past a
        // failed allocation of 4 TB.
        { "PngOfAMillionPixelsASide", png (1000000, 1000000, 4000001), 0 },
        // 1.6 GB of pixels, decoded twice over.
        { "PngOfTwentyThousandPixelsASide", png (20000, 20000, 2 * 80001), 0 },
        { "PngOneWiderThanTheBound", png (side + 1, 1, (size_t) (side + 1) * 4 + 1), 0 },
        { "JpegOfTwentyThousandPixelsASide", jpeg (20000, 20000), 0 },
        { "GifOfSixtyThousandPixelsHigh", gif (1, 60000), 0 },
        { "FileOneByteLargerThanTheBound", padded (encodedPng (2, 2), MediaEntry::maxPictureFileBytes + 1), 0 },
        { "PngAsWideAsTheBound", encodedPng (side, 1), side },
        { "FileAsLargeAsTheBound", padded (encodedPng (2, 2), MediaEntry::maxPictureFileBytes), 2 },
        // The framework's GIF decoder writes past its tables on crafted files.
        { "Gif", gif (1, 1), 0 },
    };
    TemporaryHome home;
    LogLineRecorder log;
    const auto images = Pathfinder (Pathfinder::userDocuments, "Common").getFolder().getChildFile ("Images");
    const auto builtIn = MediaEntry::getDefaultCoverImage();
    MediaEntry entry (juce::Identifier ("PresetEntry"));
    entry.setValue (juce::Uuid().toString(), MediaEntry::uuidId, true);
    for (const auto& c : cases)
    {
        // The files all end in ".png", JPEG and GIF data included, so the ending can't be what
        // tells them apart. A name of its own for each case also keeps the log counts separate.
        const auto file = images.getChildFile (juce::String (c.name) + ".png");
        ASSERT_TRUE (write (file, c.bytes)) << c.name;
        entry.setCoverImage (file.getFileName());
        // Looks twice, because a refused picture must give the built-in cover each time but be
        // logged only the first time.
        for (int lookup = 0; lookup < 2; ++lookup)
        {
            const auto image = entry.getCoverImage();
            if (c.width == 0)
                EXPECT_EQ (image, builtIn) << c.name;
            else
                EXPECT_EQ (image.getWidth(), c.width) << c.name;
        }
        EXPECT_EQ (log.count ("(MediaEntry) -> Picture " + file.getFullPathName() + " refused"), c.width == 0 ? 1 : 0)
            << c.name;
    }
}
