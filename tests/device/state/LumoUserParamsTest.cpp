/*
 * Checks the user parameter record, whose rows differ in stored type and callback width, unlike
 * the byte-only patch records. A written-out table pins names, order, types and defaults. The
 * remaining tests follow values from the node to the callbacks: through a second record on the
 * same node, by announcing defaults without a write, from a child node, and finally row by row
 * over the whole table.
 */
#include "device/state/LumoUserParams.h"

#include <gtest/gtest.h>

TEST (LumoUserParams, NewNodeHoldsTheTwentySixDefaultsWithTheirTypes)
{
    // An expected row. The value is a double whatever the parameter's type, and kind tells which
    // var type the node must hold: 'L' a 64-bit integer, 'I' an int, 'F' a double, since a var has
    // no separate float type.
    struct Row
    {
        const char* name;
        char kind;
        double value;
    };
    const Row expected[] = {
        { "gestureGyroMinRate", 'L', 5 },
        { "imuMinTilt", 'F', 0.0 },
        { "imuMaxTilt", 'F', 90.0 },
        { "imuMinShakeMtrc", 'F', 3.0 },
        { "imuMaxShakeMtrc", 'F', 18.0 },
        { "imuMinMove", 'F', 2.0 },
        { "imuMaxMove", 'F', 9.81 },
        { "imuMinBump", 'F', 1500.0 },
        { "imuMaxBump", 'F', 2500.0 },
        { "imuBumpDurationMs", 'I', 75 },
        { "imuMinShakeEvt", 'F', 1.2 },
        { "imuMaxShakeEvt", 'F', 15.0 },
        { "imuShakeEvtDurationMs", 'I', 100 },
        { "midiNoteOnVelMax", 'I', 127 },
        { "midiNoteOnVelMin", 'I', 0 },
        { "midiNoteOffVelMax", 'I', 127 },
        { "midiNoteOffVelMin", 'I', 0 },
        { "midiPitchBendMin", 'I', 7509 },
        { "midiPitchBendMax", 'I', 8874 },
        { "midiPitchBendDeadband", 'I', 7500 },
        { "imuAdvLpfAccFc", 'L', 50 },
        { "imuAdvLpfGyrFc", 'L', 10 },
        { "imuAdvCfAccThresh", 'F', 600.0 },
        { "imuAdvCfAccWeight", 'F', 0.025 },
        { "imuAdvCfGyrBiasWeight", 'F', 0.00005 },
        { "capAdvPadFc", 'L', 20 },
    };

    LumoUserParams params;
    params.wrapOrCreate (juce::ValueTree());
    const auto& node = params.valueTree;
    // Both sizes must hold before the loop, which indexes the node, the table and the fixed array
    // with the same number.
    ASSERT_EQ (node.getNumProperties(), 26);
    ASSERT_EQ (LumoUserParams::getParameters().size(), 26u);
    for (int i = 0; i < 26; ++i)
    {
        const auto& row = expected[i];
        EXPECT_EQ (node.getPropertyName (i).toString(), row.name);
        EXPECT_EQ (LumoUserParams::getParameters()[(size_t) i].id.toString(), row.name);
        const auto value = node.getProperty (row.name);
        switch (row.kind)
        {
            case 'L':
                EXPECT_TRUE (value.isInt64()) << row.name;
                break;
            case 'I':
                EXPECT_TRUE (value.isInt()) << row.name;
                break;
            default:
                EXPECT_TRUE (value.isDouble()) << row.name;
                break;
        }
        // Narrowed to float on both sides: 9.81f widened to double is not equal to the double
        // 9.81, but both give the same float.
        EXPECT_EQ ((float) (double) value, (float) row.value) << row.name;
    }
}

