/*
 * Checks the tuning record, whose key, octave, intervals and eight MIDI notes depend on one
 * another. Storing notes on a tonal record derives the other three, while setting a key or root
 * note recomputes the notes from the octave and intervals. Percussion records keep plain notes and
 * skip this. Other tests cover which callbacks run and how getTransposedTuning fits a preset's
 * tuning to a song's key and scale, with help from the tuning library. Records are bound with wrap
 * or wrapOrCreate first; on an unbound one the setters tried here do nothing.
 */
#include "content/records/TuningEntry.h"

#include "content/records/TuningLibrary.h"
#include "support/DeviceContentTrees.h"

#include <gtest/gtest.h>

namespace
{
using T = TuningEntry;

// A missing property reads as empty text, so this cannot tell absent from empty.
juce::String prop (const juce::ValueTree& node, const juce::Identifier& id)
{
    return node.getProperty (id).toString();
}

// The local record and the returned tree share one node, so the imported lists outlive the record.
juce::ValueTree builtInLibrary()
{
    juce::ValueTree library (TuningLibrary::TuningLibraryId);
    TuningLibrary record;
    record.wrap (library);
    record.import (DeviceContentTrees::builtInTunings());
    return library;
}

// A tonal record registered as a listener of its own node, recording its callbacks.
struct ListenedTuning
{
    // The callbacks capture this, so an instance must stay where it was built and not be copied.
    ListenedTuning()
    {
        record.wrapOrCreate (juce::ValueTree());
        record.onKey = [this] (const juce::String& v) { heard.add ("key=" + v); };
        record.onTuning = [this] (const juce::String& v) { heard.add ("tuning=" + v); };
        record.onIntervals = [this] (const juce::String& v) { heard.add ("intervals=" + v); };
        record.onName = [this] (const juce::String& v) { heard.add ("name=" + v); };
        record.onType = [this] (const juce::String& v) { heard.add ("type=" + v); };
        record.valueTree.addListener (&record);
    }
    // The tree keeps a plain pointer to its listener, so it is removed before the members are
    // destroyed.
    ~ListenedTuning() { record.valueTree.removeListener (&record); }

