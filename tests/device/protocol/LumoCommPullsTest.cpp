// The patch read, and the preset and song pulls: what they queue, in which
// order, and what the tree holds once the simulated instrument has answered.
#include "support/ContentLinkFixture.h"

#include "device/protocol/LumoCommandSet.h"
#include "device/protocol/LumoPatchFieldMap.h"

namespace
{
using P = LumoDeviceProperties;
using Map = LumoPatchFieldMap;

// Compares the view's tree with the content that the simulated instrument served, so expected
// values come from that content and not from copies in the tests.
struct LumoCommPullsTest : public ContentLinkFixture
{

    /** Every read property of the view's patch records equals the simulated block's byte. */
    void expectPatchesRead()
    {
        for (int k = 0; k < Map::numBlocks; ++k)
        {
            // Adds the block number to any failure below, since a property name alone would not
            // tell which block was wrong.
            SCOPED_TRACE (k);
            const auto& block = content.patchBlocks[(size_t) k];
            for (const auto& b : Map::resolve (Map::Records::of (view()), k))
            {
                // Rows that are not read from the instrument have no byte to compare with and are
                // skipped.
                if (b.row->read)
                {
                    // Field numbers run from the block's base, and three bytes come before the
                    // first value. The field at base + 4 is therefore byte 7 of the block.
                    EXPECT_EQ ((int) b.record->valueTree[*b.row->property],
                               block[(size_t) (3 + b.row->field - Map::getBlockBase (k))])
                        << b.row->property->toString();
                }
            }
        }
    }
};

juce::String get (int group, int parameter)
{
    // The group is decimal and the parameter hexadecimal without a prefix: group 3, parameter 20
    // gives "get 3/14". Labels must match those of the fixture character by character.
    return "get " + juce::String (group) + "/" + juce::String::toHexString (parameter);
}

/** The labels of one part's preset pull from the content given. */
std::vector<juce::String> presetPieces (LumoMode::ModeId part, const SimulatedContentSource& content)
{
    // A record read stops once the records the instrument has have come.
    const auto requestsFor = [] (size_t records, size_t bytes) { return (int) ((records * bytes + 499) / 500); };
    const auto& c = content.parts[(size_t) part];
    using C = LumoCommandSet;
    std::vector<juce::String> labels { get (2, C::volumeField (part)) };
    // Drums has no delay request, so its list is one shorter at this point.
    if (part != LumoMode::Drums)
        labels.push_back (get (2, C::delayField (part)));
    labels.push_back (get (2, C::reverbField (part)));
    labels.push_back (get (7, C::quantizeParameter (part)));
    labels.push_back (get (3, C::presetNameParameter (part)));
    // The request count is the total size divided by 500, rounded up. Three records of 177 bytes
    // make 531, and (531 + 499) / 500 gives 2 requests; no records give 0, so the piece is then
    // absent.
    for (int i = 0; i < requestsFor (c.modifiers.size(), 177); ++i)
        labels.push_back ("bulk 1");
    for (int i = 0; i < requestsFor (c.seekers.size(), 28); ++i)
        labels.push_back ("bulk 3");
    labels.push_back ("bulk 6");
    // A fixed nine requests, whatever the content holds, unlike the two record reads above.
    for (int i = 0; i < 9; ++i)
        labels.push_back ("bulk 5");
    labels.push_back ("bulk 7");
    labels.push_back ("bulk 9");
    labels.push_back ("bulk 8");
    // The tuning closes each part's list, which is why the locked pull below takes the Drums
    // tuning for the last GET.
    labels.push_back (get (3, C::tuningParameter (part)));
    return labels;
}
} // namespace

TEST_F (LumoCommPullsTest, APatchReadFillsEveryPatchAndSendsNothingBack)
{
    comm->queueRequestPatchData();
    ASSERT_TRUE (waitUntilIdle());
    expectPatchesRead();
    EXPECT_EQ (requestLabels(), (std::vector<juce::String> { "bulk 11", "bulk 11", "bulk 11", "bulk 11", "bulk 11" }));
    // Filling the tree changes properties that the command layer listens to; the values read must
    // not return to the instrument as SETs.
    EXPECT_TRUE (nothingWrittenBack());
}

