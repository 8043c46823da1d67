/*
 * Exercises the link's send queue against simulated instruments: sequence bytes, placement,
 * commands dropped without a connection, marks on poll entries, tokens and oversize payloads. One
 * entry at a time holds the send slot until an answer, a failure or a reset frees it, and the next
 * one then runs. Most tests therefore queue their commands, send a token behind them and wait for
 * its return before they read the counters and the requests the instrument recorded.
 */
#include "device/link/CommLinkFixture.h"

#include "device/link/MidiIo.h"
#include "device/link/NuvraCommMidi.h"
#include "foundation/NuvraLogger.h"

#include "support/LogLineRecorder.h"
#include "support/SimulatedMidiInstrument.h"

using Action = SendQueueAction;

namespace
{
// Takes plain int literals and keeps the low byte of each, so expected payloads can be written
// without casts.
std::vector<juce::uint8> bytes (std::initializer_list<int> values)
{
    std::vector<juce::uint8> result;
    for (auto v : values)
        result.push_back ((juce::uint8) v);
    return result;
}
} // namespace

using CommSendQueueTest = CommLinkFixture;

TEST_F (CommSendQueueTest, SequenceBytesRunFromZeroTo254ThenWrapToZero)
{
    LogLineRecorder log;
    start();

    // More than 255, so that the wrap falls within the run.
    constexpr int commands = 300;
    std::atomic<int> getFailures { 0 }, setFailures { 0 };
    for (int i = 0; i < commands; ++i)
        comm->queueGetCommand ("queueTestGet", 7, 4, { 9 }, nullptr, [&] { ++getFailures; });
    comm->queueSetCommand (
        "queueTestSet", 7, 4, { 9 }, nullptr, [&] { ++setFailures; }, Comm::IsManuallyQueued::yes);

    // The token is queued last, so its return means that the GETs and the SET before it have
    // completed or failed.
    ASSERT_TRUE (tokens->roundTrip (1));
    // A loaded machine can hold the instrument's answer back past the
    // transport's last resend: such a time-out, logged, is the only failure
    // allowed, and the command keeps its sequence byte.
    const auto timeouts = log.count ("Comm::packetTimedOut with sequence number: ");
    EXPECT_EQ (getFailures.load() + setFailures.load(), timeouts);
    EXPECT_EQ (comm->getReplyCount(), commands - getFailures.load());

    // The system-info request took the transport's first sequence byte.
    const auto requests = instrument.getDistinctRequests();
    // The two extra requests are the system-info request at the front and the SET at the end.
    // Resent frames are not counted twice.
    ASSERT_EQ ((int) requests.size(), commands + 2);
    // Byte 255 is never used: frame 254 carries 254, frame 255 carries 0, and the last one, frame
    // 301, carries 46.
    for (size_t i = 0; i < requests.size(); ++i)
        ASSERT_EQ (requests[i].sequence, i % 255) << "frame " << i;

    // A payload starts with its type, 2 for a GET and 3 for a SET, then the group, the parameter
    // with its high byte first, and the data.
    EXPECT_EQ (requests[0].payload, bytes ({ 2, 1, 0, 1 }));
    EXPECT_EQ (requests[0].version, CommsSignatureVersion2);
    EXPECT_EQ (requests[1].payload, bytes ({ 2, 7, 0, 4, 9 }));
    EXPECT_EQ (requests.back().payload, bytes ({ 3, 7, 0, 4, 9 }));
    // The link adopts the signature version the instrument answered.
    EXPECT_EQ (requests.back().version, CommsSignatureVersion2);

    // The link stops and the log writer drains before the recorder goes, so
    // that no line is handed to it once it is gone.
    comm.reset();
    EXPECT_TRUE (NuvraLogger::getInstance().waitUntilFlushed (60000));
}

