/*
 * Tests build a library on an empty in-memory tree, put in entries made by preset() and mostly
 * read a list back as comma-joined names, so one string comparison checks contents and order
 * together. A PresetList made from getPresetList() is a second handle on the library's own list,
 * so callbacks registered through it hear what the library does. Changes take effect before the
 * calls return, so no message loop is run.
 */
#include "content/library/PresetLibrary.h"

#include <gtest/gtest.h>

namespace
{
struct Library
{
    juce::ValueTree runtime { "PavonaType" };
    PresetLibrary library;
    Library() { library.wrapOrCreate (runtime); }

    PresetList list (LumoMode::ModeId part) { return PresetList (library.getPresetList (part)); }

    // Names come in list order. An empty list and an invalid tree both give "".
    juce::String names (LumoMode::ModeId part)
    {
        juce::StringArray n;
        for (const auto& p : library.getPresetList (part))
            n.add (p.getProperty (MediaEntry::nameId).toString());
        return n.joinIntoString (",");
    }
};

// The mode is stored as text, and it may disagree with the list or folder a test then uses.
juce::ValueTree preset (const char* name, const char* uuid, const char* mode = "Bass")
{
    return juce::ValueTree (PresetEntry::PresetEntryId)
        .setProperty (MediaEntry::nameId, name, nullptr)
        .setProperty (MediaEntry::uuidId, uuid, nullptr)
        .setProperty (PresetEntry::modeId, mode, nullptr);
}

const char* const u1 = "0123456789abcdef0123456789abcdef";
const char* const u2 = "fedcba9876543210fedcba9876543210";

TEST (PresetLibrary, HoldsOneListPerPartInOrder)
{
    Library l;
    ASSERT_EQ (l.library.valueTree.getNumChildren(), 4);
    // The mode's value doubles as the child index, so this pins the lists to the order of the
    // enumerators.
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
        EXPECT_EQ (l.library.valueTree.getChild (part).getProperty (PresetList::ModePropertyId).toString(),
                   LumoMode::getName (part));
    EXPECT_FALSE (l.library.getPresetList (LumoMode::Invalid).isValid());
    EXPECT_FALSE (l.library.getPresetList (LumoMode::Mixer).isValid());
}

TEST (PresetLibrary, AddKeepsTheFirstOfAUuidAndTakesThePartFromTheFolder)
{
    Library l;
    PresetEntry first (preset ("First", u1));
    l.library.add (first, LumoMode::Bass);
    l.library.add (first, LumoMode::Bass);
    // Another tree with a listed UUID is dropped whole: its name does not replace "First".
    PresetEntry same (preset ("Other name", u1));
    l.library.add (same, LumoMode::Bass);
    EXPECT_EQ (l.names (LumoMode::Bass), "First");
    EXPECT_EQ (l.library.getPreset (juce::Uuid (u1)), first.valueTree); // the shared tree, not a copy

    // All three entries carry u2 and mode "Bass", yet each known folder gets its own: the folder
    // decides the part, and a UUID counts as a duplicate only within one list.
    for (const auto& [folder, part] :
         { std::pair { "Chord", LumoMode::Chords }, { "Drums", LumoMode::Drums }, { "Misc", LumoMode::Invalid } })
    {
        PresetEntry entry (preset (folder, u2));
        entry.setFile (juce::File ("/tmp/Presets").getChildFile (folder).getChildFile ("x.nuvrapreset"));
        l.library.add (entry);
        if (part != LumoMode::Invalid)
        {
            EXPECT_EQ (l.names (part), folder);
        }
    }
    EXPECT_EQ (l.names (LumoMode::Lead), "");

    PresetEntry fromDevice (preset ("Dev", u2));
    // A device URL does not lend its folder to the entry: "Lead" in the path leaves the Lead list
    // empty.
    fromDevice.setURL (juce::URL ("lumo://S/Presets/Lead/Dev.nuvrapreset"));
    l.library.add (fromDevice);
    EXPECT_EQ (l.names (LumoMode::Lead), "");
}

TEST (PresetLibrary, UuidsAreComparedAsLowerCaseText)
{
    Library l;
    // The UUID text is kept as given, while juce::Uuid prints lower case. Lookup and removal by
    // Uuid therefore miss this entry, and the lower-case twin is listed beside it.
    PresetEntry upper (preset ("Upper", "0123456789ABCDEF0123456789ABCDEF"));
    l.library.add (upper, LumoMode::Bass);
    EXPECT_FALSE (l.library.getPreset (juce::Uuid (u1)).isValid());
    l.library.remove (juce::Uuid (u1));
    PresetEntry lower (preset ("Lower", u1));
    l.library.add (lower, LumoMode::Bass);
    EXPECT_EQ (l.names (LumoMode::Bass), "Upper,Lower");

    // Removing by entry looks in the list its mode names. "Invalid" names none, so the matching
    // UUID stays.
    PresetEntry invalidMode (preset ("Lower", u1, "Invalid"));
    l.library.remove (invalidMode);
    EXPECT_EQ (l.names (LumoMode::Bass), "Upper,Lower");
    l.library.remove (lower);
    EXPECT_EQ (l.names (LumoMode::Bass), "Upper");
}

TEST (PresetLibrary, SortsNaturallyAndReportsMoves)
{
    Library l;
    // Case is ignored and digits compare as numbers, so "pad 9" precedes "Pad 10"; a plain text
    // comparison would swap them.
    for (const auto& [name, uuid] :
         { std::pair { "Pad 10", u1 }, { "pad 9", u2 }, { "Bass", "00000000000000000000000000000003" } })
    {
        PresetEntry entry (preset (name, uuid, "Lead"));
        l.library.add (entry, LumoMode::Lead);
    }
    PresetList watcher (l.library.getPresetList (LumoMode::Lead));
    int moves = 0;
    watcher.onPresetOrderChanged = [&moves] (int, int) { ++moves; };
    watcher.valueTree.addListener (&watcher);
    l.library.sort();
    EXPECT_EQ (l.names (LumoMode::Lead), "Bass,pad 9,Pad 10");
    EXPECT_GT (moves, 0);
    // The watcher is a local, so it must leave the listener list before it is destroyed.
    watcher.valueTree.removeListener (&watcher);
}

TEST (PresetLibrary, ForEachPresetCallsOncePerChildPresentAtTheStart)
{
    Library l;
    for (const auto& uuid : { u1, u2, "00000000000000000000000000000003" })
    {
        PresetEntry entry (preset ("p", uuid));
        l.library.add (entry, LumoMode::Bass);
    }
    auto list = l.list (LumoMode::Bass);
    int calls = 0, invalid = 0;
    // The count of three is fixed at the start. Index 0 removes the first child, index 1 the last
    // of the two left, and index 2 finds only one child, hence one invalid tree.
    list.forEachPreset (
        [&] (juce::ValueTree child)
        {
            ++calls;
            if (! child.isValid())
                ++invalid;
            else
                list.valueTree.removeChild (child, nullptr);
            return true;
        });
    EXPECT_EQ (calls, 3);
    EXPECT_EQ (invalid, 1);

    calls = 0;
    PresetEntry entry (preset ("p", u1));
    l.library.add (entry, LumoMode::Bass);
    l.library.add (PresetEntry (preset ("q", u2)), LumoMode::Bass);
    // Returning false ends the walk: the first call makes calls 1, and 1 < 1 is false.
    list.forEachPreset ([&] (juce::ValueTree) { return ++calls < 1; });
    EXPECT_EQ (calls, 1);
}

TEST (PresetLibrary, ListCallbacksHearOnlyTheirOwnChildren)
{
    Library l;
    PresetList bass (l.library.getPresetList (LumoMode::Bass));
    juce::StringArray heard;
    bass.onPresetAdded = [&heard] (juce::ValueTree t)
    { heard.add ("+" + t.getProperty (MediaEntry::nameId).toString()); };
    bass.onPresetRemoved = [&heard] (juce::ValueTree t)
    { heard.add ("-" + t.getProperty (MediaEntry::nameId).toString()); };
    bass.onModeChanged = [&heard] (juce::String mode) { heard.add ("mode " + mode); };
    bass.valueTree.addListener (&bass);

    PresetEntry entry (preset ("A", u1));
    l.library.add (entry, LumoMode::Bass);
    // JUCE reports changes of deeper nodes to listeners of their ancestors too, so the list has to
    // filter out children that are not its own.
    entry.valueTree.appendChild (juce::ValueTree ("Deeper"), nullptr);
    l.library.remove (juce::Uuid (u1));
    bass.valueTree.setProperty (PresetList::ModePropertyId, "Bass2", nullptr);
    EXPECT_EQ (heard.joinIntoString (" "), "+A -A mode Bass2");
    bass.valueTree.removeListener (&bass);
}
} // namespace
