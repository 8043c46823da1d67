// The second-generation layer over the loopback MIDI backend: a message the
// MIDI transport gives up on fails its command as a serial time-out does.

#include "support/LumoCommFixture.h"

#include "device/link/MidiIo.h"
#include "device/protocol/PavonaComm.h"
#include "support/SimulatedBulkEndpoint.h"
#include "support/SimulatedFileSystem.h"
#include "support/SimulatedMidiInstrument.h"

namespace
{
using P = LumoDeviceProperties;
using TestPavonaComm = SerialTestLayer<PavonaComm>;

/** The layer connected over MIDI to the simulated instrument and its file
    system, its poll timers stopped. */
struct PavonaCommMidiTest : public ::testing::Test
{
    // Every message the transport gives up on is sent this many times.
    static constexpr int transmissions = NuvraCommMidi::resendLimit + 1;

    void SetUp() override
    {
        midiInstrument.setSystemInfo (1, 0, 0, 512);
        auto* io = MidiIo::getInstance();
        io->setWantedInputName ("Nuvrasol Lumo 2");
        io->setWantedOutputName ("Nuvrasol Lumo 2");
        comm = std::make_unique<TestPavonaComm>();
        comm->init (trees.persistent, trees.runtime);
        comm->stopPollTimers();
        observer = std::make_unique<StateObserver> (trees.runtime);
        ASSERT_TRUE (comm->connectOverMidi());
        ASSERT_TRUE (
            MessageLoopWait::until ([this] { return comm->getSendQueueSize() == 0 && ! comm->isSendBusy(); }, 20000));
        midiInstrument.clearRecord();
    }

    void TearDown() override
    {
        observer.reset();
        comm.reset(); // before the transport's ports go
        MidiIo::deleteInstance();
    }

    size_t distinctRequestsOf (uint8_t type, int group, int parameter) const
    {
        size_t n = 0;
        for (const auto& r : midiInstrument.getDistinctRequests())
            n += r.type() == type && r.group() == group && r.parameter() == parameter ? 1 : 0;
        return n;
    }

    TestDeviceTrees trees;
    LoopbackMidiBackend backend;
    SimulatedMidiInstrument midiInstrument { backend, "Nuvrasol Lumo 2", "lumo" };
    SimulatedBulkEndpoint bulk { midiInstrument, 512 };
    SimulatedFileSystem files { midiInstrument, bulk };
    std::unique_ptr<TestPavonaComm> comm;
    std::unique_ptr<StateObserver> observer;
};
} // namespace

TEST_F (PavonaCommMidiTest, APollWhoseAnswerIsLostIsAskedForAgain)
{
    ASSERT_FALSE (comm->getHighPriorityPolls().empty());
    const auto& first = comm->getHighPriorityPolls().front();
    const auto group = (int) first.group, parameter = (int) first.parameter;

    // The first poll of the tick and all its resends go unanswered.
    midiInstrument.ignoreNext (transmissions);
    comm->tickHighPriority();
    ASSERT_TRUE (MessageLoopWait::until (
        [&]
        {
            return distinctRequestsOf (SimulatedInstrument::typeGet, group, parameter) == 1 &&
                   comm->getSendQueueSize() == 0 && ! comm->isSendBusy();
        },
        30000));

    comm->tickHighPriority();
    EXPECT_TRUE (MessageLoopWait::until (
        [&] { return distinctRequestsOf (SimulatedInstrument::typeGet, group, parameter) == 2; }, 20000));
    EXPECT_EQ (comm->getDeviceDetectionState(), DeviceDetectionState::connected);
}

TEST_F (PavonaCommMidiTest, AfterABulkStepWhoseAnswerIsLostTheNextListingIsItsOwnFolders)
{
    files.addFile ("/Songs", "one.nuvrasong", { 'a' });
    files.addFile ("/Presets/Lead", "two.nuvrapreset", { 'b' });
    std::vector<std::pair<juce::String, juce::String>> heard;
    auto& state = observer->record;
    state.onFileListDirectoryData = [&] (juce::String data)
    { heard.emplace_back (state.valueTree[P::FileListDirectoryPathPropertyId].toString(), data); };

    // The listing's first step and all its resends go unanswered.
    midiInstrument.ignoreNext (transmissions);
    state.doFileListDirectory ("/Songs");
    ASSERT_TRUE (MessageLoopWait::until (
        [&]
        {
            return midiInstrument.getRequestCount() >= (size_t) transmissions && comm->getSendQueueSize() == 0 &&
                   ! comm->isSendBusy();
        },
        30000));
    EXPECT_EQ (comm->getBulkQueueSize(), 0);

    state.doFileListDirectory ("/Presets/Lead");
    ASSERT_TRUE (MessageLoopWait::until ([&] { return ! heard.empty(); }, 20000));
    MessageLoopWait::runPostedMessages (5000);
    ASSERT_EQ (heard.size(), 1u);
    EXPECT_EQ (heard[0].first, "/Presets/Lead");
    EXPECT_TRUE (heard[0].second.startsWith ("two.nuvrapreset ")) << heard[0].second;
    EXPECT_EQ (comm->getBulkQueueSize(), 0);
}