TEST_F (CommSendQueueTest, FrontPlacementOvertakesWaitingEntriesButNotTheActiveOne)
{
    start();

    Recorder performed;
    // Holds the send slot: it writes nothing, so nothing completes it.
    comm->addToSendQueue (
        [&] (Action a)
        {
            // The callable can be run with other actions too; only perform means that the entry
            // got its turn.
            if (a == Action::perform)
                performed.add ("active");
        },
        "holder", Comm::QueuePlacement::back, 0);
    // Without this wait the holder might still be queued when the front entry arrives, and would
    // be overtaken as well.
    ASSERT_TRUE (TestComm::waitFor ([&] { return performed.size() == 1; }, 5000));

    // These names are added by the success callables, so the list shows the order in which the
    // three commands complete.
    for (auto name : { "A", "B", "C" })
        comm->queueGetCommand (
            name, 7, 4, {}, [&performed, name] { performed.add (name); }, nullptr);

    comm->addToSendQueue (
        [&] (Action a)
        {
            if (a != Action::perform)
                return;
            performed.add ("front");
            // Sends a GET of group 7, parameter 4 directly. Its reply frees the slot for A and is
            // one of the four counted at the end.
            comm->sendPayloadOfType (2, { 7, 0, 4 }, Comm::ResponseToMsgExpected::yes, Comm::OnlySendIfConnected::yes,
                                     Comm::CommsVersionToUse::inUse);
        },
        "front", Comm::QueuePlacement::front, 0);

    // The front entry and A, B and C; the active holder has already left the queue.
    EXPECT_EQ (comm->getSendQueueSize(), 4);
    // The holder gets no answer, so its slot has to be freed by hand before the others can run.
    comm->resetActiveSendEvent();

    ASSERT_TRUE (tokens->roundTrip (2));
    EXPECT_EQ (performed.get(), juce::StringArray ({ "active", "front", "A", "B", "C" }));
    EXPECT_EQ (comm->getReplyCount(), 4);
}

TEST_F (CommSendQueueTest, CommandsQueuedWhileNotConnectedNeverRunNorCallTheirCallables)
{
    start (false);

    std::atomic<int> calls { 0 };
    // Starts true, the state of a poll that is under way, so the check at the end can tell whether
    // dropping the command touched it.
    std::atomic<bool> pollFlag { true };
    const auto count = [&] { ++calls; };

    // The same counter serves as success and failure callable, so a call of either kind would
    // show.
    const std::function<void()> queuers[] = {
        [&] { comm->queueCommand ("queueCommand", 3, 7, 7, { 1 }, count, count, Comm::IsManuallyQueued::no); },
        [&] { comm->queueGetCommand ("queueGetCommand", 7, 7, {}, count, count); },
        [&] { comm->queueSetCommand ("queueSetCommand", 7, 7, { 1 }, count, count, Comm::IsManuallyQueued::yes); },
        [&] { comm->queuePollCommand ("queuePollCommand", 7, 7, &pollFlag); },
    };

    for (auto state : { DeviceDetectionState::openingNewComms, DeviceDetectionState::getList,
                        DeviceDetectionState::waitingForSystemInfo })
    {
        comm->setDeviceDetectionState (state);
        for (auto& queue : queuers)
            queue();
        // Checked straight after queuing: the commands are refused on entry and not held back
        // until a connection exists.
        EXPECT_EQ (comm->getSendQueueSize(), 0);
    }

    ASSERT_TRUE (comm->connectOverSerial (instrument.getPortPath(), 10000));
    ASSERT_TRUE (tokens->roundTrip (3));

    EXPECT_EQ (calls.load(), 0);
    EXPECT_TRUE (pollFlag.load()); // a dropped poll keeps its flag until a reset clears it
    const auto requests = instrument.getDistinctRequests();
    // A command kept from the time before the connection would appear here as a second request.
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].parameter(), 1); // only the system-info request went out
}

