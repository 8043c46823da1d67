/*
 * Connects the tree node of the user parameters to typed callbacks through a single table.
 * initValueTree walks the table to write each default in the row's stored type.
 * valueTreePropertyChanged walks it to find the row of a changed property, whose dispatch converts
 * the value and calls the matching callback. A new parameter needs an identifier, a callback
 * member and one row here, while both loops stay as they are.
 */
#include "device/state/LumoUserParams.h"

const juce::Identifier LumoUserParams::LumoUserParamsId ("LumoUserParams");
// The text is the property's key in the node. If a spelling changes, a value kept under the old
// key no longer matches a row and reaches no callback.
const juce::Identifier LumoUserParams::GestureGyroMinRatePropertyId ("gestureGyroMinRate");
const juce::Identifier LumoUserParams::ImuMinTiltPropertyId ("imuMinTilt");
const juce::Identifier LumoUserParams::ImuMaxTiltPropertyId ("imuMaxTilt");
const juce::Identifier LumoUserParams::ImuMinShakeMtrcPropertyId ("imuMinShakeMtrc");
const juce::Identifier LumoUserParams::ImuMaxShakeMtrcPropertyId ("imuMaxShakeMtrc");
const juce::Identifier LumoUserParams::ImuMinMovePropertyId ("imuMinMove");
const juce::Identifier LumoUserParams::ImuMaxMovePropertyId ("imuMaxMove");
const juce::Identifier LumoUserParams::ImuMinBumpPropertyId ("imuMinBump");
const juce::Identifier LumoUserParams::ImuMaxBumpPropertyId ("imuMaxBump");
const juce::Identifier LumoUserParams::ImuBumpDurationMsPropertyId ("imuBumpDurationMs");
const juce::Identifier LumoUserParams::ImuMinShakeEvtPropertyId ("imuMinShakeEvt");
const juce::Identifier LumoUserParams::ImuMaxShakeEvtPropertyId ("imuMaxShakeEvt");
const juce::Identifier LumoUserParams::ImuShakeEvtDurationMsPropertyId ("imuShakeEvtDurationMs");
const juce::Identifier LumoUserParams::MidiNoteOnVelMaxPropertyId ("midiNoteOnVelMax");
const juce::Identifier LumoUserParams::MidiNoteOnVelMinPropertyId ("midiNoteOnVelMin");
const juce::Identifier LumoUserParams::MidiNoteOffVelMaxPropertyId ("midiNoteOffVelMax");
const juce::Identifier LumoUserParams::MidiNoteOffVelMinPropertyId ("midiNoteOffVelMin");
const juce::Identifier LumoUserParams::MidiPitchBendMinPropertyId ("midiPitchBendMin");
const juce::Identifier LumoUserParams::MidiPitchBendMaxPropertyId ("midiPitchBendMax");
const juce::Identifier LumoUserParams::MidiPitchBendDeadbandPropertyId ("midiPitchBendDeadband");
const juce::Identifier LumoUserParams::ImuAdvLpfAccFcPropertyId ("imuAdvLpfAccFc");
const juce::Identifier LumoUserParams::ImuAdvLpfGyrFcPropertyId ("imuAdvLpfGyrFc");
const juce::Identifier LumoUserParams::ImuAdvCfAccThreshPropertyId ("imuAdvCfAccThresh");
const juce::Identifier LumoUserParams::ImuAdvCfAccWeightPropertyId ("imuAdvCfAccWeight");
const juce::Identifier LumoUserParams::ImuAdvCfGyrBiasWeightPropertyId ("imuAdvCfGyrBiasWeight");
const juce::Identifier LumoUserParams::CapAdvPadFcPropertyId ("capAdvPadFc");

namespace
{
// Arg is deduced from the callback and from the value, and both must agree. A row that pairs a
// uint16 callback with low8 therefore fails to compile instead of converting silently. An
// unassigned callback is skipped, so clients may set only those they need.
template <typename Arg>
void call (const std::function<void (Arg)>& callback, Arg value)
{
    if (callback)
        callback (value);
}

// Goes through int64 so that the whole unsigned 32-bit range passes unchanged, 3000000000 for
// example. Outside it the value wraps: -1 becomes 4294967295.
juce::uint32 low32 (const juce::var& v)
{
    return (juce::uint32) (juce::int64) v;
}
// Keeps the low 16 bits without clamping: 70000 becomes 70000 - 65536 = 4464.
juce::uint16 low16 (const juce::var& v)
{
    return (juce::uint16) (int) v;
}
// Keeps the low 8 bits without clamping: 300 becomes 300 - 256 = 44, and -1 becomes 255.
juce::uint8 low8 (const juce::var& v)
{
    return (juce::uint8) (int) v;
}
// Rounds to the nearest float, so a value such as 0.025 arrives only approximately; compare it
// with a tolerance.
float narrow (const juce::var& v)
{
    return (float) (double) v;
}
} // namespace

// Writes no defaults itself. They come from initValueTree, which the base constructor could not
// reach as a virtual call.
LumoUserParams::LumoUserParams() : ValueTreeWrapper (LumoUserParamsId) {}

LumoUserParams::~LumoUserParams() = default;

