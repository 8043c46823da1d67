// Content pushes and reads of the command layer against the simulated
// instrument over a pseudo-terminal: what the instrument receives for each
// change of the tree, and what the tree holds after each read.
#include "support/ContentLinkFixture.h"

#include "device/protocol/LumoContentReads.h"
#include "device/protocol/LumoContentWrites.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using P = LumoDeviceProperties;

// The tree holds binary content as Base64 text, so expected values are encoded the same way before
// they are compared.
juce::String base64Of (const Bytes& bytes)
{
    return juce::Base64::toBase64 (bytes.data(), bytes.size());
}

// Keeps the order of the records, which makes a comparison with a list from the tree sensitive to
// order as well as content.
juce::StringArray textsOf (const std::vector<Bytes>& records)
{
    juce::StringArray texts;
    for (const auto& r : records)
        texts.add (base64Of (r));
    return texts;
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
struct LumoCommContentTest : public ContentLinkFixture
{
};
} // namespace

TEST_F (LumoCommContentTest, SeekerAndModifierChangesArePushedAndSaved)
{
    const auto seekers = SimulatedContentSource::pattern (28 * 3, 4);
    // One run of 84 bytes is cut into three records of 28, so a record sent twice or out of order
    // shows up in the comparison below.
    std::vector<Bytes> records { Bytes (seekers.begin(), seekers.begin() + 28),
                                 Bytes (seekers.begin() + 28, seekers.begin() + 56),
                                 Bytes (seekers.begin() + 56, seekers.end()) };
    view().setSeekers (LumoMode::Drums, textsOf (records));
    view().setModifiers (LumoMode::Lead, textsOf ({ SimulatedContentSource::pattern (177, 2) }));
    ASSERT_TRUE (waitUntilIdle());

    // Blocks arrive in the order the lists were set: three seeker blocks, one per record, then the
    // single modifier block.
    const auto pushed = endpoint.getPushedBlocks();
    ASSERT_EQ (pushed.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (pushed[i].blobType, TYPE_MR_SKR);
        // Three bytes precede each record, the third being the mode: 3 + 28 = 31 here, and 3 + 177
        // = 180 for the modifier.
        ASSERT_EQ (pushed[i].bytes.size(), 31u);
        EXPECT_EQ (pushed[i].bytes[2], 3); // Drums
        EXPECT_EQ (Bytes (pushed[i].bytes.begin() + 3, pushed[i].bytes.end()), records[i]);
    }
    EXPECT_EQ (pushed[3].blobType, TYPE_MODIFIER);
    EXPECT_EQ (pushed[3].bytes.size(), 180u);
    // Each list is saved once, however many records it has: three seekers and one modifier give
    // two saves.
    EXPECT_EQ (endpoint.getSaves(), (std::vector<uint16_t> { 9, 8 }));

    // An empty list sends nothing, not even a save; a bad text refuses its list.
    instrument.clearRecord();
    LogLineRecorder log;
    view().setSeekers (LumoMode::Bass, {});
    // The first text is valid, yet it must not be sent either: the list is checked as a whole
    // before any of it goes out.
    view().setModifiers (LumoMode::Bass, { base64Of (SimulatedContentSource::pattern (177, 1)), "not Base64!" });
    ASSERT_TRUE (waitUntilIdle());
    // clearRecord() does not reset what the endpoint has collected, so the totals are still the
    // four blocks and two saves from above.
    EXPECT_EQ (endpoint.getPushedBlocks().size(), 4u);
    EXPECT_EQ (endpoint.getSaves().size(), 2u);
    EXPECT_EQ (log.count ("ERROR --- queueModifierData (record 2 of 2)"), 1) << log.text();
}

