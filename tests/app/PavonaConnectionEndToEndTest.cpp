#include "RunningApp.h"

#include "foundation/TemporaryHome.h"
#include "support/MessageLoopWait.h"
#include "support/SimulatedSerialInstrument.h"
#include "support/X11TestDisplay.h"

#include <gtest/gtest.h>

namespace
{
juce::String readLog (const juce::File& log)
{
    return RunningApp::readText (log);
}

int countOf (const juce::String& text, const juce::String& line)
{
    int count = 0;
    for (int at = text.indexOf (line); at >= 0; at = text.indexOf (at + 1, line))
        ++count;
    return count;
}

/** GETs of (group, parameter) the instrument received since the given request index. */
size_t getsOf (const SimulatedInstrument& instrument, int group, int parameter, size_t from = 0)
{
    size_t count = 0;
    const auto requests = instrument.getDistinctRequests();
    for (size_t i = from; i < requests.size(); ++i)
        if (requests[i].type() == SimulatedInstrument::typeGet && requests[i].group() == group &&
            requests[i].parameter() == parameter)
            ++count;
    return count;
}
} // namespace

TEST (PavonaConnectionEndToEnd, ANewUserConnectsPollsAndReconnectsAfterTheInstrumentWentSilent)
{
    ASSERT_TRUE (X11TestDisplay::internWindowManagerAtoms()) << "needs an X display (run under xvfb-run)";

    TemporaryHome temporaryHome;
    const auto home = temporaryHome.getFolder();
    const auto log = home.getChildFile ("Documents/Nuvrasol/Lumo/LumoDebugLog.txt");

    // The instrument on a pseudo-terminal behind a link named like an ACM device.
    SimulatedSerialInstrument instrument;
    ASSERT_TRUE (instrument.isReady());
    instrument.setRepeatAnswersToResends (true);
    instrument.setSerialNumber ("PV20000001");
    // Answers to the polls and the connection-time requests, so that the
    // application sees a quiet instrument in its first part.
    const struct
    {
        uint8_t group;
        uint16_t parameter;
        std::vector<uint8_t> value;
    } values[] = {
        { 1, 3, { 3 } },           { 7, 1, { 0 } },      { 7, 7, { 0x2E, 0xE0 } }, { 3, 20, std::vector<uint8_t> (16, 0) },
        { 2, 0x5000, { 200 } },    { 2, 0x5008, { 200 } }, { 2, 0x5010, { 200 } }, { 2, 0x5018, { 200 } },
        { 3, 15, { 80 } },         { 7, 8, { 0 } },      { 3, 21, { 'S', 'o', 'n', 'g', 0 } },
        { 3, 32, { 0 } },          { 3, 18, { 60 } },    { 3, 19, { 0 } },
    };
    for (const auto& v : values)
        instrument.setGetValue (v.group, v.parameter, v.value);
    const auto devices = home.getChildFile ("devices");
    ASSERT_TRUE (devices.createDirectory());
    ASSERT_TRUE (instrument.createLink (devices, "ttyACM0").exists());

    RunningApp app (home, {}, { "LUMO2_SERIAL_DEVICE_FOLDER=" + devices.getFullPathName() });
    ASSERT_TRUE (app.started);
    const auto output = [&] { return readLog (log) + "\n--- output ---\n" + home.getChildFile ("app-output.txt").loadFileAsString(); };

    const juce::String connected ("(PavonaDeviceInstance) -> connectedStatus: 1");
    const juce::String disconnected ("(PavonaDeviceInstance) -> connectedStatus: 0");
    ASSERT_TRUE (MessageLoopWait::until ([&] { return readLog (log).contains (connected); }, 60000)) << output();

    // The system information made the link connected; the connection-time
    // requests follow and the poll timers keep asking.
    EXPECT_GE (getsOf (instrument, 1, 1), 1u);
    const struct
    {
        const char* name;
        int group, parameter;
    } connectionRequests[] = {
        { "serial number", 1, 6 }, { "song name", 3, 21 }, { "metronome mode", 3, 32 },
        { "root note", 3, 18 },    { "scale", 3, 19 },
    };
    for (const auto& request : connectionRequests)
        EXPECT_TRUE (MessageLoopWait::until ([&] { return getsOf (instrument, request.group, request.parameter) >= 1; },
                                             20000))
            << request.name;
    EXPECT_TRUE (MessageLoopWait::until ([&] { return getsOf (instrument, 1, 3) >= 3; }, 20000))
        << "the active part is polled";
    EXPECT_TRUE (MessageLoopWait::until ([&] { return readLog (log).contains ("Lumo 2 detected with serial number PV20000001"); },
                                         20000))
        << output();

    // Silent: the polls time out and the link is given up.
    instrument.setSilent (true);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return readLog (log).contains (disconnected); }, 60000)) << output();
    EXPECT_TRUE (readLog (log).contains ("USB timeout error, disconnecting"));

    // Back: the next detection pass connects again and polling resumes.
    const auto before = instrument.getDistinctRequests().size();
    instrument.setSilent (false);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return countOf (readLog (log), connected) >= 2; }, 60000)) << output();
    EXPECT_TRUE (MessageLoopWait::until ([&] { return getsOf (instrument, 1, 3, before) >= 3; }, 20000));

    const auto window = X11TestDisplay::findWindow ("Lumo 2", app.pid);
    ASSERT_NE (window, 0ul);
    ASSERT_TRUE (X11TestDisplay::requestClose (window));
    ASSERT_TRUE (app.waitForExit (60000)) << "still running after the quit request";
    EXPECT_TRUE (WIFEXITED (app.status)) << "status " << app.status;
    EXPECT_EQ (WEXITSTATUS (app.status), 0);
}
