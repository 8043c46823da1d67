/*
 * Runs the comm object against a simulated instrument and checks which GET requests it sends, in
 * which order, and what the property tree holds afterwards. Answers or refusals are scripted
 * first; then a connection, a direct call or a toggled property triggers the requests. Replies and
 * restores reach the tree through posted messages, so the tests wait for the send queue to become
 * idle and then run the message loop before reading values. The instrument's request log is shared
 * by all steps of a test, so it is cleared before a step whose requests are examined.
 */
#include "support/LumoCommFixture.h"

#include <functional>
#include <set>

namespace
{
using P = LumoDeviceProperties;
using Request = SimulatedInstrument::Request;

/** The polled parameters, which may come between the connection's requests. */
bool isPoll (const Request& r)
{
    // Pairs of group and full 16-bit parameter; 0x5010 is what the reply bodies carry as the bytes
    // 0x50, 0x10. A parameter polled by timer but absent here would appear at random places in the
    // order comparison.
    static const std::set<std::pair<int, int>> polls { { 1, 3 },      { 7, 1 },      { 7, 7 },      { 3, 20 },
                                                       { 2, 0x5010 }, { 2, 0x5008 }, { 2, 0x5018 }, { 2, 0x5000 },
                                                       { 3, 15 },     { 7, 8 } };
    return polls.count ({ r.group(), r.parameter() }) > 0;
}

/** A request whose GET the instrument refuses, and what that must leave. */
struct FailedRequest
{
    const char* name;
    // Must name the GET that the request function really sends, as the refusal is scripted for
    // this pair and the test waits for it.
    int group, parameter;
    std::function<void (TestLumoComm&)> request;
    std::function<void (P&)> before; // a value the restore must replace, if any
    // Null means that the critical error list must not grow; otherwise it has to grow by exactly
    // one entry.
    const char* criticalText;
    // Null means only that general errors are not looked at for this row.
    const char* generalText;
    // May be empty, in which case the row checks the reports and that no SET follows, but no
    // stored value.
    std::function<void (P&)> check;
};

// Two kinds of restore are covered. Metronome and quantization keep the value set beforehand,
// while root note, scale and tempo fall back to a fixed default: a root note of 5 becomes 0 and a
// tempo of 90 becomes 120. The starting values differ from those defaults, so a restore that never
// happens is noticed.
std::vector<FailedRequest> failedRequests()
{
    return {
        { "song name", 3, 21, [] (TestLumoComm& c) { c.queueRequestSongName(); }, nullptr, nullptr,
          "queueRequestSongName failure", nullptr },
        { "metronome keeps its value", 3, 32, [] (TestLumoComm& c) { c.queueRequestMetronomeMode(); },
          [] (P& p) { p.setValue (2, P::MetronomeModePropertyId, false); }, "queueRequestMetronomeMode failure",
          nullptr, [] (P& p) { EXPECT_EQ (2, (int) p.valueTree[P::MetronomeModePropertyId]); } },
        { "root note becomes C", 3, 18, [] (TestLumoComm& c) { c.queueRequestRootNote(); },
          [] (P& p) { p.setValue (5, P::RootNotePropertyId, false); }, "kStateSongRootNote failure", nullptr,
          [] (P& p) { EXPECT_EQ (0, (int) p.valueTree[P::RootNotePropertyId]); } },
        { "scale becomes 0", 3, 19, [] (TestLumoComm& c) { c.queueRequestScaleIndex(); },
          [] (P& p) { p.setValue (4, P::ScalePropertyId, false); }, "queueRequestScaleIndex failure", nullptr,
          [] (P& p) { EXPECT_EQ (0, (int) p.valueTree[P::ScalePropertyId]); } },
        { "Bass quantization keeps its value", 7, 5, [] (TestLumoComm& c) { c.queueRequestQuantize (LumoMode::Bass); },
          [] (P& p) { p.setQuantize (LumoMode::Bass, LumoQuantize::kQuantizeGroove); }, "queueRequestQuantize failure",
          nullptr, [] (P& p) { EXPECT_EQ (LumoQuantize::kQuantizeGroove, p.getQuantize (LumoMode::Bass)); } },
        { "Lead delay keeps its value", 2, 0x5003, [] (TestLumoComm& c) { c.queueRequestModeDelay (LumoMode::Lead); },
          nullptr, "queueRequestModeDelay failure", nullptr, nullptr },
        { "Drums reverb keeps its value", 2, 0x5019,
          [] (TestLumoComm& c) { c.queueRequestModeReverb (LumoMode::Drums); }, nullptr,
          "queueRequestModeReverb failure", nullptr, nullptr },
        { "Chords tuning becomes its default", 3, 9, [] (TestLumoComm& c) { c.queueRequestTuning (LumoMode::Chords); },
          nullptr, "queueRequestTuning failure", nullptr,
          [] (P& p) { EXPECT_EQ ("48, 50, 52, 53, 55, 57, 59, 60", p.getTuning (LumoMode::Chords)); } },
        { "Chords preset name becomes its default", 3, 26,
          [] (TestLumoComm& c) { c.queueRequestPresetName (LumoMode::Chords); }, nullptr, nullptr, nullptr,
          [] (P& p) { EXPECT_EQ ("Chords Default", p.getPresetName (LumoMode::Chords)); } },
        { "preset checksums become zero", 3, 23, [] (TestLumoComm& c) { c.queueRequestPresetCrcs(); },
          [] (P& p) {
              // Four nonzero values, so that zeros afterwards can only come from the restore.
              p.setPresetCrcs ({ 1, 2, 3, 4 });
          },
          nullptr, nullptr,
          [] (P& p) {
              EXPECT_EQ ((P::CrcList { 0, 0, 0, 0 }), p.getPresetCrcs());
          } },
        { "tempo becomes 120", 7, 7, [] (TestLumoComm& c) { c.queueRequestTempo(); },
          [] (P& p) { p.setValue (90.0f, P::TempoPropertyId, false); }, "queueRequestTempo failure", nullptr,
          [] (P& p) { EXPECT_FLOAT_EQ (120.0f, (float) (double) p.valueTree[P::TempoPropertyId]); } },
    };
}
} // namespace