TEST_F (LumoCommContentTest, ALoopGoesAsTransportMetadataTransportEvents)
{
    auto loop = P::findPartChild (view().valueTree, P::LoopDataId, P::ModePropertyId, LumoMode::Chords);
    ASSERT_TRUE (loop.isValid());
    loop.setProperty (LumoLoopData::NBarsPropertyId, 4, nullptr);
    loop.setProperty (LumoLoopData::EventDataPropertyId, base64Of (SimulatedContentSource::pattern (1200, 3)), nullptr);
    // This toggle is what starts the push. The two properties set before it add no requests of
    // their own, as the exact label list below shows.
    view().toggleValue (P::ChordsLoopsChangedPropertyId, false);
    ASSERT_TRUE (waitUntilIdle());
    // "bulk 6" is the metadata and "bulk 5" an event chunk. The second transport request has to
    // come after the metadata and before the first events.
    EXPECT_EQ (requestLabels(),
               (std::vector<juce::String> { "transport 6", "bulk 6", "transport 6", "bulk 5", "bulk 5", "bulk 5" }));
    const auto pushed = endpoint.getPushedBlocks();
    ASSERT_EQ (pushed.size(), 4u); // metadata, then the events in three chunks
    EXPECT_EQ (pushed[0].bytes.size(), 24u);
    // The bar count set above. In a pushed block it sits at byte 20, while the read test finds it
    // at bytes 16 and 17 of the metadata record.
    EXPECT_EQ (pushed[0].bytes[20], 4);
    // The last chunk carries what remains of the 1200 event bytes: 200, behind 12 leading bytes.
    EXPECT_EQ (pushed[3].bytes.size(), 12u + 200u);

    // An empty loop: transport 6, metadata, transport 6 and nothing else.
    instrument.clearRecord();
    loop.setProperty (LumoLoopData::EventDataPropertyId, juce::String(), nullptr);
    view().toggleValue (P::ChordsLoopsChangedPropertyId, false);
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (requestLabels(), (std::vector<juce::String> { "transport 6", "bulk 6", "transport 6" }));
}

TEST_F (LumoCommContentTest, CurvesAndUserParametersArePushedFromTheTree)
{
    view().setEventCurveAssignments (LumoMode::Chords, base64Of (Bytes (14, 1)));
    // Deliberately longer than a curve block can hold. The surplus is cut rather than refused: 3
    // leading bytes and 256 of the 300 make the 259 expected below.
    view().setBezierCurves (LumoMode::Bass, base64Of (SimulatedContentSource::pattern (300, 2)));
    view().toggleValue (P::SendUserConfigPropertyId, false);
    ASSERT_TRUE (waitUntilIdle());

    const auto pushed = endpoint.getPushedBlocks();
    ASSERT_EQ (pushed.size(), 3u);
    EXPECT_EQ (pushed[0].blobType, TYPE_EVENT_CURVES);
    ASSERT_EQ (pushed[0].bytes.size(), 17u);
    // The mode byte again, here 1 for Chords.
    EXPECT_EQ (pushed[0].bytes[2], 1);
    EXPECT_EQ (pushed[1].blobType, TYPE_BEZIER);
    EXPECT_EQ (pushed[1].bytes.size(), 259u);
    EXPECT_EQ (pushed[2].blobType, TYPE_USER_PARAMS);
    ASSERT_EQ (pushed[2].bytes.size(), 86u);
    EXPECT_EQ (pushed[2].bytes[2], 5); // gestureGyroMinRate's default
    // Unlike seekers and modifiers, curves and user parameters are pushed without a save.
    EXPECT_TRUE (endpoint.getSaves().empty());

    // A record shorter than its block is refused and logged.
    LogLineRecorder log;
    view().setGestureCurveAssignments (LumoMode::Lead, base64Of (Bytes (46, 1)));
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (endpoint.getPushedBlocks().size(), 3u);
    EXPECT_EQ (log.count ("ERROR --- queueGestureCurveAssignments"), 1) << log.text();
}

