#include "RunningApp.h"

#include "support/InstrumentAnswers.h"
#include "support/ProgressDialogLog.h"
#include "support/SimulatedBulkEndpoint.h"
#include "support/SimulatedFileSystem.h"
#include "support/SimulatedSerialInstrument.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

namespace
{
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

/** The instrument, answering as a connected one does, on a pseudo-terminal
    behind a link named like an ACM device in a folder of the HOME; the
    application finds it there through the environment. */
class PavonaConnectionEndToEnd : public AppEndToEndTest
{
protected:
    void SetUp() override
    {
        AppEndToEndTest::SetUp();
        ASSERT_TRUE (instrument.isReady());
        instrument.setRepeatAnswersToResends (true);
        instrument.setSerialNumber ("PV20000001");
        answerPollsAndConnectionRequests (instrument);
        const auto devices = home.getChildFile ("devices");
        ASSERT_TRUE (devices.createDirectory());
        ASSERT_TRUE (instrument.createLink (devices, "ttyACM0").exists());
        environment.add ("LUMO2_SERIAL_DEVICE_FOLDER=" + devices.getFullPathName());
    }

    SimulatedSerialInstrument instrument;
    juce::StringArray environment;
};

TEST_F (PavonaConnectionEndToEnd, ANewUserConnectsPollsAndReconnectsAfterTheInstrumentWentSilent)
{
    RunningApp app (home, {}, environment);
    ASSERT_TRUE (app.started);

    const juce::String connected ("(PavonaDeviceInstance) -> connectedStatus: 1");
    const juce::String disconnected ("(PavonaDeviceInstance) -> connectedStatus: 0");
    ASSERT_TRUE (MessageLoopWait::until ([&] { return readLog().contains (connected); }, 60000)) << logAndOutput();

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
        EXPECT_TRUE (
            MessageLoopWait::until ([&] { return getsOf (instrument, request.group, request.parameter) >= 1; }, 20000))
            << request.name;
    EXPECT_TRUE (MessageLoopWait::until ([&] { return getsOf (instrument, 1, 3) >= 3; }, 20000))
        << "the active part is polled";
    EXPECT_TRUE (MessageLoopWait::until (
        [&] { return readLog().contains ("Lumo 2 detected with serial number PV20000001"); }, 20000))
        << logAndOutput();

    // Silent: the polls time out and the link is given up.
    instrument.setSilent (true);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return readLog().contains (disconnected); }, 60000)) << logAndOutput();
    EXPECT_TRUE (readLog().contains ("USB timeout error, disconnecting"));

    // Back: the next detection pass connects again and polling resumes.
    const auto before = instrument.getDistinctRequests().size();
    instrument.setSilent (false);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return countOf (readLog(), connected) >= 2; }, 60000)) << logAndOutput();
    EXPECT_TRUE (MessageLoopWait::until ([&] { return getsOf (instrument, 1, 3, before) >= 3; }, 20000));

    app.quit();
}