TEST_F (CommSendQueueTest, AManualSetMarksTheFirstMatchingHighPriorityPollAndOnlySetsAreStamped)
{
    // Flags start set, so the poll timers leave these entries alone.
    std::atomic<bool> flags[3] = { true, true, true };
    comm->onDerivedInit = [&] (TestComm& c)
    {
        auto add = [&] (int index, int group, int parameter)
        {
            PollEntry entry;
            entry.inFlight = &flags[index];
            entry.group = (juce::uint8) group;
            entry.parameter = (juce::uint16) parameter;
            c.getHighPriorityPolls().push_back (entry);
        };
        // The first two entries share group and parameter, so a mark that went to every match, or
        // to the last one, would show on the second.
        add (0, 7, 7);
        add (1, 7, 7);
        add (2, 1, 3);
    };
    start();
    auto& polls = comm->getHighPriorityPolls();

    comm->queueSetCommand ("queueTempo", 7, 7, { 0, 120 }, nullptr, nullptr, Comm::IsManuallyQueued::no);
    // The mark is set within the queue call itself, so it can be read at once.
    EXPECT_TRUE (polls[0].pendingSet.load());
    EXPECT_FALSE (polls[1].pendingSet.load());
    ASSERT_TRUE (tokens->roundTrip (4));
    // The time stamp is read only after the token is back, when the SET has had its turn in the
    // queue. Zero means that the entry was never stamped.
    EXPECT_NE (polls[0].pendingSince.load(), 0u);
    EXPECT_EQ (polls[1].pendingSince.load(), 0u);

    // A manually queued SET and a SET of an unpolled value mark nothing.
    comm->queueSetCommand ("queueOther", 1, 3, { 1 }, nullptr, nullptr, Comm::IsManuallyQueued::yes);
    comm->queueSetCommand ("queueUnpolled", 9, 9, { 1 }, nullptr, nullptr, Comm::IsManuallyQueued::no);
    ASSERT_TRUE (tokens->roundTrip (5));
    EXPECT_FALSE (polls[2].pendingSet.load());
    EXPECT_EQ (polls[2].pendingSince.load(), 0u);

    // A GET never stamps, even for a pending entry.
    polls[2].pendingSet = true;
    // Aimed at the same group and parameter as the entry just marked, so a stamp made by a GET
    // would land there.
    comm->queueGetCommand ("queueGet", 1, 3, {}, nullptr, nullptr);
    ASSERT_TRUE (tokens->roundTrip (6));
    EXPECT_EQ (polls[2].pendingSince.load(), 0u);
    EXPECT_FALSE (polls[1].pendingSet.load());
}

TEST_F (CommSendQueueTest, TokensComeBackOnTheMessageThreadInOrderBehindEarlierCommands)
{
    start();

    std::vector<int> repliesWhenHeard;
    // This takes the place of the record's callback, so it has to add to the heard list itself. It
    // runs on the message thread, which also reads both vectors, so they need no lock.
    tokens->record.onUserCallback = [&] (juce::int64 token)
    {
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        tokens->heard.push_back (token);
        repliesWhenHeard.push_back (comm->getReplyCount());
    };

    for (int i = 0; i < 40; ++i)
        comm->queueGetCommand ("queueBatch", 7, 1, {}, nullptr, nullptr);
    tokens->request (11);
    tokens->request (11); // the same token twice is heard twice
    for (int i = 0; i < 10; ++i)
        comm->queueGetCommand ("queueBatch", 7, 1, {}, nullptr, nullptr);
    tokens->request (22);

    ASSERT_TRUE (TestComm::waitFor ([&] { return tokens->heard.size() == 3; }, 10000));
    EXPECT_EQ (tokens->heard, (std::vector<juce::int64> { 11, 11, 22 }));
    ASSERT_EQ (repliesWhenHeard.size(), 3u);
    // Lower bounds only: the link can go on with later commands while the token is still on its
    // way to the message thread. The first token waits for 40 GETs, the last for all 50.
    EXPECT_GE (repliesWhenHeard[0], 40);
    EXPECT_GE (repliesWhenHeard[2], 50);

    // Markers write no message.
    EXPECT_EQ (instrument.getDistinctRequests().size(), 51u);
}

