/*
 * Checks the conversion of Base64 byte records in a preset into named, readable properties. A
 * whole preset goes through convertLegacyToHumanReadable(), which changes the tree in place:
 * seekers stay in their list, modifiers move from theirs into chains at the end of the preset, and
 * both kinds of container get a compatibility stamp. Single modifiers can also be translated
 * through a wrapped ModifierEntry. The helpers build byte records by offset and reduce trees to
 * short strings for comparison.
 */
#include "content/records/PresetTranslator.h"
#include "content/records/CompatibilityEntry.h"
#include "content/records/ModifierList.h"
#include "content/records/SeekerEntry.h"
#include "content/records/SeekerList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using T = PresetTranslator;

// Builds the 177 bytes of a modifier record. Bytes that a test does not set are zero, except for
// five gains that start at 1024, which is written as "1". The setters return the object so that
// calls can be chained.
struct Modifier
{
    std::vector<juce::uint8> bytes = std::vector<juce::uint8> (177, 0);
    Modifier()
    {
        gain (31, 1024);
        gain (33, 1024);
        gain (35, 1024);
        gain (37, 1024);
        gain (47, 1024);
    }
    // Writes consecutive bytes from the offset on, keeping the low 8 bits of each value. The range
    // must end within the 177 bytes, as the index is not checked.
    Modifier& set (int offset, std::initializer_list<int> values)
    {
        for (auto v : values)
            bytes[(size_t) offset++] = (juce::uint8) v;
        return *this;
    }
    // Stores 16 bits with the low byte first: 1024 becomes 0x00, 0x04 and -1024 becomes 0x00,
    // 0xfc.
    Modifier& gain (int offset, int value) { return set (offset, { value & 0xff, (value >> 8) & 0xff }); }
    juce::String text() const { return juce::Base64::toBase64 (bytes.data(), bytes.size()); }
};

// Builds a seeker record of 28 bytes from its leading values; the rest stays zero. More than 28
// values would write past the end.
juce::String seekerText (std::vector<int> values)
{
    std::vector<juce::uint8> bytes (28, 0);
    for (size_t i = 0; i < values.size(); ++i)
        bytes[i] = (juce::uint8) values[i];
    return juce::Base64::toBase64 (bytes.data(), bytes.size());
}

juce::ValueTree modifierEntry (const juce::String& data)
{
    return juce::ValueTree (ModifierEntry::ModifierId)
        .setProperty (ModifierEntry::ModifierDataPropertyId, data, nullptr);
}

juce::ValueTree seekerEntry (const juce::String& data)
{
    return juce::ValueTree (SeekerEntry::SeekerId).setProperty (SeekerEntry::SeekerDataPropertyId, data, nullptr);
}

// Joins the child types in order, so one comparison covers their number, kind and sequence.
juce::String types (const juce::ValueTree& tree)
{
    juce::StringArray t;
    for (const auto& child : tree)
        t.add (child.getType().toString());
    return t.joinIntoString (" ");
}

// A missing property reads as an empty string here, so tests for absence have to use
// hasProperty().
juce::String prop (const juce::ValueTree& tree, const char* id)
{
    return tree.getProperty (id).toString();
}

/** A preset holding one seeker list and one modifier list. */
juce::ValueTree presetWith (std::vector<juce::ValueTree> seekers, std::vector<juce::ValueTree> modifiers)
{
    juce::ValueTree preset ("PresetEntry"), seekerList ("SeekerList"), modifierList ("ModifierList");
    // The sound preset and the pattern list stand before and after the two lists, which lets tests
    // see that other children survive and where the chains are added.
    preset.appendChild (juce::ValueTree ("SoundPreset"), nullptr);
    for (auto& s : seekers)
        seekerList.appendChild (s, nullptr);
    for (auto& m : modifiers)
        modifierList.appendChild (m, nullptr);
    preset.appendChild (seekerList, nullptr);
    preset.appendChild (modifierList, nullptr);
    preset.appendChild (juce::ValueTree ("PatternList"), nullptr);
    return preset;
}