TEST_F (LumoCommPullsTest, ASongPullQueuesItsPiecesInOrder)
{
    juce::StringArray progress;
    // Progress texts are not requests and leave no label, so they are collected separately.
    view().onQueueProgressMessage = [&progress] (juce::String text) { progress.add (text); };

    view().toggleValue (P::RequestSongDataPropertyId, false);
    ASSERT_TRUE (waitUntilIdle (60000));

    using C = LumoCommandSet;
    std::vector<juce::String> expected { "transport 6",
                                         get (3, C::kStateSongName),
                                         get (7, C::kLooperTempo),
                                         get (3, C::kStateSongRootNote),
                                         get (3, C::kStateScaleIndex),
                                         "bulk 11",
                                         "bulk 11",
                                         "bulk 11",
                                         "bulk 11",
                                         "bulk 11",
                                         get (3, C::kStatePresetCrcs),
                                         get (3, C::kStateLooperCrcs) };
    // This is the order in which the parts are pulled, and the progress texts checked at the end
    // follow it too.
    for (auto part : { LumoMode::Lead, LumoMode::Bass, LumoMode::Chords, LumoMode::Drums })
    {
        const auto pieces = presetPieces (part, content);
        expected.insert (expected.end(), pieces.begin(), pieces.end());
    }
    const auto labels = requestLabels();
    // Counts the equal labels from the start, so a failure names the first difference instead of
    // printing two long lists. The sizes are tested before indexing, and equal sizes with a full
    // count mean equal lists.
    size_t same = 0;
    while (same < labels.size() && same < expected.size() && labels[same] == expected[same])
        ++same;
    EXPECT_EQ (labels.size(), expected.size());
    EXPECT_EQ (same, expected.size()) << "first difference at " << same << ": "
                                      << (same < labels.size() ? labels[same] : juce::String ("<end>")) << " for "
                                      << (same < expected.size() ? expected[same] : juce::String ("<end>"));
    EXPECT_EQ (progress,
               juce::StringArray ("Downloading Lead", "Downloading Bass", "Downloading Chords", "Downloading Drums"));
}

TEST_F (LumoCommPullsTest, ALockedSongPullEndsWithItsMarkerAndLeavesTheSongInTheTree)
{
    int completions = 0;
    size_t requestsAtCompletion = 0;
    view().onTriggerSongPullComplete = [&]
    {
        ++completions;
        // Taken inside the callback, so it separates the requests made before the marker from
        // those made after it.
        requestsAtCompletion = requestsWithoutResends().size();
    };

    // As the song library does it.
    view().setValue (true, P::DeviceUiLockPropertyId, false);
    view().toggleValue (P::RequestSongDataPropertyId, false);
    // Filed while the pull is still queued; the unlock and the marker must both wait behind the
    // pieces that the pull adds.
    view().setValue (false, P::DeviceUiLockPropertyId, false);
    view().toggleValue (P::QueueSongPullCompletePropertyId, false);
    ASSERT_TRUE (waitUntilIdle (60000));
    // An empty queue does not prove that the callback has run, so it is awaited separately.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return completions == 1; }, 10000));

    // Locked first and unlocked before the marker, which ran after the
    // last GET of the pull, the Drums tuning.
    const auto requests = requestsWithoutResends();
    // Also keeps the last loop over the requests within the list, since that loop runs up to this
    // count.
    ASSERT_LE (requestsAtCompletion, requests.size());
    const auto isLock = [] (const SimulatedInstrument::Request& r, uint8_t value)
    {
        return r.type() == SimulatedInstrument::typeSet && r.group() == 1 &&
               r.parameter() == LumoCommandSet::kSystemDeviceUiLock && r.data() == std::vector<uint8_t> { value };
    };
    ASSERT_FALSE (requests.empty());
    EXPECT_TRUE (isLock (requests.front(), 1));
    // Both start one past the end. If a request is missing, its index stays at requests.size(),
    // which cannot be below requestsAtCompletion, so the checks below fail.
    size_t drumsTuning = requests.size(), unlock = requests.size();
    for (size_t i = 0; i < requests.size(); ++i)
    {
        if (requests[i].type() == SimulatedInstrument::typeGet && requests[i].group() == 3 &&
            requests[i].parameter() == LumoCommandSet::tuningParameter (LumoMode::Drums))
            drumsTuning = i;
        if (isLock (requests[i], 0))
            unlock = i;
    }
    EXPECT_LT (drumsTuning, requestsAtCompletion);
    EXPECT_LT (unlock, requestsAtCompletion);
    for (size_t i = drumsTuning + 1; i < requestsAtCompletion; ++i)
        EXPECT_NE (requests[i].type(), SimulatedInstrument::typeGet) << "a GET after the last piece, at " << i;

    expectPatchesRead();
    EXPECT_EQ (view().valueTree[P::SongNamePropertyId].toString(), "Night");
    // Relies on the mode ids being consecutive from Drums to Lead, as each also indexes
    // content.parts.
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
    {
        const auto& c = content.parts[(size_t) part];
        LumoLoopData loop;
        loop.wrap (P::findPartChild (view().valueTree, P::LoopDataId, P::ModePropertyId, part));
        // The tree keeps loop events as Base64 text, so the served bytes are encoded before
        // comparing.
        EXPECT_EQ (loop.valueTree[LumoLoopData::EventDataPropertyId].toString(),
                   juce::Base64::toBase64 (c.loopEvents.data(), c.loopEvents.size()));
        // For seekers and modifiers only the number of records is compared, not their contents.
        EXPECT_EQ (view().getRawSeekerList ((LumoMode::ModeId) part).size(), (int) c.seekers.size());
        EXPECT_EQ (view().getRawModifierList ((LumoMode::ModeId) part).size(), (int) c.modifiers.size());
    }
    EXPECT_TRUE (nothingWrittenBack());
}
