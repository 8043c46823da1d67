/*
 * Drives the MIDI port manager against a loopback backend, so devices can appear, vanish and send
 * without hardware. The fixture sets the wanted port names on the singleton and listens for its
 * notices. A test then changes the backend's device list, runs one poll by hand or starts the
 * timer, and compares the notices and open ports with what it expects. The last test sends
 * messages through an open input to check the order of listeners and the copy to the thru port.
 */
#include "device/link/MidiIo.h"
#include "support/LoopbackMidiBackend.h"
#include "support/MessageLoopWait.h"

#include <gtest/gtest.h>

namespace
{
// Ports match without being equal to this: "Nuvrasol Lumo 2 Port 1" is opened for it.
const juce::String wanted ("Nuvrasol Lumo 2");

struct Notices : juce::ActionListener
{
    juce::StringArray received;
    void actionListenerCallback (const juce::String& message) override { received.add (message); }
};

struct Listener : MidiIo::MidiListenerType
{
    std::function<void (const juce::MidiMessage&)> onMessage;
    std::atomic<int> calls { 0 };
    void midiCallback (const juce::MidiMessage& m) override
    {
        ++calls;
        if (onMessage)
            onMessage (m);
    }
};

struct MidiIoTest : ::testing::Test
{
    LoopbackMidiBackend backend;
    MidiIo* io = nullptr;
    Notices notices;

    void SetUp() override
    {
        // The backend is a fixture member, so it exists before the singleton is fetched here and
        // outlives the deletion in TearDown.
        io = MidiIo::getInstance();
        io->setWantedInputName (wanted);
        io->setWantedOutputName (wanted);
        io->setWantedThruName ("");
        io->addActionListener (&notices);
    }
    void TearDown() override
    {
        io->removeActionListener (&notices);
        MidiIo::deleteInstance();
    }

    /** Polls once and collects the notices it sent: they are posted to the
        message queue, so once a marker posted after the poll has run, every
        notice has been delivered. */
    juce::StringArray poll()
    {
        // Drops notices from earlier polls, so the result holds just what this one caused.
        notices.received.clear();
        io->managePorts();
        // Shared with the posted callback, which may still run after a timed-out wait has ended
        // this function.
        auto delivered = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        EXPECT_TRUE (MessageLoopWait::until ([&] { return delivered->load(); }, 10000));
        return notices.received;
    }
};
} // namespace

TEST (MidiIoPortStatusTest, TextFormOfEveryNotice)
{
    struct Case
    {
        int status;
        int type;
        const char* text;
    };
    // The fields are sign, kind, name and identifier, joined by "~". Status 1 gives "+", 0 gives
    // "-", and another value such as 7 gives "?".
    const Case cases[] = {
        { 1, 0, "+~In~n~i" },
        { 0, 1, "-~Out~n~i" },
        { 1, 2, "+~Thru~n~i" },
        // 3: the one value of the type's range beyond its kinds (a cast
        // further out has no defined value).
        { 7, 0, "?~In~n~i" },
        { 0, 3, "-~!~n~i" },
    };
    for (const auto& c : cases)
    {
        MidiIo::PortStatus s;
        s.status = c.status;
        s.type = (MidiIo::PortStatus::Type) c.type;
        s.name = "n";
        s.identifier = "i";
        EXPECT_EQ (s.toString(), c.text);
    }
}

TEST_F (MidiIoTest, UnplugAndReplugSendNoticesAndMovePorts)
{
    backend.plugInput ("Some Synth", "synth-in");
    backend.plugInput ("Nuvrasol Lumo 2 Port 1", "lumo-in");
    backend.plugOutput ("Nuvrasol Lumo 2 Port 1", "lumo-out");

    // With an empty wanted thru name, the thru port is still reported, as closed and with empty
    // name and identifier.
    EXPECT_EQ (poll(), (juce::StringArray { "+~In~Nuvrasol Lumo 2 Port 1~lumo-in",
                                            "+~Out~Nuvrasol Lumo 2 Port 1~lumo-out", "-~Thru~~" }));
    EXPECT_EQ (backend.countOpenInputs ("lumo-in"), 1);
    EXPECT_EQ (backend.countOpenOutputs ("lumo-out"), 1);
    EXPECT_FALSE (io->isThruOpen());

    EXPECT_TRUE (poll().isEmpty()); // nothing changed

    backend.unplug ("lumo-in");
    backend.unplug ("lumo-out");
    // A closing notice carries the wanted name, not the device's full one, so "Port 1" is missing
    // here; the identifier still tells which port went.
    EXPECT_EQ (poll(),
               (juce::StringArray { "-~In~Nuvrasol Lumo 2~lumo-in", "-~Out~Nuvrasol Lumo 2~lumo-out", "-~Thru~~" }));
    EXPECT_EQ (backend.countOpenInputs ("lumo-in"), 0);
    EXPECT_FALSE (io->isOutputOpen());

    backend.plugInput ("Nuvrasol Lumo 2 Port 1", "lumo-in");
    backend.plugOutput ("Nuvrasol Lumo 2 Port 1", "lumo-out");
    EXPECT_EQ (poll(), (juce::StringArray { "+~In~Nuvrasol Lumo 2 Port 1~lumo-in",
                                            "+~Out~Nuvrasol Lumo 2 Port 1~lumo-out", "-~Thru~~" }));
}