TEST (PresetTranslator, ChordModifierBecomesAReadableEntryInsideItsChain)
{
    const auto data = Modifier().set (0, { 2, 1, 0, 17, 9, 0, 0, 4, 2 }).set (39, { 3, 0 }).text();
    auto preset = presetWith ({}, { modifierEntry (data) });
    // The translator is a temporary, but the tree it receives shares its data with "preset", so
    // the result can be read from there.
    T (preset).convertLegacyToHumanReadable();

    // The modifier list is gone, and the chain follows the last remaining child.
    EXPECT_EQ (types (preset), "SoundPreset SeekerList PatternList ModifierChain");
    const auto chain = preset.getChildWithName ("ModifierChain");
    EXPECT_EQ (prop (chain, "chainIndex"), "1");
    EXPECT_EQ (types (chain), "ModifierEntry Compatibility");
    const auto m = chain.getChild (0);
    EXPECT_EQ (prop (m, "modifierType"), "Chord");
    EXPECT_EQ (prop (m, "chainIndex"), "1");
    EXPECT_EQ (prop (m, "prioIndex"), "0");
    EXPECT_EQ (prop (m, "eventsInSource"), "Default Note Source");
    EXPECT_EQ (prop (m, "eventsInLength"), "Default");
    EXPECT_EQ (prop (m, "eventsInGain"), "1");
    EXPECT_EQ (prop (m, "eventsOutCurve"), "0");
    EXPECT_EQ (types (m), "ChordModifierParams MetricSource MetricSource MetricOut");
    // Eight chords of four notes, each chord closed by "; ", the last one included. The trailing
    // space is part of the expected text.
    EXPECT_EQ (prop (m.getChild (0), "majorChordList"), "0, 0, 0, 0; 0, 0, 0, 0; 0, 0, 0, 0; 0, 0, 0, 0; "
                                                        "0, 0, 0, 0; 0, 0, 0, 0; 0, 0, 0, 0; 0, 0, 0, 0; ");
    EXPECT_EQ (prop (m.getChild (1), "type"), "MPE X");
    EXPECT_EQ (prop (m.getChild (1), "length"), "4");
    EXPECT_EQ (prop (m.getChild (2), "type"), "MPE Y");
    EXPECT_EQ (prop (m.getChild (2), "length"), "2");
    EXPECT_EQ (prop (m.getChild (2), "index"), "1");
    EXPECT_EQ (prop (m.getChild (3), "length"), "3");
    EXPECT_EQ (prop (m, "modifierData"), data); // re-encoded byte for byte
}

TEST (PresetTranslator, ReferencesGainsAndChordTablesAreWrittenAsText)
{
    auto bytes = Modifier().set (0, { 3, 0, 2, 45, 0, 0, 0 }).set (19, { 1, 2 }).set (27, { 11, 0, 0, 0 });
    // The gain at offset 47 becomes eventsInGain, and the one at 31 becomes the gain of the first
    // metric source. The curve byte at 46 sits right before the gain at 47 and must not disturb
    // it.
    bytes.gain (31, 1).gain (47, -1024).set (46, { 7 });
    // Chord tables are written for chord modifiers only.
    const auto m = modifierEntry (bytes.text());
    ModifierEntry entry;
    entry.wrap (m);
    // Translates this one record without a preset around it, so no chain is involved.
    T::translateLegacyModifierToHumanReadable (entry);
    EXPECT_EQ (prop (m, "modifierType"), "MIDI File Processor");
    EXPECT_EQ (prop (m, "eventsInSource"), "Modifier 0 0");
    EXPECT_EQ (prop (m, "eventsInGain"), "-1");
    EXPECT_EQ (prop (m, "eventsOutCurve"), "7");
    EXPECT_EQ (types (m), "MetricSource");
    // The first two numbers are the bytes set at offsets 19 and 20.
    EXPECT_EQ (prop (m.getChild (0), "type"), "Modifier 1 2 2");
    EXPECT_EQ (prop (m.getChild (0), "gain"), "0.000976562");

    // Gains are divided by 1024, so 1536 gives "1.5". The smallest step, 1/1024 = 0.0009765625, is
    // cut to six significant digits.
    const std::pair<int, const char*> gains[] = { { 1024, "1" },  { -1024, "-1" }, { 0, "0" },
                                                  { 512, "0.5" }, { 1536, "1.5" }, { 1, "0.000976562" } };
    for (const auto& [gain, text] : gains)
        EXPECT_EQ (T::gainText ((juce::int16) gain), text) << gain;

    // Each chord table takes 8 * 4 = 32 bytes: major from offset 50, minor from 82. Offset 82 + 28
    // is therefore the last minor chord. Notes are signed bytes, so 0xf4 reads as -12 and 0x80 as
    // -128.
    auto chord = Modifier().set (0, { 2 }).set (50, { 0, 4, 7, 0xf4 }).set (82 + 28, { 1, 2, 3, 0x80 });
    const auto c = modifierEntry (chord.text());
    entry.wrap (c);
    T::translateLegacyModifierToHumanReadable (entry);
    const auto params = c.getChildWithName ("ChordModifierParams");
    EXPECT_TRUE (prop (params, "majorChordList").startsWith ("0, 4, 7, -12; 0, 0, 0, 0; "));
    EXPECT_TRUE (prop (params, "minorChordList").endsWith ("0, 0, 0, 0; 1, 2, 3, -128; "));
    // Removing the semicolons and comparing lengths counts them: one per chord, so 8.
    EXPECT_EQ (
        prop (params, "majorChordList").length() - prop (params, "majorChordList").removeCharacters (";").length(), 8);
    EXPECT_EQ (prop (c, "modifierType"), "Chord");
}

