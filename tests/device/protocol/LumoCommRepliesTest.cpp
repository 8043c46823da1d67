/*
 * Checks how reply bodies from the instrument are decoded, by handing hand-written bytes straight
 * to the decoder instead of connecting to an instrument. A table pairs each body with a check; one
 * test feeds the whole table through a single comm object, and the others cover replies that are
 * not decoded, are too short or are only logged. Decoding posts its tree writes to the message
 * loop, so the loop has to run between feeding a body and reading the result. Results are then
 * read either from the comm object or from a second record over the same tree.
 */
#include "support/LumoCommFixture.h"

#include "support/LogLineRecorder.h"

#include <functional>

namespace
{
using P = LumoDeviceProperties;
using InFlight = LumoReplyDecoder::InFlight;

/** One GET reply body (group, parameter, value) and what it must leave behind. */
struct ReplyCase
{
    // Goes into the failure trace, since all rows run inside one test.
    const char* name;
    // Byte 0 is the group, bytes 1 and 2 are the parameter with the high byte first, and the value
    // follows. For example { 2, 0x50, 0x10, 13 } is group 2, parameter 0x5010, value 13.
    std::vector<juce::uint8> body;
    // The marker the test raises before feeding the body and expects to find lowered afterwards;
    // InFlight::none skips both steps.
    InFlight flag;
    // Receives both places a reply can end up: the comm object for transfer and version state, the
    // record for tree properties.
    std::function<void (TestLumoComm&, P&)> check;
};

// Reads from the device node itself. A property that was never written comes back as a void var,
// which the type checks below reject.
juce::var property (P& p, const juce::Identifier& id)
{
    return p.valueTree.getProperty (id);
}

// Reads a setting that is stored per part, in that part's child node rather than on the device
// node.
juce::var modeSetting (P& p, LumoMode::ModeId part, const juce::Identifier& id)
{
    return p.getModeChild (part).getProperty (id);
}

// Compares type as well as value. A var converts silently, so a bool true or the text "1" would
// also equal 1 after the cast; only isInt() tells them apart.
void expectInt (const juce::var& v, int expected)
{
    EXPECT_TRUE (v.isInt()) << v.toString();
    EXPECT_EQ (expected, (int) v);
}

// The counterpart for flags: an int 0 or 1 would pass the cast, so the stored type has to be bool.
void expectBool (const juce::var& v, bool expected)
{
    EXPECT_TRUE (v.isBool()) << v.toString();
    EXPECT_EQ (expected, (bool) v);
}

// Builds a body whose value is raw text. The parameter's high byte is fixed at 0, and no
// terminating zero is added, so a zero occurs only where the string itself contains one.
std::vector<juce::uint8> text (juce::uint8 group, juce::uint8 parameter, const std::string& s)
{
    std::vector<juce::uint8> body { group, 0, parameter };
    body.insert (body.end(), s.begin(), s.end());
    return body;
}

// Rows run in this order against the same comm object and tree, so a row may build on state left
// earlier. Byte order differs by parameter: the amplifier volume F4 01 00 00 is low byte first,
// 0x01F4 = 500, while the tempo 2F 12 is high byte first, 0x2F12 = 12050, giving 120.5. Single
// signed bytes wrap at 128, so 0xFD is 253 - 256 = -3 and 0x85 is 133 - 256 = -123.
std::vector<ReplyCase> replyCases()
{
    // Several rows use a value that differs from what must be stored, to show that it is
    // converted: part index 7 becomes the Drums mode, and power-off 30 becomes the int 1. The two
    // save status rows share one getter, so they carry different values, 3 and 4, to show that
    // each parameter writes it. The song name passes its length, 20, explicitly because building a
    // std::string from a plain literal would stop at the first zero and lose the trailing bytes
    // the row is about.
    return {
        // kGroupSystem
        { "active part index 2 is Bass",
          { 1, 0, 3, 2 },
          InFlight::activePart,
          [] (TestLumoComm&, P& p) { expectInt (property (p, P::ActiveModePropertyId), LumoMode::Bass); } },
        { "active part index 7 is Drums",
          { 1, 0, 3, 7 },
          InFlight::activePart,
          [] (TestLumoComm&, P& p) { expectInt (property (p, P::ActiveModePropertyId), LumoMode::Drums); } },
        { "bulk data flag",
          { 1, 0, 4, 5 },
          InFlight::none,
          [] (TestLumoComm& c, P&) { EXPECT_TRUE (c.getBulkDataFlag()); } },
        { "save status 8",
          { 1, 0, 8, 3 },
          InFlight::none,
          [] (TestLumoComm& c, P&) { EXPECT_EQ (3, c.getSaveStatus()); } },
        { "save status 9",
          { 1, 0, 9, 4 },
          InFlight::none,
          [] (TestLumoComm& c, P&) { EXPECT_EQ (4, c.getSaveStatus()); } },
        { "receive status",
          { 1, 0, 10, 2 },
          InFlight::none,
          [] (TestLumoComm& c, P&) { EXPECT_EQ (2, c.getRxStatus()); } },
        { "reload state",
          { 1, 0, 11, 9 },
          InFlight::none,
          [] (TestLumoComm& c, P&) { EXPECT_TRUE (c.getReloadState()); } },
        { "seeker version",
          { 1, 0, 12, 200 },
          InFlight::none,
          [] (TestLumoComm& c, P&) { EXPECT_EQ (200, c.getSeekerVersion()); } },
        { "modifier version",
          { 1, 0, 13, 17 },
          InFlight::none,
          [] (TestLumoComm& c, P&) { EXPECT_EQ (17, c.getModifierVersion()); } },
        { "bulk data appended",
          { 1, 0, 16, 0xAA, 0xBB },
          InFlight::none,
          [] (TestLumoComm& c, P&)
          {
              const auto blocks = c.getReceivedBlocks();
              // back() on an empty list is undefined, so this leaves the lambda first; the
              // remaining rows still run.
              ASSERT_FALSE (blocks.empty());
              // The leading 1, 2 come from the body the test feeds before the table starts, so
              // this row fails if it is run without that step.
              EXPECT_EQ ((std::vector<juce::uint8> { 1, 2, 0xAA, 0xBB }), blocks.back());
              EXPECT_FALSE (c.getEndOfTxData());
          } },
        { "empty bulk data ends the data",
          { 1, 0, 16 },
          InFlight::none,
          [] (TestLumoComm& c, P&) { EXPECT_TRUE (c.getEndOfTxData()); } },
        { "transmit status",
          { 1, 0, 18, 1 },
          InFlight::none,
          [] (TestLumoComm& c, P&) { EXPECT_EQ (1, c.getTxStatus()); } },
        { "automatic power-off as an integer",
          { 1, 0, 20, 30 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectInt (property (p, P::AutoPowerDownPropertyId), 1); } },
        { "USB MIDI mode",
          { 1, 0, 21, 0 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectBool (property (p, P::MobileMidiModePropertyId), false); } },

        // kGroupAudioEngine
        { "Lead volume",
          { 2, 0x50, 0x00, 11 },
          InFlight::leadVolume,
          [] (TestLumoComm&, P& p) { expectInt (modeSetting (p, LumoMode::Lead, P::VolumePropertyId), 11); } },
        { "Chords volume",
          { 2, 0x50, 0x08, 12 },
          InFlight::chordsVolume,
          [] (TestLumoComm&, P& p) { expectInt (modeSetting (p, LumoMode::Chords, P::VolumePropertyId), 12); } },
        { "Bass volume",
          { 2, 0x50, 0x10, 13 },
          InFlight::bassVolume,
          [] (TestLumoComm&, P& p) { expectInt (modeSetting (p, LumoMode::Bass, P::VolumePropertyId), 13); } },
        { "Drums volume",
          { 2, 0x50, 0x18, 14 },
          InFlight::drumsVolume,
          [] (TestLumoComm&, P& p) { expectInt (modeSetting (p, LumoMode::Drums, P::VolumePropertyId), 14); } },
        { "Lead reverb",
          { 2, 0x50, 0x02, 21 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectInt (modeSetting (p, LumoMode::Lead, P::ReverbPropertyId), 21); } },
        { "Chords reverb",
          { 2, 0x50, 0x0A, 22 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectInt (modeSetting (p, LumoMode::Chords, P::ReverbPropertyId), 22); } },
        { "Bass reverb",
          { 2, 0x50, 0x12, 23 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectInt (modeSetting (p, LumoMode::Bass, P::ReverbPropertyId), 23); } },
        { "Drums reverb",
          { 2, 0x50, 0x19, 24 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectInt (modeSetting (p, LumoMode::Drums, P::ReverbPropertyId), 24); } },
        { "Lead delay",
          { 2, 0x50, 0x03, 31 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectInt (modeSetting (p, LumoMode::Lead, P::DelayPropertyId), 31); } },
        { "Chords delay",
          { 2, 0x50, 0x0B, 32 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectInt (modeSetting (p, LumoMode::Chords, P::DelayPropertyId), 32); } },
        { "Bass delay",
          { 2, 0x50, 0x13, 33 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectInt (modeSetting (p, LumoMode::Bass, P::DelayPropertyId), 33); } },

        // kGroupState
        { "amplifier volume, signed little-endian",
          { 3, 0, 1, 0xF4, 0x01, 0x00, 0x00 },
          InFlight::ampVolume,
          [] (TestLumoComm&, P& p) { expectInt (property (p, P::AmpVolumePropertyId), 500); } },
        { "Lead tuning",
          { 3, 0, 8, 48, 50, 52, 53 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { EXPECT_EQ ("48, 50, 52, 53", p.getTuning (LumoMode::Lead)); } },
        { "Drums tuning, empty",
          { 3, 0, 11 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { EXPECT_EQ ("", p.getTuning (LumoMode::Drums)); } },
        { "speaker",
          { 3, 0, 12, 0 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectBool (property (p, P::SpeakerEnablePropertyId), false); } },
        { "MIDI mode",
          { 3, 0, 13, 1 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectInt (property (p, P::MidiModePropertyId), 1); } },
        { "pitch-bend range",
          { 3, 0, 14, 48 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectInt (property (p, P::PitchBendRangePropertyId), 48); } },
        { "battery",
          { 3, 0, 15, 87 },
          InFlight::battery,
          [] (TestLumoComm&, P& p) { expectInt (property (p, P::BatteryChargePercentPropertyId), 87); } },
        { "root note, signed",
          { 3, 0, 18, 0xFD },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectInt (property (p, P::RootNotePropertyId), -3); } },
        { "scale, signed",
          { 3, 0, 19, 0x85 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectInt (property (p, P::ScalePropertyId), -123); } },
        { "loop checksums from Lead to Drums",
          { 3, 0, 20, 0x01, 0, 0, 0, 0x02, 0, 0, 0, 0x03, 0, 0, 0, 0xEF, 0xBE, 0xAD, 0xDE },
          InFlight::loopCrcs,
          [] (TestLumoComm&, P& p)
          {
              // Each checksum is four bytes, low byte first, and is kept as hexadecimal text
              // without leading zeros: 01 00 00 00 becomes "1".
              EXPECT_EQ ("1", p.leadLoopData.valueTree.getProperty (LumoLoopData::EventDataCrcPropertyId).toString());
              EXPECT_EQ ("2", p.chordsLoopData.valueTree.getProperty (LumoLoopData::EventDataCrcPropertyId).toString());
              EXPECT_EQ ("3", p.bassLoopData.valueTree.getProperty (LumoLoopData::EventDataCrcPropertyId).toString());
              // EF BE AD DE read from the low byte up is 0xDEADBEEF. The top bit is set, so this
              // also shows that the value is treated as unsigned.
              EXPECT_EQ ("deadbeef",
                         p.drumsLoopData.valueTree.getProperty (LumoLoopData::EventDataCrcPropertyId).toString());
          } },
        { "song name trimmed at its first zero", text (3, 21, std::string ("  My Song  \0\0garbage", 20)),
          InFlight::none,
          [] (TestLumoComm&, P& p) { EXPECT_EQ ("My Song", property (p, P::SongNamePropertyId).toString()); } },
        { "preset checksums in the order received",
          { 3, 0, 23, 1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0 },
          InFlight::none,
          [] (TestLumoComm&, P& p) {
              // FF FF FF FF has to stay the unsigned 0xFFFFFFFF here, unlike the song folder
              // counter, where the same bytes are expected as the int -1.
              EXPECT_EQ ((P::CrcList { 1, 2, 0xFFFFFFFFu, 4 }), p.getPresetCrcs());
          } },
        { "Lead preset name", text (3, 25, "Lead \xC3\xA9t\xC3\xA9"), InFlight::none,
          [] (TestLumoComm&, P& p)
          { EXPECT_EQ (juce::String::fromUTF8 ("Lead \xC3\xA9t\xC3\xA9"), p.getPresetName (LumoMode::Lead)); } },
        { "Drums preset name", text (3, 28, "Kit"), InFlight::none,
          [] (TestLumoComm&, P& p) { EXPECT_EQ ("Kit", p.getPresetName (LumoMode::Drums)); } },
        { "vibration",
          { 3, 0, 29, 1 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectBool (property (p, P::VibrationPropertyId), true); } },
        { "metronome",
          { 3, 0, 32, 2 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectInt (property (p, P::MetronomeModePropertyId), 2); } },
        { "preset folder counter",
          { 3, 0, 44, 0x10, 0x27, 0, 0 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectInt (property (p, P::PresetDirWriteCounterPropertyId), 10000); } },
        { "song folder counter",
          { 3, 0, 45, 0xFF, 0xFF, 0xFF, 0xFF },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectInt (property (p, P::SongDirWriteCounterPropertyId), -1); } },
        { "sample pool folder counter",
          { 3, 0, 46, 7, 0, 0, 0 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { expectInt (property (p, P::SamplePoolDirWriteCounterPropertyId), 7); } },

        // kGroupLooper
        { "transport state",
          { 7, 0, 1, 3 },
          InFlight::transportState,
          [] (TestLumoComm&, P& p) { expectInt (property (p, P::TransportStatePropertyId), 3); } },
        { "Lead quantization",
          { 7, 0, 3, 2 },
          InFlight::none,
          [] (TestLumoComm&, P& p) { EXPECT_EQ (LumoQuantize::kQuantizeGroove, p.getQuantize (LumoMode::Lead)); } },
        { "Drums quantization",
          { 7, 0, 6, 1 },
          InFlight::none,
          [] (TestLumoComm&, P& p)
          { EXPECT_EQ (LumoQuantize::kQuantizeSnapToGrid, p.getQuantize (LumoMode::Drums)); } },
        { "tempo in hundredths",
          { 7, 0, 7, 0x2F, 0x12 },
          InFlight::tempo,
          [] (TestLumoComm&, P& p)
          {
              const auto tempo = property (p, P::TempoPropertyId);
              // The type is checked separately because an int would lose the fraction, and a text
              // value would still convert to a double.
              EXPECT_TRUE (tempo.isDouble());
              EXPECT_FLOAT_EQ (120.5f, (float) (double) tempo);
          } },
        { "loop activity",
          { 7, 0, 8, 1 },
          InFlight::loopActivity,
          [] (TestLumoComm&, P& p) { expectBool (property (p, P::AnyEventsInLooperPropertyId), true); } },
    };
}

// Adds direct access to the decoder on top of the shared fixture, so a test can choose the exact
// bytes of a reply, including malformed ones.
struct LumoCommRepliesTest : LumoCommFixture
{
    /** Feeds one reply body as the link hands it over and runs the posted tree writes. */
    int feed (const std::vector<juce::uint8>& body)
    {
        // The callback captures this by reference, so it has to run before feed() returns: during
        // the call or while the posted messages are run.
        int completions = 0;
        // Only a pointer and a length are handed over here, so the body has to stay alive for the
        // call; the callers' vectors do.
        comm->parseCommandGetDerived ({ body.data(), (int) body.size() }, 0,
                                      [&completions] (SendQueueAction action)
                                      {
                                          // Holds for every body fed in these tests. A reply that
                                          // is ignored or too short must also finish as a success.
                                          EXPECT_EQ (SendQueueAction::done_success, action);
                                          ++completions;
                                      });
        EXPECT_TRUE (MessageLoopWait::runPostedMessages (20000));
        // Callers expect exactly 1. With 0 the request would never be reported as finished, and
        // with 2 it would be finished twice.
        return completions;
    }

    /** The instrument's state node as text. */
    juce::String treeText() { return trees.runtime.getChildWithName (P::LumoDevicePropertiesId).toXmlString(); }
};
} // namespace

TEST_F (LumoCommRepliesTest, EveryDecodedRowWritesItsTargetClearsItsFlagAndCompletes)
{
    start();
    // The bulk data row appends behind what the open block already holds.
    comm->openReceivedBlock();
    // Leaves 1, 2 in the open block. The later row with AA, BB must extend this block, not replace
    // it or start another.
    feed ({ 1, 0, 16, 1, 2 });

    for (const auto& row : replyCases())
    {
        SCOPED_TRACE (row.name);
        // Raised by hand because no request was sent; otherwise the check below would pass without
        // the decoder having done anything.
        if (row.flag != InFlight::none)
            comm->flag (row.flag) = true;

        // Also runs the posted writes, which is why the row's check may read the tree directly
        // afterwards.
        EXPECT_EQ (1, feed (row.body));

        if (row.flag != InFlight::none)
        {
            EXPECT_FALSE (comm->flag (row.flag).load());
        }
        // Read through another instance: the write reached the shared node.
        row.check (*comm, observer->record);
    }
}

TEST_F (LumoCommRepliesTest, UndecodedRepliesCompleteAndChangeNothing)
{
    start();
    // Taken after start(), so whatever start-up writes is already part of the baseline.
    const auto before = treeText();

    // The two text rows are rejected for different reasons: C3 announces a continuation byte but
    // 28 is not one, while ED A0 80 is well formed in its bit pattern yet encodes U+D800, which
    // UTF-8 does not allow.
    const std::vector<std::vector<juce::uint8>> bodies {
        { 5, 0, 1, 9 },                 // a group the instrument's command set has no use for here
        { 3, 0, 33, 1 },                // a media slot, not decoded by this layer
        { 7, 0, 2, 1 },                 // transport command
        { 2, 0x10, 0x00, 5 },           // a kit field
        { 9, 0, 1, 1 },                 // a file parameter other than the checksum
        { 3, 0, 21, 0xC3, 0x28 },       // a song name that is not UTF-8
        { 3, 0, 26, 0xED, 0xA0, 0x80 }, // a surrogate as preset name
    };
    // Completion is checked for each body, so ignoring a reply must not leave its request open.
    for (const auto& body : bodies)
        EXPECT_EQ (1, feed (body));

    // The XML text includes properties and child nodes, so one comparison covers every body fed
    // above, including writes to a property no row names.
    EXPECT_EQ (before, treeText());
}

TEST_F (LumoCommRepliesTest, RepliesShorterThanTheirValueAreLoggedAndIgnored)
{
    start();
    LogLineRecorder log;
    const auto before = treeText();

    // Each body stops before its value is complete. The loop checksums hold one whole entry and
    // three bytes of the next, 7 of 16 bytes, and even the complete first entry must not be
    // stored. The last two rows carry no value byte at all.
    const std::vector<std::pair<std::vector<juce::uint8>, InFlight>> shortReplies {
        { { 3, 0, 1, 0xF4, 0x01 }, InFlight::ampVolume },
        { { 3, 0, 20, 1, 0, 0, 0, 2, 0, 0 }, InFlight::loopCrcs },
        { { 3, 0, 23, 1, 0, 0, 0 }, InFlight::none },
        { { 7, 0, 7, 0x2F }, InFlight::tempo },
        { { 1, 0, 3 }, InFlight::activePart },
        { { 2, 0x50, 0x10 }, InFlight::bassVolume },
    };
    for (const auto& [body, flag] : shortReplies)
    {
        // The marker has to drop even though the value is unusable.
        if (flag != InFlight::none)
            comm->flag (flag) = true;
        EXPECT_EQ (1, feed (body));
        if (flag != InFlight::none)
        {
            EXPECT_FALSE (comm->flag (flag).load());
        }
    }

    EXPECT_EQ (before, treeText());
    // One error line per short reply, six in total: a missing line and a doubled one both fail.
    EXPECT_EQ ((int) shortReplies.size(), log.count ("ERROR --- parseCommandGetDerived - reply of group"));
}

TEST_F (LumoCommRepliesTest, FileChecksumIsLoggedInLowerCaseHexadecimal)
{
    start();
    LogLineRecorder log;
    // The two value bytes are read high byte first: 0A 3F is 0x0A3F. The second reply covers zero,
    // which must still print one digit.
    feed ({ 9, 0, 6, 0x0A, 0x3F });
    feed ({ 9, 0, 6, 0x00, 0x00 });
    const auto lines = log.matching ("received crc: 0x");
    ASSERT_EQ (2, lines.size());
    // endsWith pins the missing padding: "0x0a3f" would fail here, and "0x0000" would fail on the
    // next line.
    EXPECT_TRUE (lines[0].endsWith ("received crc: 0xa3f")) << lines[0];
    EXPECT_TRUE (lines[1].endsWith ("received crc: 0x0")) << lines[1];
    EXPECT_TRUE (lines[0].contains ("(Lumo_ParseFuncs)")) << lines[0];
}