TEST_F (LumoCommContentTest, ReadsFillThePartsContentAndEchoNothing)
{
    auto& bass = content.parts[LumoMode::Bass];
    // All seven reads are queued back to back, so this also covers reads waiting behind one
    // another in the bulk queue.
    comm->queueRequestModifierData (LumoMode::Bass);
    comm->queueRequestSeekerData (LumoMode::Bass);
    comm->queueRequestLooperMetadata (LumoMode::Bass);
    comm->queueRequestLooperEventData (LumoMode::Bass);
    comm->queueRequestBezierCurves (LumoMode::Bass);
    comm->queueRequestEventCurveAssignments (LumoMode::Bass);
    comm->queueRequestGestureCurveAssignments (LumoMode::Bass);
    ASSERT_TRUE (waitUntilIdle());

    // The checks go through the view's record, not the layer's own, which proves that the content
    // reached the shared tree.
    EXPECT_EQ (view().getRawModifierList (LumoMode::Bass), textsOf (bass.modifiers));
    EXPECT_EQ (view().getRawSeekerList (LumoMode::Bass), textsOf (bass.seekers));
    EXPECT_EQ (view().bassLoopData.valueTree[LumoLoopData::EventDataPropertyId].toString(), base64Of (bass.loopEvents));
    const auto& m = bass.loopMetadata;
    // The index is an unsigned 32-bit value. Comparing as int64 keeps one above 0x7FFFFFFF from
    // turning negative.
    EXPECT_EQ ((juce::int64) view().bassLoopData.valueTree[LumoLoopData::WriteIndexPropertyId],
               (juce::int64) juce::ByteOrder::littleEndianInt (m.data()));
    // Two bytes, low byte first: 4 and 1 would mean 260 bars.
    EXPECT_EQ ((int) view().bassLoopData.valueTree[LumoLoopData::NBarsPropertyId], m[16] | (m[17] << 8));
    auto node = view().valueTree;
    EXPECT_EQ (P::findPartChild (node, P::BezierCurvesId, P::BezierCurvesModePropertyId,
                                 LumoMode::Bass)[P::BezierCurvesDataPropertyId]
                   .toString(),
               base64Of (bass.bezierCurves));
    EXPECT_EQ (P::findPartChild (node, P::EventCurveAssignmentsId, P::EventCurveAssignmentsModePropertyId,
                                 LumoMode::Bass)[P::EventCurveAssignmentsDataPropertyId]
                   .toString(),
               base64Of (bass.eventCurves));
    EXPECT_EQ (P::findPartChild (node, P::GestureCurveAssignmentsId, P::GestureCurveAssignmentsModePropertyId,
                                 LumoMode::Bass)[P::GestureCurveAssignmentsDataPropertyId]
                   .toString(),
               base64Of (bass.gestureCurves));

    // The record reads ended once the announced records had come (three
    // modifiers need two requests of eight, four seekers one of two); the
    // loop events took all nine.
    int modifierRequests = 0, seekerRequests = 0, eventRequests = 0;
    for (const auto& r : endpoint.getPullRequests())
    {
        // Each comparison adds 1 or 0, so the three sums count the requests per blob type.
        modifierRequests += r.blobType == TYPE_MODIFIER;
        seekerRequests += r.blobType == TYPE_MR_SKR;
        eventRequests += r.blobType == TYPE_ML_DATA_XFER;
    }
    // The request counts below hold only for these list sizes, so a change to the simulated
    // content must fail here first.
    ASSERT_EQ (bass.modifiers.size(), 3u);
    ASSERT_EQ (bass.seekers.size(), 4u);
    EXPECT_EQ (modifierRequests, 2);
    EXPECT_EQ (seekerRequests, 1);
    EXPECT_EQ (eventRequests, 9);
    // Reads write to the same tree whose changes trigger pushes, so content just received must not
    // be sent back to the instrument.
    EXPECT_TRUE (nothingWrittenBack());
}

TEST_F (LumoCommContentTest, ACrcMismatchIsLoggedAndTheContentKept)
{
    LogLineRecorder log;
    // A read with correct CRCs comes first, so that the mismatches logged later can only stem from
    // the corrupted ones.
    comm->queueRequestSeekerData (LumoMode::Bass);
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (log.count ("CRC mismatch"), 0) << log.text();

    content.corruptCrcs = true;
    comm->queueRequestSeekerData (LumoMode::Chords);
    comm->queueRequestBezierCurves (LumoMode::Chords);
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (log.count ("ERROR --- queueRequestSeeker (Chords): CRC mismatch in 1 received block"), 1) << log.text();
    EXPECT_EQ (log.count ("ERROR --- queueRequest(TYPE_BEZIER) Curves (Chords): CRC mismatch"), 1);
    // A mismatch is only reported: the received seekers are still written to the tree.
    EXPECT_EQ (view().getRawSeekerList (LumoMode::Chords), textsOf (content.parts[LumoMode::Chords].seekers));
}