TEST (PresetTranslator, ModifiersAreGroupedIntoChainsByAscendingIndex)
{
    // Offset 1 holds the chain index and offset 2 the priority. The records arrive for chains 2, 0
    // and 2; chain 0 must still come first, and no empty chain is made for the unused index 1.
    auto preset = presetWith ({}, { modifierEntry (Modifier().set (1, { 2 }).text()),
                                    modifierEntry (Modifier().set (1, { 0 }).text()),
                                    modifierEntry (Modifier().set (1, { 2, 5 }).text()) });
    T (preset).convertLegacyToHumanReadable();
    EXPECT_EQ (types (preset), "SoundPreset SeekerList PatternList ModifierChain ModifierChain");
    const auto zero = preset.getChild (3), two = preset.getChild (4);
    EXPECT_EQ (prop (zero, "chainIndex"), "0");
    EXPECT_EQ (types (zero), "ModifierEntry Compatibility");
    EXPECT_EQ (prop (two, "chainIndex"), "2");
    EXPECT_EQ (types (two), "ModifierEntry ModifierEntry Compatibility");
    EXPECT_EQ (prop (two.getChild (0), "prioIndex"), "0");
    EXPECT_EQ (prop (two.getChild (1), "prioIndex"), "5");

    // Without modifiers the modifier list still goes away, and no chain takes its place.
    auto empty = presetWith ({}, {});
    T (empty).convertLegacyToHumanReadable();
    EXPECT_EQ (types (empty), "SoundPreset SeekerList PatternList");
}

TEST (PresetTranslator, SeekersOfTheExamplesGetTheirNamedProperties)
{
    struct Case
    {
        juce::String data;
        // Property names and the text expected for them. Properties not listed are not checked, so
        // a row can focus on what makes it special.
        std::vector<std::pair<const char*, const char*>> expected;
        // When false, the seeker data must come back exactly as it went in. When true, that
        // comparison is skipped.
        bool rewritten;
    };
    // For note seekers, byte 4 is the input length and byte 6 the note offset, read as unsigned,
    // so 200 stays "200". A source of 11 takes its two numbers from the next two bytes: 11, 3, 4
    // becomes "Modifier 3 4". In the last row type 5 is reported as "Controller", yet its
    // controller and maximum rate are "0" although bytes 6 and 7 hold 99 and 20.
    const Case cases[] = {
        { "AAEAAAgAAAAAAAAAAAAAAAAAAAD/fwAAfwAAAA==",
          { { "seekerType", "Note" },
            { "eventSource", "Default Note Source" },
            { "inputLength", "Default" },
            { "noteOffset", "0" },
            { "inMin", "0" },
            { "inMax", "1" },
            { "outMin", "0" },
            { "outMax", "127" } },
          false },
        { "ARkAAAgAgBQAAwEBAQAAIEwdAYD/f9MfLSAAAA==",
          { { "seekerType", "Controller" },
            { "controller", "Pitch Bend" },
            { "triggerSource", "Default Note Source" },
            { "triggerRule", "Source" },
            { "metricSensor", "Default Note Source" },
            { "metricSelection", "MPE X" },
            { "inputLength", "8" },
            { "maxRate", "20" },
            { "inMin", "-1" },
            { "inMax", "1" },
            { "outMin", "8147" },
            { "outMax", "8237" } },
          true },
        { "ASkAAAEAAjIAAgAAAQEAAAAAAAD/fwAAfwAABA==",
          { { "controller", "2" },
            { "triggerRule", "Always" },
            { "triggerSource", "None" },
            { "metricSensor", "Default Motion Source" },
            { "metricSelection", "Shake" },
            { "inputLength", "1" },
            { "maxRate", "50" } },
          true },
        { seekerText ({ 0, 9, 0, 0, 32, 0, 200 }),
          { { "eventSource", "Secondary Note Source" }, { "inputLength", "32" }, { "noteOffset", "200" } },
          false },
        { seekerText ({ 0, 11, 3, 4, 8 }), { { "eventSource", "Modifier 3 4" } }, false },
        { seekerText ({ 1, 44, 1, 2, 16, 0, 129, 0, 0, 1, 10 }),
          { { "controller", "Aftertouch" },
            { "triggerRule", "Any" },
            { "triggerSource", "Shake" },
            { "inputLength", "1" },
            { "metricSelection", "Modifier 1 2 1" } },
          true },
        { seekerText ({ 1, 33, 0, 0, 8, 0, 7, 0, 0, 3, 9, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x40 }),
          { { "metricSelection", "Roll" }, { "triggerSource", "Secondary Note Source" }, { "inMin", "0" } },
          true },
        { seekerText ({ 5, 25, 0, 0, 8, 0, 99, 20, 0, 3, 9, 5, 5, 5, 1, 1 }),
          { { "seekerType", "Controller" },
            { "controller", "0" },
            { "triggerSource", "None" },
            { "triggerRule", "Always" },
            { "metricSelection", "MPE Z" },
            { "maxRate", "0" } },
          true },
    };
    for (const auto& c : cases)
    {
        auto preset = presetWith ({ seekerEntry (c.data) }, {});
        T (preset).convertLegacyToHumanReadable();
        const auto seeker = preset.getChildWithName ("SeekerList").getChild (0);
        for (const auto& [id, value] : c.expected)
            EXPECT_EQ (prop (seeker, id), value) << c.data << " " << id;
        // Selections without a sensor leave "metricSensor" unwritten.
        const auto selection = prop (seeker, "metricSelection");
        // The seeker of type 5 selects "MPE Z", so the selection does not give it away; its
        // controller "0" does.
        if (selection == "Roll" || selection.startsWith ("Modifier") || prop (seeker, "controller") == "0")
        {
            EXPECT_FALSE (seeker.hasProperty ("metricSensor")) << c.data;
        }
        if (! c.rewritten)
        {
            EXPECT_EQ (prop (seeker, "seekerData"), c.data);
        }
    }

    // A type other than 0 and 1 comes back with its type-specific bytes zero.
    auto odd = presetWith ({ seekerEntry (seekerText ({ 5, 25, 0, 0, 8, 0, 99, 20, 0, 3, 9, 5, 5, 5, 1, 1, 7 })) }, {});
    T (odd).convertLegacyToHumanReadable();
    // Of the values that were set, the type 5, the 8 at index 4 and the 7 at index 16 survive.
    // Others, such as the 25 at index 1 and the 99 at index 6, are zero after re-encoding.
    EXPECT_EQ (prop (odd.getChildWithName ("SeekerList").getChild (0), "seekerData"),
               seekerText ({ 5, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7 }));
}