TEST_F (MidiIoTest, ReorderingKeepsPortsAndALostDeviceIsNotReplacedUntilTheListChanges)
{
    backend.setInputs ({ { "Nuvrasol Lumo 2 A", "a" }, { "Nuvrasol Lumo 2 B", "b" } });
    poll();
    EXPECT_EQ (backend.countOpenInputs ("a"), 1);

    // Same devices in another order: "a" moves from index 0 to 1 but stays open, without a notice.
    backend.setInputs ({ { "Nuvrasol Lumo 2 B", "b" }, { "Nuvrasol Lumo 2 A", "a" } });
    EXPECT_TRUE (poll().isEmpty());
    EXPECT_EQ (backend.countOpenInputs ("a"), 1);

    // "b" also matches the wanted name, yet losing "a" only closes the input in this poll.
    backend.setInputs ({ { "Nuvrasol Lumo 2 B", "b" } });
    EXPECT_EQ (poll(), juce::StringArray { "-~In~Nuvrasol Lumo 2~a" });
    EXPECT_EQ (backend.countOpenInputs ("b"), 0);

    // The added "Other" does not match, but it changes the list, and that makes the poll open "b".
    backend.setInputs ({ { "Nuvrasol Lumo 2 B", "b" }, { "Other", "c" } });
    EXPECT_EQ (poll(), juce::StringArray { "+~In~Nuvrasol Lumo 2 B~b" });
}

TEST_F (MidiIoTest, ClosingPortsThenPollingReopensWithoutADeviceChange)
{
    backend.plugDevice ("Nuvrasol Lumo 2", "lumo");
    io->beginPolling();
    EXPECT_TRUE (io->isTimerRunning());
    EXPECT_TRUE (io->isInputOpen());

    // Closing also stops the timer. The device list stays the same, so the reopening below cannot
    // depend on a change in it.
    io->closePortsImpl();
    EXPECT_FALSE (io->isTimerRunning());
    EXPECT_FALSE (io->isInputOpen());
    EXPECT_EQ (backend.countOpenOutputs ("lumo-out"), 0);

    io->beginPolling();
    EXPECT_TRUE (io->isInputOpen());
    EXPECT_TRUE (io->isOutputOpen());
}

TEST_F (MidiIoTest, FanOutCallsListenersNewestFirstOnceEachThenTheThruPort)
{
    io->setWantedThruName ("Thru Synth");
    backend.plugDevice ("Nuvrasol Lumo 2", "lumo");
    backend.plugOutput ("Thru Synth", "thru");
    poll();
    ASSERT_TRUE (io->isThruOpen());

    std::vector<int> order;
    Listener first, second, third;
    first.onMessage = [&] (auto&) { order.push_back (1); };
    // Removes itself and a listener not yet reached while the message is being handed out; "first"
    // must then miss even this message.
    second.onMessage = [&] (auto&)
    {
        order.push_back (2);
        io->removeInputListener (&second);
        io->removeInputListener (&first);
    };
    third.onMessage = [&] (auto&) { order.push_back (3); };
    io->addInputListener (&first);
    io->addInputListener (&second);
    // Neither the duplicate nor the null below may add a call: the first message gives 3, 2 and
    // not 3, 2, 2.
    io->addInputListener (&second);
    io->addInputListener (nullptr);
    io->addInputListener (&third);

    backend.sendFromDevice ("lumo-in", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    ASSERT_TRUE (backend.waitUntilDelivered (5000));
    EXPECT_EQ (order, (std::vector<int> { 3, 2 }));
    EXPECT_EQ (backend.countSent ("thru"), 1);

    // Only "third" is still registered, so this message appends a single 3.
    backend.sendFromDevice ("lumo-in", juce::MidiMessage::noteOff (1, 60));
    ASSERT_TRUE (backend.waitUntilDelivered (5000));
    EXPECT_EQ (order, (std::vector<int> { 3, 2, 3 }));
    // The listeners are locals that die before TearDown deletes the singleton, so the last one
    // registered is taken out here.
    io->removeInputListener (&third);
}