TEST_F (PavonaConnectionEndToEnd, ANewUserGetsTheInstrumentsItemsInTheSettingsAndASecondStartListsNothing)
{
    SimulatedBulkEndpoint bulk { instrument, 1024 };
    SimulatedFileSystem files { instrument, bulk };

    const juce::StringArray presets { "/Presets/Bass/DeepBass_00000000000000000000000000000001.nuvrapreset",
                                      "/Presets/Lead/Glass_00000000000000000000000000000002.nuvrapreset" };
    const juce::StringArray songs { "/Songs/FirstSong_00000000000000000000000000000003.nuvrasong",
                                    "/Songs/SecondSong_00000000000000000000000000000004.nuvrasong" };
    const juce::StringArray samples { "/SamplePools/User/Kit1/Snare_00000000000000000000000000000005.wav",
                                      "/SamplePools/User/Kit1/Kick_00000000000000000000000000000006.wav" };
    files.addFolder ("/SamplePools/User");
    for (const auto* paths : { &presets, &songs, &samples })
        for (const auto& path : *paths)
        {
            const auto folder = path.upToLastOccurrenceOf ("/", false, false).toStdString();
            files.addFolder (folder);
            files.addFile (folder, path.fromLastOccurrenceOf ("/", false, false).toStdString(), { 1, 2, 3 });
        }
    files.setCounter (SimulatedFileSystem::songCounterParameter, 11);
    files.setCounter (SimulatedFileSystem::presetCounterParameter, 12);
    files.setCounter (SimulatedFileSystem::samplePoolCounterParameter, 13);


    {
        RunningApp app (home, {}, environment);
        ASSERT_TRUE (app.started);
        ASSERT_EQ (waitForSynchronisationEnd ("PV20000001", 90000),
                   PavonaDeviceInstance::makeFinishedText ("PV20000001"))
            << logAndOutput();
        app.quit();
    }

    // On the whole log, written out at the quit: the log hands its lines on
    // in batches, so one read as soon as the end line shows may lack a
    // dialog asked for in the same batch, or a second end line.
    // The walks rely on this order: the home screen asks for the dialog of a
    // listing before the synchronisation can end, so at its end line every
    // dialog it brings has been asked for.
    {
        const auto text = readLog();
        const auto lines = juce::StringArray::fromLines (text);
        int end = -1, lastAsked = -1, asked = 0;
        for (int i = 0; i < lines.size(); ++i)
        {
            if (lines[i].contains (PavonaDeviceInstance::makeFinishedText ("PV20000001")) && end < 0)
                end = i;
            if (lines[i].contains (ProgressDialogLog::askedText))
            {
                lastAsked = i;
                ++asked;
            }
        }
        EXPECT_GE (asked, 1) << logAndOutput();
        EXPECT_LT (lastAsked, end) << logAndOutput();
        EXPECT_EQ (countOf (text, "synchronisation with PV20000001 "), 1) << "one end: " << logAndOutput();
        for (const auto* line : { "Storing song directory counter: 11 for device PV20000001",
                                  "Storing preset directory counter: 12 for device PV20000001",
                                  "Storing sample pool directory counter: 13 for device PV20000001",
                                  "file listing for /SamplePools/User/Kit1" })
            EXPECT_TRUE (text.contains (line)) << line << "\n" << logAndOutput();
    }

    // What the settings file holds after the quit.
    const auto settings = juce::parseXML (lumoFolder.getChildFile ("app.properties"));
    ASSERT_NE (settings, nullptr);
    const auto device = juce::ValueTree::fromXml (*settings).getChildWithName ("PavonaType");
    ASSERT_TRUE (device.isValid());
    const auto urlsOf = [&device] (const char* index)
    {
        juce::StringArray urls;
        for (const auto& entry : device.getChildWithName (index))
            for (const auto& location : entry)
                if (location["url"].toString().startsWith ("lumo://"))
                    urls.add (location["url"].toString());
        urls.sort (false);
        return urls;
    };
    const auto expected = [] (juce::StringArray paths)
    {
        for (auto& path : paths)
            path = "lumo://PV20000001" + path;
        paths.sort (false);
        return paths;
    };
    EXPECT_EQ (urlsOf ("PresetLocations"), expected (presets));
    EXPECT_EQ (urlsOf ("SongLocations"), expected (songs));
    EXPECT_EQ (urlsOf ("SampleLocations"), expected (samples));
    const auto counters =
        device.getChildWithName ("DirectoryCounters").getChildWithProperty ("serialNumber", "PV20000001");
    ASSERT_TRUE (counters.isValid());
    EXPECT_EQ ((int) counters["songDir"], 11);
    EXPECT_EQ ((int) counters["presetDir"], 12);
    EXPECT_EQ ((int) counters["samplePoolDir"], 13);

    // A second start finds every counter unchanged and lists nothing.
    ASSERT_TRUE (log.deleteFile());
    const auto requestsBefore = instrument.getDistinctRequests().size();
    {
        RunningApp app (home, {}, environment);
        ASSERT_TRUE (app.started);
        ASSERT_EQ (waitForSynchronisationEnd ("PV20000001", 90000),
                   PavonaDeviceInstance::makeFinishedText ("PV20000001"))
            << logAndOutput();
        EXPECT_TRUE (readLog().contains ("got sample pool dir write counter: 13")) << logAndOutput();
        // Every counter was judged; a listing one asked for would reach the
        // instrument before the polls that come after it.
        const auto judged = instrument.getDistinctRequests().size();
        EXPECT_TRUE (MessageLoopWait::until ([&] { return getsOf (instrument, 1, 3, judged) >= 3; }, 30000))
            << "the active part is polled";
        app.quit();
    }
    EXPECT_FALSE (readLog().contains ("file listing for")) << logAndOutput();
    const auto requests = instrument.getDistinctRequests();
    for (auto i = requestsBefore; i < requests.size(); ++i)
        EXPECT_FALSE (requests[i].type() == SimulatedInstrument::typeSet && requests[i].group() == 9)
            << "no file command on the second start";
}