const std::vector<LumoUserParams::Parameter>& LumoUserParams::getParameters()
{
    // Built once, on the first call, and shared by all instances; that is why each lambda captures
    // nothing and gets its object as p. The converter must fit both the stored type and the
    // callback: Int64 rows use low32, Float rows narrow, and Int rows low16 or low8. Row order is
    // part of the contract of getParameters, so a row must not be moved for tidiness.
    static const std::vector<Parameter> table {
        { GestureGyroMinRatePropertyId, StoredAs::Int64, 5,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onGestureGyroMinRate, low32 (v)); } },
        { ImuMinTiltPropertyId, StoredAs::Float, 0.0,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onImuMinTilt, narrow (v)); } },
        { ImuMaxTiltPropertyId, StoredAs::Float, 90.0,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onImuMaxTilt, narrow (v)); } },
        { ImuMinShakeMtrcPropertyId, StoredAs::Float, 3.0,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onImuMinShakeMtrc, narrow (v)); } },
        { ImuMaxShakeMtrcPropertyId, StoredAs::Float, 18.0,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onImuMaxShakeMtrc, narrow (v)); } },
        { ImuMinMovePropertyId, StoredAs::Float, 2.0,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onImuMinMove, narrow (v)); } },
        { ImuMaxMovePropertyId, StoredAs::Float, 9.81,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onImuMaxMove, narrow (v)); } },
        { ImuMinBumpPropertyId, StoredAs::Float, 1500.0,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onImuMinBump, narrow (v)); } },
        { ImuMaxBumpPropertyId, StoredAs::Float, 2500.0,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onImuMaxBump, narrow (v)); } },
        { ImuBumpDurationMsPropertyId, StoredAs::Int, 75,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onImuBumpDurationMs, low16 (v)); } },
        { ImuMinShakeEvtPropertyId, StoredAs::Float, 1.2,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onImuMinShakeEvt, narrow (v)); } },
        { ImuMaxShakeEvtPropertyId, StoredAs::Float, 15.0,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onImuMaxShakeEvt, narrow (v)); } },
        { ImuShakeEvtDurationMsPropertyId, StoredAs::Int, 100,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onImuShakeEvtDurationMs, low16 (v)); } },
        { MidiNoteOnVelMaxPropertyId, StoredAs::Int, 127,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onMidiNoteOnVelMax, low8 (v)); } },
        { MidiNoteOnVelMinPropertyId, StoredAs::Int, 0,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onMidiNoteOnVelMin, low8 (v)); } },
        { MidiNoteOffVelMaxPropertyId, StoredAs::Int, 127,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onMidiNoteOffVelMax, low8 (v)); } },
        { MidiNoteOffVelMinPropertyId, StoredAs::Int, 0,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onMidiNoteOffVelMin, low8 (v)); } },
        { MidiPitchBendMinPropertyId, StoredAs::Int, 7509,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onMidiPitchBendMin, low16 (v)); } },
        { MidiPitchBendMaxPropertyId, StoredAs::Int, 8874,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onMidiPitchBendMax, low16 (v)); } },
        { MidiPitchBendDeadbandPropertyId, StoredAs::Int, 7500,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onMidiPitchBendDeadband, low16 (v)); } },
        { ImuAdvLpfAccFcPropertyId, StoredAs::Int64, 50,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onImuAdvLpfAccFc, low32 (v)); } },
        { ImuAdvLpfGyrFcPropertyId, StoredAs::Int64, 10,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onImuAdvLpfGyrFc, low32 (v)); } },
        { ImuAdvCfAccThreshPropertyId, StoredAs::Float, 600.0,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onImuAdvCfAccThresh, narrow (v)); } },
        { ImuAdvCfAccWeightPropertyId, StoredAs::Float, 0.025,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onImuAdvCfAccWeight, narrow (v)); } },
        { ImuAdvCfGyrBiasWeightPropertyId, StoredAs::Float, 0.00005,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onImuAdvCfGyrBiasWeight, narrow (v)); } },
        { CapAdvPadFcPropertyId, StoredAs::Int64, 20,
          [] (LumoUserParams& p, const juce::var& v) { call (p.onCapAdvPadFc, low32 (v)); } },
    };
    return table;
}

void LumoUserParams::initValueTree()
{
    // The cast in each case decides the type handed to setValue, as defaultValue is a double in
    // every row.
    for (const auto& row : getParameters())
    {
        switch (row.storedAs)
        {
            // The Int64 and Int defaults are whole numbers, so these casts drop nothing: 7509.0
            // becomes 7509. A fractional default in such a row would be cut towards zero.
            case StoredAs::Int64:
                setValue ((juce::int64) row.defaultValue, row.id, true);
                break;
            case StoredAs::Int:
                setValue ((int) row.defaultValue, row.id, true);
                break;
            case StoredAs::Float:
                setValue ((float) row.defaultValue, row.id, true);
                break;
        }
    }
}

void LumoUserParams::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // JUCE also reports changes in child nodes to a listener on their parent. ValueTree comparison
    // is by identity, not content, so an equal copy of the node is turned away as well.
    if (tree != valueTree)
        return;
    for (const auto& row : getParameters())
    {
        // The first match ends the search, so a second row with the same identifier would never be
        // dispatched. A property without a row falls through and is ignored.
        if (row.id == property)
        {
            // For imuMinMove set to 2.5, the sixth row matches and its dispatch calls onImuMinMove
            // with 2.5f. Removing a property also notifies; the value read here is then void and
            // converts to 0, not to the row's default.
            row.dispatch (*this, valueTree.getProperty (property));
            return;
        }
    }
}