TEST_F (LumoCommContentTest, AFullModifierListTakesEveryRequest)
{
    // A reference, so after setModifiers() it shows the new list. The local vector is moved from
    // and can't serve for the comparison.
    const auto& lead = content.parts[LumoMode::Lead];
    std::vector<SimulatedContentSource::Bytes> full;
    for (int i = 0; i < LumoContentReads::modifierCount; ++i)
        full.push_back (SimulatedContentSource::pattern (177, 50 + i));
    content.setModifiers (LumoMode::Lead, std::move (full));
    comm->queueRequestModifierData (LumoMode::Lead);
    ASSERT_TRUE (waitUntilIdle());
    // A full list gives no reason to stop early, so all eight requests go out, against two for the
    // three modifiers in the read test.
    EXPECT_EQ (endpoint.getPullRequests().size(), 8u);
    EXPECT_EQ (view().getRawModifierList (LumoMode::Lead), textsOf (lead.modifiers));
}

TEST_F (LumoCommContentTest, AFailedFirstRequestReportsAndWritesTheDefaults)
{
    // A value other than the default, so that the 0 expected below proves the failed read wrote
    // it.
    view().drumsLoopData.setValue (7, LumoLoopData::NBarsPropertyId, false);
    LogLineRecorder log;
    // The first chunk of each read is refused, one read at a time (a chunk
    // the transport writes again must not take the next read's error).
    const std::function<void()> reads[] = { [this] { comm->queueRequestSeekerData (LumoMode::Drums); },
                                            [this] { comm->queueRequestLooperMetadata (LumoMode::Drums); },
                                            [this] { comm->queueRequestEventCurveAssignments (LumoMode::Bass); } };
    for (const auto& read : reads)
    {
        // Group 1, parameter 4 is the SET that carries bulk blocks, the same one requestLabels()
        // looks for.
        instrument.scriptAckError (SimulatedInstrument::typeSet, 1, 4, 5, 1);
        read();
        ASSERT_TRUE (waitUntilIdle());
        // An error left unused would otherwise hit the following read.
        instrument.clearScriptedErrors();
    }

    const auto drums = view().getRawSeekerList (LumoMode::Drums);
    // The defaults replace the whole list with four records, not just the part covered by the
    // failed request.
    ASSERT_EQ (drums.size(), 4);
    EXPECT_EQ (drums[0], "AAEAAAgAAAAAAAAAAAAAAAAAAAD/fwAAfwAAAA==");
    EXPECT_EQ ((int) view().drumsLoopData.valueTree[LumoLoopData::NBarsPropertyId], 0);
    EXPECT_EQ (P::findPartChild (view().valueTree, P::EventCurveAssignmentsId, P::EventCurveAssignmentsModePropertyId,
                                 LumoMode::Bass)[P::EventCurveAssignmentsDataPropertyId]
                   .toString(),
               base64Of (Bytes (14, 1)));

    const auto text = log.text();
    const auto seekerReport = text.indexOf ("Failed queueRequestSeeker (Drums) - setting to defaults");
    EXPECT_GE (seekerReport, 0) << text;
    // The search starts at the seeker report, so the transfer's own error line must come after it.
    // A missing line gives -1 and fails too.
    EXPECT_GT (text.indexOf (seekerReport, "queueBulkTransfer - done_error - command reported an error"), seekerReport);
    EXPECT_EQ (log.count ("Failed queueRequestLooperMetadata (Drums) - setting to defaults"), 1);
    EXPECT_EQ (log.count ("Failed queueRequest(TYPE_EVENT_CURVES) Curves (Bass) - setting to defaults"), 1);
}

TEST_F (LumoCommContentTest, AQuietReadTheInstrumentRefusesChangesNothing)
{
    LogLineRecorder log;
    // Taken before the read because, unlike the failed reads in the previous test, this one must
    // leave the list as it was and write no defaults.
    const auto before = view().getRawModifierList (LumoMode::Chords);
    endpoint.scriptTransmitStatus (0, 1); // TX_OP_FAILED
    comm->queueRequestModifierData (LumoMode::Chords);
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (view().getRawModifierList (LumoMode::Chords), before);
    EXPECT_EQ (log.count ("critical comms error"), 0) << log.text();
}