using LumoCommRequestsTest = LumoCommFixture;

TEST_F (LumoCommRequestsTest, AConnectionAsksForTheListInOrderAndFillsTheTree)
{
    // Scripted before connecting, because the connection sends its requests by itself. The leading
    // space and the trailing zeros must be gone from the stored name.
    instrument.setGetValue (3, 21, { ' ', 'O', 'p', 'e', 'n', 'e', 'r', 0, 0 });
    instrument.setGetValue (3, 32, { 2 });
    instrument.setGetValue (3, 13, { 0 });
    instrument.setGetValue (1, 21, { 0 });
    instrument.setGetValue (3, 14, { 48 });
    instrument.setGetValue (3, 12, { 0 });
    instrument.setGetValue (1, 20, { 1 });
    instrument.setGetValue (3, 29, { 1 });
    instrument.setGetValue (3, 18, { 7 });
    instrument.setGetValue (3, 19, { 3 });
    instrument.setGetValue (7, 5, { 2 });
    instrument.setGetValue (2, 0x500B, { 44 });
    instrument.setGetValue (2, 0x5002, { 55 });
    instrument.setGetValue (3, 8, { 1, 2, 3 });
    instrument.setGetValue (3, 28, { 'K', 'i', 't' });

    startAndConnect();
    // The order matters: once the queue is idle the replies have been handled and their writes
    // posted, and the next line runs those writes.
    ASSERT_TRUE (waitForIdle());
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (20000));

    std::vector<std::pair<int, int>> expected { { 1, 6 },  { 3, 21 }, { 3, 32 }, { 3, 13 }, { 1, 21 }, { 3, 14 },
                                                { 3, 12 }, { 1, 20 }, { 3, 29 }, { 3, 18 }, { 3, 19 } };
    // The parts run from Drums, 0, to Lead, 3, while the parameter numbers run the other way,
    // hence the subtractions. Drums asks for { 7, 6 }, { 3, 11 } and { 3, 28 }; Lead asks for { 7,
    // 3 }, { 3, 8 } and { 3, 25 }.
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
    {
        expected.push_back ({ 7, 6 - part });
        // Drums has no delay request, so its group is one entry shorter than the others.
        if (part != LumoMode::Drums)
            expected.push_back ({ 2, LumoCommandSet::delayField (part) });
        expected.push_back ({ 2, LumoCommandSet::reverbField (part) });
        expected.push_back ({ 3, 11 - part });
        expected.push_back ({ 3, 28 - part });
    }
    // 11 fixed entries, 4 for Drums and 3 * 5 for the other parts make 30. This guards the
    // expected list itself before it is compared.
    ASSERT_EQ (30u, expected.size());

    std::vector<std::pair<int, int>> asked;
    for (const auto& r : uniqueRequests())
        if (r.type() == SimulatedInstrument::typeGet && ! isPoll (r) && ! (r.group() == 1 && r.parameter() == 1))
            asked.push_back ({ r.group(), r.parameter() });
    // A busy machine may have the instrument answer the system information
    // twice (once more for the transport's resend), which runs the list again.
    ASSERT_GE (asked.size(), expected.size());
    // Keeps the first pass only. The size check above has to come first, since resize() would fill
    // a shorter list with { 0, 0 } pairs.
    asked.resize (expected.size());
    EXPECT_EQ (expected, asked);

    auto& p = observer->record;
    EXPECT_EQ ("Opener", p.valueTree[P::SongNamePropertyId].toString());
    EXPECT_EQ (2, (int) p.valueTree[P::MetronomeModePropertyId]);
    EXPECT_EQ (0, (int) p.valueTree[P::MidiModePropertyId]);
    EXPECT_FALSE ((bool) p.valueTree[P::MobileMidiModePropertyId]);
    EXPECT_EQ (48, (int) p.valueTree[P::PitchBendRangePropertyId]);
    EXPECT_FALSE ((bool) p.valueTree[P::SpeakerEnablePropertyId]);
    EXPECT_EQ (1, (int) p.valueTree[P::AutoPowerDownPropertyId]);
    EXPECT_TRUE ((bool) p.valueTree[P::VibrationPropertyId]);
    EXPECT_EQ (7, (int) p.valueTree[P::RootNotePropertyId]);
    EXPECT_EQ (3, (int) p.valueTree[P::ScalePropertyId]);
    EXPECT_EQ (LumoQuantize::kQuantizeGroove, p.getQuantize (LumoMode::Bass));
    EXPECT_EQ (44, (int) p.getModeChild (LumoMode::Chords)[P::DelayPropertyId]);
    EXPECT_EQ (55, (int) p.getModeChild (LumoMode::Lead)[P::ReverbPropertyId]);
    EXPECT_EQ ("1, 2, 3", p.getTuning (LumoMode::Lead));
    EXPECT_EQ ("Kit", p.getPresetName (LumoMode::Drums));
    // The serial number lives in the communication node, not the device node, so it is read from
    // the shared tree instead of the record.
    EXPECT_EQ ("SIM0000001",
               trees.runtime.getChildWithName (CommProperties::CommPropertiesId)[CommProperties::HardwareSerialNumberId]
                   .toString());
}