TEST (LumoUserParams, EveryParameterReachesItsCallbackConverted)
{
    LumoUserParams writer, listener;
    writer.wrapOrCreate (juce::ValueTree());
    listener.wrap (writer.valueTree);
    listener.valueTree.addListener (&listener);

    juce::StringArray heard;
    // Collects calls as text in the order they arrive, so one comparison covers values, order and
    // the absence of extra calls. A double holds the 8-, 16- and 32-bit integers exactly.
    auto note = [&heard] (const char* name, double v) { heard.add (juce::String (name) + "=" + juce::String (v)); };
    listener.onGestureGyroMinRate = [&] (juce::uint32 v) { note ("gyro", v); };
    listener.onImuMaxMove = [&] (float v) { note ("maxMove", v); };
    listener.onImuBumpDurationMs = [&] (juce::uint16 v) { note ("bump", v); };
    listener.onMidiNoteOnVelMax = [&] (juce::uint8 v) { note ("velMax", v); };
    listener.onMidiPitchBendMin = [&] (juce::uint16 v) { note ("pbMin", v); };
    listener.onCapAdvPadFc = [&] (juce::uint32 v) { note ("pad", v); };

    // The values differ from the defaults, since an unchanged one would not be announced. The
    // integers overflow where the callback is narrower: 2^32 + 7 arrives as 7, 65536 + 80 as 80 in
    // 16 bits, and 300 as 44 in 8 bits.
    writer.setValue ((juce::int64) 0x1'0000'0007LL, LumoUserParams::GestureGyroMinRatePropertyId, false);
    writer.setValue (9.5f, LumoUserParams::ImuMaxMovePropertyId, false);
    writer.setValue (65536 + 80, LumoUserParams::ImuBumpDurationMsPropertyId, false);
    writer.setValue (300, LumoUserParams::MidiNoteOnVelMaxPropertyId, false);
    writer.setValue (7000, LumoUserParams::MidiPitchBendMinPropertyId, false);
    writer.setValue ((juce::int64) 21, LumoUserParams::CapAdvPadFcPropertyId, false);
    writer.setValue (1.0f, LumoUserParams::ImuMinTiltPropertyId, false); // no callback set

    EXPECT_EQ (heard.joinIntoString (" "), "gyro=7 maxMove=9.5 bump=80 velMax=44 pbMin=7000 pad=21");
}

TEST (LumoUserParams, DefaultFloatsReadBackAsTheirFloatValues)
{
    LumoUserParams params;
    params.wrapOrCreate (juce::ValueTree());
    params.valueTree.addListener (&params);
    float maxMove = 0, bias = 0;
    params.onImuMaxMove = [&] (float v) { maxMove = v; };
    params.onImuAdvCfGyrBiasWeight = [&] (float v) { bias = v; };
    // Announces the property without writing it, so the callback reads the stored default. Writing
    // the same default again would send no message.
    params.valueTree.sendPropertyChangeMessage (LumoUserParams::ImuMaxMovePropertyId);
    params.valueTree.sendPropertyChangeMessage (LumoUserParams::ImuAdvCfGyrBiasWeightPropertyId);
    // Exact comparison is sound here: a float widened to double and narrowed again comes back
    // unchanged.
    EXPECT_EQ (maxMove, 9.81f);
    EXPECT_EQ (bias, 0.00005f);
}

TEST (LumoUserParams, SameNamedPropertyOnAChildCallsNothing)
{
    LumoUserParams params;
    params.wrapOrCreate (juce::ValueTree());
    params.valueTree.addListener (&params);
    int calls = 0;
    params.onMidiNoteOnVelMax = [&] (juce::uint8) { ++calls; };
    juce::ValueTree child ("Child");
    params.valueTree.appendChild (child, nullptr);
    // The child's change climbs to listeners on the parent. Matching by property name alone would
    // call onMidiNoteOnVelMax, so the record must also check which node changed.
    child.setProperty (LumoUserParams::MidiNoteOnVelMaxPropertyId, 5, nullptr);
    EXPECT_EQ (calls, 0);
}