TEST_F (CommSendQueueTest, AnOversizePayloadFailsItsCommandAndTheNextOneGoesOut)
{
    // Over MIDI the packer's limit, over serial the frame's 16-bit length.
    struct Case
    {
        const char* transport;
        int dataBytes;
        int limit;
    };
    // Four header bytes are added to the data: 2004 bytes against a limit of 1784, and 65604
    // against 65528.
    const Case cases[] = { { "midi", 2000, 1784 }, { "serial", 65600, 65528 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.transport);
        restart();
        const bool overMidi = juce::String (c.transport) == "midi";

        LoopbackMidiBackend backend;
        SimulatedMidiInstrument midiInstrument (backend, "Nuvrasol Lumo 2", "lumo");
        midiInstrument.setGetValue (7, 1, { 1 });
        NuvraCommMidi midi;
        // The connection goes before the transport it uses.
        struct ConnectionFirst
        {
            std::unique_ptr<TestComm>& connection;
            // Locals are destroyed in reverse order, so this one, declared after the transport and
            // the backend, goes before them. It also runs when a failed ASSERT leaves the test
            // early. The connection is dropped first and the shared MidiIo after it.
            ~ConnectionFirst()
            {
                connection.reset();
                MidiIo::deleteInstance();
            }
        } connectionFirst { comm };

        if (overMidi)
        {
            auto* io = MidiIo::getInstance();
            // Both names have to match the port name given to the simulated instrument above.
            io->setWantedInputName ("Nuvrasol Lumo 2");
            io->setWantedOutputName ("Nuvrasol Lumo 2");
            start (false);
            midi.connectionProperties.wrap (trees.runtime);
            midi.connectionProperties.setValue (true, CommProperties::allowUsbMidi4AllId, false);
            comm->useTransport (midi);
            // start (false) leaves the link unconnected, so the state is set by hand, and before
            // open(), as the link moves on from it to connected. The wait below also needs the
            // send slot to be free, so that the system-info exchange is over before the test
            // begins.
            comm->setDeviceDetectionState (DeviceDetectionState::waitingForOpenToComplete);
            midi.open();
            ASSERT_TRUE (TestComm::waitFor (
                [&]
                { return comm->getDeviceDetectionState() == DeviceDetectionState::connected && ! comm->isSendBusy(); },
                10000));
        }
        else
        {
            start();
        }
        ASSERT_EQ (Comm::getMaxPayloadLength (*comm->getCurrentTransport()), c.limit);

        std::atomic<int> failed { 0 };
        // Taken before the GET is queued, so that any growth comes from its reply.
        const auto repliesBefore = comm->getReplyCount();
        comm->queueSetCommand (
            "queueOversizeSet", 7, 1, std::vector<juce::uint8> ((size_t) c.dataBytes, 0x55), nullptr, [&] { ++failed; },
            Comm::IsManuallyQueued::yes);
        const auto queuedAt = juce::Time::getMillisecondCounterHiRes();
        comm->queueGetCommand ("queueNextGet", 7, 1, {}, nullptr, nullptr);

        ASSERT_TRUE (TestComm::waitFor ([&] { return comm->getReplyCount() > repliesBefore; }, 10000));
        // The refused command must not hold the slot for as long as an unanswered one would; the
        // next GET goes out right behind it.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - queuedAt, 1000.0);
        EXPECT_EQ (failed.load(), 1);
        // The text gives the whole payload with its four header bytes, so 2000 data bytes are
        // reported as 2004.
        const auto expected = "(queueOversizeSet) payload of " + juce::String (c.dataBytes + 4) +
                              " bytes is longer than the link's limit of " + juce::String (c.limit) +
                              " bytes; the command failed";
        EXPECT_TRUE (CommProperties::getCriticalCommsErrors().contains (expected)) << expected;
        // Nothing of the refused command reached the instrument.
        const auto& heardBy = overMidi ? static_cast<SimulatedInstrument&> (midiInstrument)
                                       : static_cast<SimulatedInstrument&> (instrument);
        // Looks through the full list of requests, resends included, so even a single frame of the
        // SET would be found.
        for (const auto& r : heardBy.getRequests())
            EXPECT_NE (r.type(), SimulatedInstrument::typeSet);
        // The refusal is listed as a critical error, yet it fails only its own command and leaves
        // the link connected.
        EXPECT_EQ (comm->getDeviceDetectionState(), DeviceDetectionState::connected);
    }
}