TEST_F (LumoCommRequestsTest, EachFailedRequestReportsItsOwnTextAndRestoresItsValue)
{
    startAndConnect();
    ASSERT_TRUE (settle());

    for (const auto& row : failedRequests())
    {
        SCOPED_TRACE (row.name);
        if (row.before)
        {
            row.before (observer->record);
            // Has to finish before the log is cleared below, or this SET would be taken for one
            // caused by the restore.
            ASSERT_TRUE (waitForIdle()); // the value's own SET, if it has one
        }
        // The error list is static and keeps growing from row to row, so only the difference from
        // this count says anything about the current row.
        const auto critical = CommProperties::getCriticalCommsErrors().size();
        forgetRequests();
        // Also for a resend, so a late answer cannot bring a value after the restore.
        instrument.scriptAckError (SimulatedInstrument::typeGet, row.group, row.parameter,
                                   SimulatedInstrument::errorInvalidParameterId, 10);

        row.request (*comm);
        // Waiting for the GET to arrive first makes sure that the idle state seen next comes after
        // the request.
        ASSERT_TRUE (waitForRequests (SimulatedInstrument::typeGet, row.group, row.parameter));
        ASSERT_TRUE (waitForIdle());
        // The restored value is checked below, so its posted write has to run first.
        ASSERT_TRUE (MessageLoopWait::runPostedMessages (20000));

        if (row.criticalText != nullptr)
        {
            EXPECT_TRUE (criticalErrorReported (row.criticalText));
        }
        EXPECT_EQ (critical + (row.criticalText != nullptr ? 1 : 0), CommProperties::getCriticalCommsErrors().size());
        if (row.generalText != nullptr)
        {
            EXPECT_TRUE (generalErrorReported (row.generalText));
        }
        if (row.check)
            row.check (observer->record);

        // A restore is never sent back to the instrument.
        MessageLoopWait::pumpFor (50);
        ASSERT_TRUE (waitForIdle());
        // The log was cleared after the starting value was sent, so any SET found here would be
        // the default or old value going back out.
        for (const auto& r : uniqueRequests())
            EXPECT_NE (SimulatedInstrument::typeSet, r.type()) << describeRequests();
        // Unused refusals would otherwise still answer later requests for the same parameter.
        instrument.clearScriptedErrors();
    }
}