    T record;
    juce::StringArray heard;
};

TEST (TuningEntryTest, DefaultsInAttributeOrder)
{
    T record;
    record.wrapOrCreate (juce::ValueTree());
    const auto xml = record.valueTree.toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    EXPECT_EQ (xml, "<TuningEntry key=\"G\" name=\"Major\" intervals=\"P1, M2, M3, P4, P5, M6, M7, P8\" "
                    "midiOctave=\"2\" transpositionType=\"RetainNotes\" type=\"tonal\" "
                    "tuning=\"55, 57, 59, 60, 62, 64, 66, 67\"/>");
}

TEST (TuningEntryTest, CreateByType)
{
    struct Case
    {
        const char* type;
        const char* expectedType;
        const char* tuning;
    };
    // Type names match exactly, case included, and anything unknown becomes tonal. Type and notes
    // are all that differ: a percussion node carries the same key, name and intervals as a tonal
    // one.
    const Case cases[] = {
        { "tonal", "tonal", "55, 57, 59, 60, 62, 64, 66, 67" },
        { "percussion", "percussion", "36, 38, 42, 49, 43, 45, 70, 51" },
        { "Percussion", "tonal", "55, 57, 59, 60, 62, 64, 66, 67" },
        { "", "tonal", "55, 57, 59, 60, 62, 64, 66, 67" },
    };
    for (const auto& c : cases)
    {
        const auto node = T::create (c.type);
        EXPECT_FALSE (node.getParent().isValid());
        EXPECT_EQ (prop (node, T::TypePropertyId), c.expectedType) << c.type;
        EXPECT_EQ (prop (node, T::TuningPropertyId), c.tuning) << c.type;
        EXPECT_EQ (prop (node, T::KeyPropertyId), "G") << c.type;
        EXPECT_EQ (prop (node, T::NamePropertyId), "Major") << c.type;
        EXPECT_EQ (prop (node, T::IntervalsPropertyId), "P1, M2, M3, P4, P5, M6, M7, P8") << c.type;
        EXPECT_EQ (prop (node, T::OctavePropertyId), "2") << c.type;
        EXPECT_EQ (prop (node, T::TranspositionTypePropertyId), "RetainNotes") << c.type;
    }
}

TEST (TuningEntryTest, StoringNotesOnTonalRecordDerivesKeyOctaveAndIntervals)
{
    struct Case
    {
        const char* notes;
        const char* octave;
        const char* key;
        const char* intervals;
    };
    // The first note sets key and octave: 60 / 12 - 2 = 3, remainder 0, so C in octave 3.
    // Intervals are measured from that note, not from the one before: in the third list 70 - 36 =
    // 34, two octaves plus 10, which is m21. A note below the first gives d1 whatever the
    // distance. The word "x" counts as note 0 and so gives d1 too. Spaces alone can separate
    // notes, and black keys get flat names.
    const Case cases[] = {
        { "60, 62, 64, 65, 67, 69, 71, 72", "3", "C", "P1, M2, M3, P4, P5, M6, M7, P8" },
        { "50, 52, 53, 55, 57, 58, 60, 62", "2", "D", "P1, M2, m3, P4, P5, m6, m7, P8" },
        { "36,38,42,49,43,45,51,70", "1", "C", "P1, M2, A4, m9, P5, M6, m10, m21" },
        { "40, 40, 40, 40, 40, 40, 40, 40", "1", "E", "P1, P1, P1, P1, P1, P1, P1, P1" },
        { "0, 18, 24, 25, 36, 37, 127, 1", "-2", "C", "P1, A11, P15, m16, P22, m23, P75, m2" },
        { "61 63 65 66 68 70 72 73", "3", "Db", "P1, M2, M3, P4, P5, M6, M7, P8" },
        { "60, 59, 58, 60, 60, 60, 60, 60", "3", "C", "P1, d1, d1, P1, P1, P1, P1, P1" },
        { "60, 62, x, 65, 67, 69, 71, 72", "3", "C", "P1, M2, d1, P4, P5, M6, M7, P8" },
    };
    for (const auto& c : cases)
    {
        T record;
        record.wrapOrCreate (juce::ValueTree());
        record.setMidiNotes (c.notes, true);
        const auto& node = record.valueTree;
        // The text is stored as the caller wrote it, without tidying the separators.
        EXPECT_EQ (prop (node, T::TuningPropertyId), c.notes);
        EXPECT_EQ (prop (node, T::OctavePropertyId), c.octave) << c.notes;
        EXPECT_EQ (prop (node, T::KeyPropertyId), c.key) << c.notes;
        EXPECT_EQ (prop (node, T::IntervalsPropertyId), c.intervals) << c.notes;
        // The name is not derived from the notes, so it stays "Major" even for a minor list.
        EXPECT_EQ (prop (node, T::NamePropertyId), "Major");
    }
}

TEST (TuningEntryTest, InvalidNoteListsChangeNothingAndNotifyNobody)
{
    // A list needs exactly eight notes from 0 to 127. The last entry, 4294967356, is 2^32 + 60:
    // cut to 32 bits it would become 60 and pass the range check, so it has to be refused before
    // that happens.
    const char* lists[] = { "60, 62, 64, 65, 67, 69, 71",
                            "60, 62, 64, 65, 67, 69, 71, 72, 74",
                            "60, 62, 64, 65, 67, 69, 71, 128",
                            "-1, 62, 64, 65, 67, 69, 71, 72",
                            "",
                            "60, 62, 64, 65, 67, 69, 71, 4294967356" };
    for (auto list : lists)
    {
        ListenedTuning t;
        // A deep copy is needed, as a second handle would change along with the node.
        const auto before = t.record.valueTree.createCopy();
        t.record.setMidiNotes (list, true);
        EXPECT_TRUE (t.record.valueTree.isEquivalentTo (before)) << list;
        EXPECT_TRUE (t.heard.isEmpty()) << list;
    }
}

TEST (TuningEntryTest, PercussionNotesChangeOnlyTheTuning)
{
    auto node = T::create ("percussion");
    const auto before = node.createCopy();
    T record;
    record.wrap (node);
    record.setMidiNotes ("10, 20, 30, 40, 50, 60, 70, 80", true);
    EXPECT_EQ (prop (node, T::TuningPropertyId), "10, 20, 30, 40, 50, 60, 70, 80");
    // With the old notes put back, any remaining difference would be a property that setMidiNotes
    // should have left alone.
    node.setProperty (T::TuningPropertyId, before.getProperty (T::TuningPropertyId), nullptr);
    EXPECT_TRUE (node.isEquivalentTo (before));
}

TEST (TuningEntryTest, SetTypeAcceptsTwoTypesAndFillsEmptyPercussion)
{
    struct Case
    {
        const char* startTuning;
        const char* type;
        const char* typeAfter;
        const char* tuningAfter;
    };
    // "Percussion" with a capital is refused and the old type stays. Switching to percussion keeps
    // existing notes and fills in the default kit just when there are none; switching to tonal
    // leaves an empty tuning empty.
    const Case cases[] = {
        { "55, 57, 59, 60, 62, 64, 66, 67", "Percussion", "tonal", "55, 57, 59, 60, 62, 64, 66, 67" },
        { "55, 57, 59, 60, 62, 64, 66, 67", "percussion", "percussion", "55, 57, 59, 60, 62, 64, 66, 67" },
        { "", "percussion", "percussion", "36, 38, 42, 49, 43, 45, 70, 51" },
        { "", "tonal", "tonal", "" },
    };
    for (const auto& c : cases)
    {
        T record;
        record.wrapOrCreate (juce::ValueTree());
        record.valueTree.setProperty (T::TuningPropertyId, c.startTuning, nullptr);
        record.setType (c.type, true);
        EXPECT_EQ (prop (record.valueTree, T::TypePropertyId), c.typeAfter) << c.type;
        EXPECT_EQ (prop (record.valueTree, T::TuningPropertyId), c.tuningAfter) << c.type;
    }
}

TEST (TuningEntryTest, KeyAndRootNoteRecomputeNotes)
{
    struct Case
    {
        const char* key;
        const char* keyAfter;
        const char* octaveAfter;
        const char* tuning;
    };
    // The first note is (octave + 2) * 12 plus the key's position: E in octave 2 is 48 + 4 = 52.
    // "C#" is stored under its flat name. "H" lands one below C, at 47, which reads back as B in
    // octave 1. An empty key is stored but leaves the notes as they were.
    const Case cases[] = {
        { "E", "E", "2", "52, 54, 56, 57, 59, 61, 63, 64" },
        { "C#", "Db", "2", "49, 51, 53, 54, 56, 58, 60, 61" },
        { "H", "B", "1", "47, 49, 51, 52, 54, 56, 58, 59" },
        { "", "", "2", "55, 57, 59, 60, 62, 64, 66, 67" },
    };
    for (const auto& c : cases)
    {
        T record;
        record.wrapOrCreate (juce::ValueTree());
        // Passing false still recomputes the notes.
        record.setKey (c.key, false);
        EXPECT_EQ (prop (record.valueTree, T::KeyPropertyId), c.keyAfter) << c.key;
        EXPECT_EQ (prop (record.valueTree, T::OctavePropertyId), c.octaveAfter) << c.key;
        EXPECT_EQ (prop (record.valueTree, T::TuningPropertyId), c.tuning) << c.key;
    }

    struct RootCase
    {
        int index;
        const char* key;
        const char* tuning;
    };
    // The index wraps at 12 without raising the octave: 14 is D, so the first note is 48 + 2 = 50.
    // A negative index empties the key and keeps the notes.
    const RootCase roots[] = {
        { 14, "D", "50, 52, 54, 55, 57, 59, 61, 62" },
        { 12, "C", "48, 50, 52, 53, 55, 57, 59, 60" },
        { -3, "", "55, 57, 59, 60, 62, 64, 66, 67" },
    };
    for (const auto& c : roots)
    {
        T record;
        record.wrapOrCreate (juce::ValueTree());
        record.setRootNote (c.index, true);
        EXPECT_EQ (prop (record.valueTree, T::KeyPropertyId), c.key) << c.index;
        EXPECT_EQ (prop (record.valueTree, T::TuningPropertyId), c.tuning) << c.index;
    }
}

TEST (TuningEntryTest, OwnCallbacksHearTheCallersKeyThenTheTuning)
{
    ListenedTuning t;
    t.record.setKey ("C#", true);
    // The key callback gets the text as passed in, before it is turned into "Db". That second
    // change of the key is not reported, so a listener wanting the stored name must ask getKey.
    EXPECT_EQ (t.heard, juce::StringArray ({ "key=C#", "tuning=49, 51, 53, 54, 56, 58, 60, 61" }));
    EXPECT_EQ (t.record.getKey(), "Db");

    t.heard.clear();
    // With false, the stores made by setMidiNotes reach none of the callbacks. The two direct
    // property changes that follow are silent for another reason: octave and transposition type
    // have no callback here.
    t.record.setMidiNotes ("60, 62, 64, 65, 67, 69, 71, 72", false);
    t.record.valueTree.setProperty (T::OctavePropertyId, 7, nullptr);
    t.record.valueTree.setProperty (T::TranspositionTypePropertyId, T::RetainIntervalsString, nullptr);
    EXPECT_TRUE (t.heard.isEmpty()) << t.heard.joinIntoString ("|");

    // Changes in nodes of another type below the record's node are ignored.
    juce::ValueTree other ("Other");
    t.record.valueTree.appendChild (other, nullptr);
    // Tree listeners also hear changes in child nodes, and this property has the same name as the
    // record's own, so the node must be checked as well.
    other.setProperty (T::NamePropertyId, "x", nullptr);
    EXPECT_TRUE (t.heard.isEmpty());
}

TEST (TuningEntryTest, ScaleIndex)
{
    T record;
    record.wrapOrCreate (juce::ValueTree());
    const auto intervals = prop (record.valueTree, T::IntervalsPropertyId);
    const auto tuning = prop (record.valueTree, T::TuningPropertyId);

    // Choosing a scale by index changes the name alone; intervals and notes stay as they were.
    record.setScaleIndex (1);
    EXPECT_EQ (prop (record.valueTree, T::NamePropertyId), "Natural Minor");
    EXPECT_EQ (prop (record.valueTree, T::IntervalsPropertyId), intervals);
    EXPECT_EQ (prop (record.valueTree, T::TuningPropertyId), tuning);
    EXPECT_EQ (record.getScaleIndex(), 1);

    // The names with a capitalised "Major" give 0 and the rest give 1, including empty text and
    // "major".
    const std::pair<const char*, int> names[] = {
        { "Major", 0 }, { "Major Pentatonic", 0 }, { "Natural Minor", 1 }, { "Minor Pentatonic", 1 }, { "", 1 },
        { "major", 1 }
    };
    for (const auto& [name, index] : names)
    {
        record.setName (name, true);
        EXPECT_EQ (record.getScaleIndex(), index) << name;
    }
    // An index below zero is treated as 0.
    record.setScaleIndex (-5);
    EXPECT_EQ (prop (record.valueTree, T::NamePropertyId), "Major");

    T unbound;
    // Without a node the name reads as empty, which gives 1 by the same rule as above.
    EXPECT_EQ (unbound.getScaleIndex(), 1);
    EXPECT_EQ (unbound.getKey(), "");
    unbound.setMidiNotes ("60, 62, 64, 65, 67, 69, 71, 72", true);
    unbound.setKey ("C", true);
    EXPECT_FALSE (unbound.isBound());
}

juce::ValueTree tuningNode (const char* type, const char* name, int octave, const char* key, const char* intervals)
{
    auto node = T::create (type);
    T record;
    record.wrap (node);
    record.setName (name, true);
    // The octave is set before the key because setKey computes the notes from it. Set afterwards
    // as a plain property, it would leave the notes in the old octave.
    record.valueTree.setProperty (T::OctavePropertyId, octave, nullptr);
    record.setKey (key, true);
    record.setScaleIntervals (intervals, true);
    return node;
}

TEST (TuningEntryTest, TranspositionFitsPresetToSong)
{
    const auto library = builtInLibrary();
    const char* major = "P1, M2, M3, P4, P5, M6, M7, P8";
    const char* minor = "P1, M2, m3, P4, P5, m6, m7, P8";
    const char* majorPenta = "P1, M2, M3, P5, M6, P8, M9, M10";
    const char* minorPenta = "P1, m3, P4, P5, m7, P8, m10, P11";

    struct Case
    {
        juce::ValueTree preset;
        juce::ValueTree song;
        bool withLibrary;
        const char* expected;
    };
    // The result starts at the song's key in the preset's octave; the song's octave plays no part.
    // In the first case C in octave 2 is 48, plus 2 for D gives 50, followed by the song's minor
    // intervals. A pentatonic preset uses the library's pentatonic scale matching the song's: for
    // A minor, 60 + 9 = 69, then 72, 74 and so on. Percussion, or a missing song, returns the
    // preset's notes, and a node without a tuning gives empty text.
    const Case cases[] = {
        { tuningNode ("tonal", "Major", 2, "C", major), tuningNode ("tonal", "Natural Minor", 3, "D", minor), true,
          "50, 52, 53, 55, 57, 58, 60, 62" },
        { tuningNode ("tonal", "Major Pentatonic", 3, "C", majorPenta), tuningNode ("tonal", "Major", 1, "G", major),
          true, "67, 69, 71, 74, 76, 79, 81, 83" },
        { tuningNode ("tonal", "Major Pentatonic", 3, "C", majorPenta),
          tuningNode ("tonal", "Natural Minor", 1, "A", minor), true, "69, 72, 74, 76, 79, 81, 84, 86" },
        // no library reachable: the song's own intervals
        { tuningNode ("tonal", "Major Pentatonic", 3, "C", majorPenta),
          tuningNode ("tonal", "Natural Minor", 1, "A", minor), false, "69, 71, 72, 74, 76, 77, 79, 81" },
        // a non-pentatonic preset takes a pentatonic song's intervals as they are
        { tuningNode ("tonal", "Major", 2, "C", major), tuningNode ("tonal", "Minor Pentatonic", 2, "A", minorPenta),
          true, "57, 60, 62, 64, 67, 69, 72, 74" },
        { T::create ("percussion"), tuningNode ("tonal", "Major", 2, "D", major), true,
          "36, 38, 42, 49, 43, 45, 70, 51" },
        { tuningNode ("tonal", "Major", 2, "E", major), juce::ValueTree(), true, "52, 54, 56, 57, 59, 61, 63, 64" },
        { juce::ValueTree ("NoTuning"), tuningNode ("tonal", "Major", 2, "D", major), true, "" },
    };
    for (const auto& c : cases)
    {
        const auto presetBefore = c.preset.createCopy();
        EXPECT_EQ (T::getTransposedTuning (c.preset, c.song, c.withLibrary ? library : juce::ValueTree()), c.expected);
        // A preset that already has notes must not be altered by the query.
        EXPECT_TRUE (c.preset.isEquivalentTo (presetBefore));
    }
}

TEST (TuningEntryTest, TranspositionFindsLibraryFromTheRootAndAcceptsParentNodes)
{
    juce::ValueTree device ("PavonaType");
    device.appendChild (builtInLibrary(), nullptr);
    juce::ValueTree song ("SongEntry");
    song.appendChild (tuningNode ("tonal", "Major", 2, "G", "P1, M2, M3, P4, P5, M6, M7, P8"), nullptr);
    juce::ValueTree preset ("PresetEntry");
    preset.appendChild (tuningNode ("tonal", "Major Pentatonic", 3, "C", "P1, M2, M3, P5, M6, P8, M9, M10"), nullptr);
    // The preset stays outside the device tree, so the library can be reached just through the
    // song.
    device.appendChild (song, nullptr);

    // The library is found from the song's root when the preset has none.
    EXPECT_EQ (T::getTransposedTuning (preset, song, {}), "67, 69, 71, 74, 76, 79, 81, 83");
}

TEST (TuningEntryTest, TranspositionOfPresetWithoutNotesComputesThem)
{
    auto preset = T::create ("tonal");
    preset.setProperty (T::TuningPropertyId, "", nullptr);
    EXPECT_EQ (T::getTransposedTuning (preset, {}, {}), "55, 57, 59, 60, 62, 64, 66, 67");
    // Here the query does write: the computed notes are stored in the preset's node.
    EXPECT_EQ (prop (preset, T::TuningPropertyId), "55, 57, 59, 60, 62, 64, 66, 67");
}
} // namespace