TEST (LumoUserParams, EveryRowConvertsToItsCallbacksWidth)
{
    LumoUserParams params;
    params.wrapOrCreate (juce::ValueTree());
    params.valueTree.addListener (&params);
    juce::StringArray heard;
    // Returns a callback that fits any parameter type. The value keeps the type its callback
    // declares, so the text shows the width after conversion.
    auto rec = [&heard] (const char* name)
    { return [&heard, name] (auto v) { heard.add (juce::String (name) + "=" + juce::String (v)); }; };
// Pastes the name into the member and also uses it as the label, so labels start with a capital
// while property ids start in lower case. A row left without a hook would record nothing and stop
// the loop below at its size check.
#define HOOK(Name) params.on##Name = rec (#Name)
    HOOK (GestureGyroMinRate);
    HOOK (ImuMinTilt);
    HOOK (ImuMaxTilt);
    HOOK (ImuMinShakeMtrc);
    HOOK (ImuMaxShakeMtrc);
    HOOK (ImuMinMove);
    HOOK (ImuMaxMove);
    HOOK (ImuMinBump);
    HOOK (ImuMaxBump);
    HOOK (ImuBumpDurationMs);
    HOOK (ImuMinShakeEvt);
    HOOK (ImuMaxShakeEvt);
    HOOK (ImuShakeEvtDurationMs);
    HOOK (MidiNoteOnVelMax);
    HOOK (MidiNoteOnVelMin);
    HOOK (MidiNoteOffVelMax);
    HOOK (MidiNoteOffVelMin);
    HOOK (MidiPitchBendMin);
    HOOK (MidiPitchBendMax);
    HOOK (MidiPitchBendDeadband);
    HOOK (ImuAdvLpfAccFc);
    HOOK (ImuAdvLpfGyrFc);
    HOOK (ImuAdvCfAccThresh);
    HOOK (ImuAdvCfAccWeight);
    HOOK (ImuAdvCfGyrBiasWeight);
    HOOK (CapAdvPadFc);
#undef HOOK

    // Rows stored as Int feed either 16-bit or 8-bit callbacks, and storedAs doesn't tell which,
    // so the 8-bit ones are listed by name.
    const juce::StringArray eightBit { "midiNoteOnVelMax", "midiNoteOnVelMin", "midiNoteOffVelMax",
                                       "midiNoteOffVelMin" };
    const auto& table = LumoUserParams::getParameters();
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& row = table[i];
        // Runs from 1 to 26, so the rows get distinct values that still fit in a byte.
        const int k = (int) i + 1;
        juce::String expected;
        switch (row.storedAs)
        {
            case LumoUserParams::StoredAs::Int64:
                // The last argument is true because this record is writer and listener in one;
                // with false its own callback would be passed over. The bit above the low 32 must
                // be lost, leaving k.
                params.setValue ((juce::int64) 0x100000000LL + k, row.id, true);
                expected = juce::String (k);
                break;
            case LumoUserParams::StoredAs::Int:
                // Has bits above both widths. For row 9, k is 10 and 16 bits leave 256 + 10 = 266;
                // for row 13, k is 14 and 8 bits leave 14.
                params.setValue (0x10000 + 0x100 + k, row.id, true);
                expected = juce::String (eightBit.contains (row.id.toString()) ? k : 0x100 + k);
                break;
            case LumoUserParams::StoredAs::Float:
                // Halves are exact in binary, so the stored and the expected float print the same
                // text.
                params.setValue ((float) k + 0.5f, row.id, true);
                expected = juce::String ((float) k + 0.5f);
                break;
        }
        const auto name = row.id.toString();
        // Exactly one entry shows that the row's own callback ran and no other did. Clearing the
        // list afterwards keeps this true for the next row.
        ASSERT_EQ (heard.size(), 1) << name;
        // Raises the first letter of the property id to match the label made by HOOK.
        EXPECT_EQ (heard[0], name.substring (0, 1).toUpperCase() + name.substring (1) + "=" + expected);
        heard.clear();
    }
}