TEST_F (LumoCommRequestsTest, RequestPropertiesPollEveryTimeAndNothingWhileNotConnected)
{
    start();
    // The property acts as a trigger. A ValueTree notifies its listeners only when a value
    // changes, so flipping it makes every call count, where writing the same value twice would
    // not.
    observer->record.toggleValue (P::RequestPresetCrcsPropertyId, false);
    observer->record.toggleValue (P::RequestAmpVolumePropertyId, false);
    EXPECT_EQ (0, comm->getSendQueueSize());

    ASSERT_TRUE (comm->connectOverSerial (instrument.getPortPath()));
    // Some of the parameters toggled below are also polled by timer, and a poll in between would
    // break the exact comparison at the end.
    comm->stopPollTimers();
    ASSERT_TRUE (settle());
    // Drops the requests of the connection itself, which are not part of this check.
    forgetRequests();

    observer->record.toggleValue (P::RequestAmpVolumePropertyId, false);
    // Repeated on purpose: two toggles must give two requests, not one merged request.
    observer->record.toggleValue (P::RequestAmpVolumePropertyId, false);
    observer->record.toggleValue (P::RequestLooperCrcsPropertyId, false);
    observer->record.toggleValue (P::RequestBatteryChargePercentPropertyId, false);
    observer->record.toggleValue (P::RequestTransportStatePropertyId, false);
    observer->record.toggleValue (P::RequestPresetCrcsPropertyId, false);
    // The preset checksums are toggled last, so once their GET has arrived the earlier ones should
    // be in the log too.
    ASSERT_TRUE (waitForRequests (SimulatedInstrument::typeGet, 3, 23));
    ASSERT_TRUE (waitForIdle());

    std::vector<std::pair<int, int>> asked;
    for (const auto& r : uniqueRequests())
        asked.push_back ({ r.group(), r.parameter() });
    // Nothing is filtered here, neither polls nor SETs, so the match also shows that no further
    // request was sent. The order is that of the toggles, with { 3, 1 } twice.
    EXPECT_EQ ((std::vector<std::pair<int, int>> { { 3, 1 }, { 3, 1 }, { 3, 20 }, { 3, 15 }, { 7, 1 }, { 3, 23 } }),
               asked);
}