TEST (PresetTranslator, SeekerListEndsWithExactlyOneFreshStamp)
{
    auto unstamped = presetWith ({ seekerEntry ("AAEAAAgAAAAAAAAAAAAAAAAAAAD/fwAAfwAAAA==") }, {});
    T (unstamped).convertLegacyToHumanReadable();
    EXPECT_EQ (types (unstamped.getChildWithName ("SeekerList")), "SeekerEntry Compatibility");

    // The old stamp stands first and has version 0. It must be replaced by a new one at the end,
    // not kept or updated in place.
    auto stamped = presetWith ({ juce::ValueTree ("Compatibility").setProperty ("majorVersion", 0, nullptr),
                                 seekerEntry ("AAEAAAgAAAAAAAAAAAAAAAAAAAD/fwAAfwAAAA==") },
                               {});
    T (stamped).convertLegacyToHumanReadable();
    const auto list = stamped.getChildWithName ("SeekerList");
    EXPECT_EQ (types (list), "SeekerEntry Compatibility");
    EXPECT_EQ (prop (list.getChild (1), "majorVersion"), "1");
    EXPECT_EQ (prop (list.getChild (1), "minorVersion"), "0");
}

TEST (PresetTranslator, RecordsThatDoNotDecodeAreLeftAsTheyStand)
{
    // Neither "*" nor "%" belongs to the Base64 alphabet, so decoding fails for both records.
    // Their text must survive, and no readable property may appear.
    auto preset = presetWith ({ seekerEntry ("not*base64") }, { modifierEntry ("%%%") });
    T (preset).convertLegacyToHumanReadable();
    const auto seeker = preset.getChildWithName ("SeekerList").getChild (0);
    EXPECT_EQ (prop (seeker, "seekerData"), "not*base64");
    EXPECT_FALSE (seeker.hasProperty ("seekerType"));
    // A modifier that cannot be decoded is still moved into a chain, so it is not lost with the
    // old list.
    const auto modifier = preset.getChildWithName ("ModifierChain").getChild (0);
    EXPECT_EQ (prop (modifier, "modifierData"), "%%%");
    EXPECT_FALSE (modifier.hasProperty ("modifierType"));
}
} // namespace
