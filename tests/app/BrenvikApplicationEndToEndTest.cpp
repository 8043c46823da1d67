/*
 * Seeds a home folder with an old unfinished export and an interrupted preset save, starts the
 * application in its own process and judges it from outside: by its window, its log, the files it
 * removes or creates and the settings it saves. The seeding has to come before the start, as the
 * sweep belongs to the start. Log and settings are polled because the other process writes them at
 * its own pace.
 */
#include "RunningApp.h"
#include "export/SongExport.h"
#include "foundation/FileReplacement.h"
#include "support/AppWindow.h"
#include "support/DatedFile.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <regex>

using BrenvikApplicationEndToEnd = AppEndToEndTest;

TEST_F (BrenvikApplicationEndToEnd, StartsShowsItsWindowAndQuitsCleanly)
{
    const auto settings = lumoFolder.getChildFile ("app.properties");
    // What an earlier run left mid-export and mid-save: the start sweeps both.
    const auto earlier = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    // A bare Uuid as the name and an age of one hour mark this as a leftover; the sweep spares
    // named songs and fresh files.
    const auto leftExport =
        makeDatedFile (SongExport::writingFolder().getChildFile (juce::Uuid().toString() + ".wav"), earlier);
    const auto savedPreset = home.getChildFile ("Documents/Nuvrasol/Common/Presets/Deep_1.nuvrapreset");
    const auto beside = makeDatedFile (savedPreset.getSiblingFile ("Deep_1_temp5eed.nuvrapreset"), earlier);
    // The record ties the two paths together: the temporary file on the first line, the preset it
    // was to replace on the second.
    makeDatedFile (FileReplacement::recordsFolder().getChildFile (juce::Uuid().toString() + ".replacing"), earlier)
        .replaceWithText (beside.getFullPathName() + "\n" + savedPreset.getFullPathName());

    RunningApp app (home, { "usbmidi" });
    ASSERT_TRUE (app.started);

    // The window and a picture of it, kept after the test for people to
    // look at: it has a picture once it is mapped.
    AppWindow window (home, app.pid, "app-start");
    ASSERT_TRUE (window.find()) << logAndOutput();
    EXPECT_TRUE (window.grab ("running-window").isValid());

    // Fragments rather than whole lines, since the system, processor and start time differ from
    // run to run.
    const char* expectedLines[] = {
        "Lumo 2 - v1.0.61 Log File",
        " OS: ",
        " CPU Model: ",
        "Log started: ",
        "Application received command line parameters: usbmidi",
        "(BrenvikApplication) -> Enabling usb midi on this platform because we got the argument: ",
        "(BrenvikApplication) -> Instantiating UI and Device Instances for: PavonaType",
    };
    EXPECT_TRUE (MessageLoopWait::until (
        [&]
        {
            const auto text = readLog();
            for (auto line : expectedLines)
                if (! text.contains (line))
                    return false;
            return true;
        },
        30000))
        << readLog();
    // Looked at once, without waiting: the sweep has to be over by the time the log lines above
    // are written.
    EXPECT_FALSE (leftExport.exists());
    EXPECT_FALSE (beside.exists());

    // Every line of the application's own carries its times, thread and tag.
    const std::regex timedLine (
        R"(^\[\d{10,}\]\+\d{4,} \[t:MessageManager\] \(BrenvikApplication\) -> Enabling usb midi)");
    // The pattern is tied to the start of a line, so "[1234567890]+0042 [t:MessageManager]
    // (BrenvikApplication) -> Enabling usb midi" would match, but not with other text before it.
    bool found = false;
    for (auto& line : juce::StringArray::fromLines (readLog()))
        found = found || std::regex_search (line.toStdString(), timedLine);
    EXPECT_TRUE (found);

    for (auto folder : { ".local/share/Nuvrasol/Common/Songs", ".local/share/Nuvrasol/Common/Presets" })
        EXPECT_TRUE (home.getChildFile (folder).isDirectory()) << folder;

    std::unique_ptr<juce::XmlElement> saved;
    EXPECT_TRUE (MessageLoopWait::until (
        [&]
        {
            // parseXML gives null while the file is missing or half written, so the poll simply
            // tries again.
            saved = juce::parseXML (settings);
            return saved != nullptr && saved->getChildByName ("GUI") != nullptr &&
                   saved->getChildByName ("PavonaType") != nullptr &&
                   saved->getChildByName ("PavonaType")->getChildByName ("LumoAppProperties") != nullptr;
        },
        30000))
        << (settings.existsAsFile() ? settings.loadFileAsString() : juce::String ("no app.properties"));

    if (auto* gui = saved != nullptr ? saved->getChildByName ("GUI") : nullptr)
    {
        for (auto name : { "boundsX", "boundsY", "boundsWidth", "boundsHeight" })
            EXPECT_TRUE (gui->hasAttribute (name)) << name;
    }

    // Quitting comes last, so the settings checked above were saved while the application was
    // still running.
    app.quit();
}
