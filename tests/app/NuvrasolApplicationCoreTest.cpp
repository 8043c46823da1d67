/*
 * Runs the start-up and quit sequence of NuvrasolApplicationCore against a temporary home, with a
 * subclass that records what is already in place when appInit is called. The tests write their
 * files first, then build the core and call initialiseCore, because start-up reads and repairs
 * what it finds there. Work that start-up or a quit request defers happens only while the test
 * pumps the message loop. The log is read after the core is destroyed, and the quit test shares
 * the core's runtime tree with a second wrapper that plays the listener.
 */
#include "app/NuvrasolApplicationCore.h"
#include "app/NuvrasolApplication.h"
#include "foundation/Pathfinder.h"

#include "support/MessageLoopWait.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
/** The application core without the framework's application object: its
    product start-up records what it finds, its loop stop records when. */
struct TestCore : NuvrasolApplicationCore
{
    TestCore() : NuvrasolApplicationCore ("TestApp") {}

    const juce::String getApplicationName() override { return "Lumo 2"; }
    const juce::String getApplicationVersion() override { return "1.0.61"; }

    // Takes a snapshot of the core at the moment of the call. Checking the same things after
    // initialiseCore returned could not tell whether they were ready before appInit or only set up
    // after it.
    void appInit (const juce::String& commandLine) override
    {
        ++appInits;
        receivedCommandLine = commandLine;
        versionAtAppInit = runtimeRoot.getAppVersion();
        // The fallback of -1 also comes back when there is no GUI child, since an invalid tree has
        // no properties. A result of 17 therefore shows that the saved file was loaded before this
        // call.
        savedBoundsAtAppInit = persistentRoot.valueTree.getChildWithName ("GUI").getProperty ("boundsX", -1);
        loggerInstalledAtAppInit = logger != nullptr && juce::Logger::getCurrentLogger() == logger.get();
        menusReadyAtAppInit = commandManager != nullptr && menuModel != nullptr;
        menuItemsAddedAtAppInit = menuItemsAdded;
    }
    void addMenuItemsToAppleMenu() override { ++menuItemsAdded; }
    void stopMessageLoop() override
    {
        if (stops++ == 0)
            firstStop = juce::Time::getMillisecondCounterHiRes();
    }

    using NuvrasolApplicationCore::persistentRoot;
    using NuvrasolApplicationCore::runtimeRoot;

    int appInits = 0, menuItemsAdded = 0, menuItemsAddedAtAppInit = -1, stops = 0;
    double firstStop = 0;
    juce::String receivedCommandLine, versionAtAppInit;
    int savedBoundsAtAppInit = -1;
    bool loggerInstalledAtAppInit = false, menusReadyAtAppInit = false;
};

/** The product's application needs nothing but appInit. */
struct ProductApplication : NuvrasolApplication
{
    ProductApplication() : NuvrasolApplication ("ProductApp") {}
    void appInit (const juce::String&) override {}
};
static_assert (! std::is_abstract_v<ProductApplication>);

juce::File logFile()
{
    return Pathfinder::getCommonLumoPath().getChildFile ("LumoDebugLog.txt");
}

juce::File commonFolder (const char* name)
{
    return Pathfinder (Pathfinder::commonDocuments, "Common").getFolder().getChildFile (name);
}
} // namespace

TEST (NuvrasolApplicationCoreTest, InitialisePreparesEverythingBeforeAppInit)
{
    const char* const commandLines[] { "", "usbmidi \"two words\"" };
    for (const auto* commandLine : commandLines)
    {
        SCOPED_TRACE (commandLine);
        TemporaryHome home;
        // A plain file blocks the folder's name, so start-up has to replace it; nothing is put in
        // the way of Presets, which covers the simple case.
        ASSERT_TRUE (commonFolder ("Songs").replaceWithText ("a file where the folder belongs"));
        ASSERT_TRUE (Pathfinder::getCommonLumoPath()
                         .getChildFile ("app.properties")
                         .replaceWithText ("<?xml version=\"1.0\"?>\r\n<PersistentRoot><GUI boundsX=\"17\"/>"
                                           "</PersistentRoot>\r\n"));
        {
            // The inner scope destroys the core before the checks below: its end must take the
            // logger out of JUCE's global pointer, which would otherwise dangle, and the log file
            // is read only then.
            TestCore core;
            core.initialiseCore (commandLine);

            EXPECT_EQ (core.appInits, 1);
            EXPECT_EQ (core.receivedCommandLine, commandLine);
            EXPECT_TRUE (commonFolder ("Songs").isDirectory());
            EXPECT_TRUE (commonFolder ("Presets").isDirectory());
            EXPECT_EQ (core.versionAtAppInit, "1.0.61");
            EXPECT_EQ (core.runtimeRoot.valueTree.getType().toString(), "RuntimeRoot");
            EXPECT_EQ (core.savedBoundsAtAppInit, 17);
            EXPECT_TRUE (core.loggerInstalledAtAppInit);
            EXPECT_TRUE (core.menusReadyAtAppInit);

            // The menu items are added later, from the message loop.
            EXPECT_EQ (core.menuItemsAddedAtAppInit, 0);
            EXPECT_TRUE (MessageLoopWait::until ([&] { return core.menuItemsAdded == 1; }, 10000));
        }
        EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);

        const auto log = logFile().loadFileAsString();
        EXPECT_TRUE (log.contains (juce::String::repeatedString ("*", 58)));
        EXPECT_TRUE (log.contains ("Log started: "));
        // Compares two truth values: with an empty command line the log must not have this line at
        // all, with a filled one it must.
        EXPECT_EQ (log.contains ("Application received command line parameters: "),
                   juce::String (commandLine).isNotEmpty());
        if (juce::String (commandLine).isNotEmpty())
        {
            EXPECT_TRUE (log.contains ("Application received command line parameters: " + juce::String (commandLine)));
        }
    }
}

TEST (NuvrasolApplicationCoreTest, TheLogKeepsOnlyTheLastPartOfEarlierRuns)
{
    TemporaryHome home;
    std::string lines;
    // Each line has 46 characters besides its number, so 6000 lines with 22,890 digits come to
    // 298,890 characters, which has to be more than twice the size limit for the cut to show.
    for (int line = 0; line < 6000; ++line)
        lines += "earlier line " + std::to_string (line) + " of a long debug log from before\n";
    const juce::String earlier (lines);
    ASSERT_GT (earlier.length(), 2 * NuvrasolApplicationCore::maximumInitialLogSize);
    ASSERT_TRUE (logFile().replaceWithText (earlier));
    {
        TestCore core;
        core.initialiseCore ({});
    }
    const auto log = logFile().loadFileAsString();
    EXPECT_LT (log.length(), NuvrasolApplicationCore::maximumInitialLogSize + 4096);
    // The kept part has to begin at the start of a line, not in the middle of one where the size
    // limit happened to fall.
    EXPECT_TRUE (log.trimStart().startsWith ("earlier line "));
    EXPECT_TRUE (log.contains ("earlier line 5999 "));
    EXPECT_FALSE (log.contains ("earlier line 0 "));
}

// Each path is a different obstacle. A missing folder, a plain file and a dangling link must all
// end as a folder, a filled folder and a link to one must keep their contents, and a path below a
// plain file must fail with a reason.
TEST (NuvrasolApplicationCoreTest, MakesFoldersWhereverItCanAndTellsWhyNot)
{
    TemporaryHome home;
    const auto base = home.getFolder().getChildFile ("folders");
    ASSERT_TRUE (base.createDirectory().wasOk());
    ASSERT_TRUE (base.getChildFile ("file").replaceWithText ("x"));
    ASSERT_TRUE (base.getChildFile ("blocker").replaceWithText ("x"));
    ASSERT_TRUE (base.getChildFile ("full/keep.txt").create().wasOk());
    ASSERT_TRUE (base.getChildFile ("elsewhere/keep.txt").create().wasOk());
    ASSERT_EQ (::symlink (base.getChildFile ("elsewhere").getFullPathName().toRawUTF8(),
                          base.getChildFile ("dirlink").getFullPathName().toRawUTF8()),
               0);
    ASSERT_EQ (::symlink ("/nonexistent/target", base.getChildFile ("dangling").getFullPathName().toRawUTF8()), 0);

    struct Case
    {
        const char* path;
        bool ok;
        const char* keptFile;
    };
    for (const auto& c : { Case { "missing", true, nullptr }, Case { "file", true, nullptr },
                           Case { "full", true, "keep.txt" }, Case { "dirlink", true, "keep.txt" },
                           Case { "dangling", true, nullptr }, Case { "blocker/below", false, nullptr } })
    {
        SCOPED_TRACE (c.path);
        const auto folder = base.getChildFile (c.path);
        const auto result = NuvrasolApplicationCore::makeAppDirectory (folder);
        EXPECT_EQ (result.wasOk(), c.ok);
        // isDirectory follows links, so a dangling link left in place would fail here even if the
        // result said ok.
        EXPECT_EQ (folder.isDirectory(), c.ok);
        if (! c.ok)
        {
            EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
        }
        if (c.keptFile != nullptr)
        {
            EXPECT_TRUE (folder.getChildFile (c.keptFile).existsAsFile());
        }
    }
    EXPECT_TRUE (base.getChildFile ("elsewhere/keep.txt").existsAsFile());

    EXPECT_EQ (NuvrasolApplicationCore::getStartupErrorText ("Lumo 2", juce::File ("/x/Songs"), "Not a directory"),
               "Unable to create Lumo 2 directory, '/x/Songs'\nError: Not a directory");
}

TEST (NuvrasolApplicationCoreTest, QuitStopsTheLoopAfterOneTimerPeriodUnlessAListenerVetoes)
{
    for (const bool veto : { false, true })
    {
        SCOPED_TRACE (veto ? "vetoed" : "not vetoed");
        TemporaryHome home;
        TestCore core;
        core.initialiseCore ({});

        // A library that is busy keeps the application alive.
        RuntimeRootProperties library;
        // Wrapping shares the core's tree, not a copy of it, so a quit request set there reaches
        // this object and its answer reaches the core.
        library.wrap (core.runtimeRoot.valueTree);
        bool busy = veto;
        int requestsHeard = 0;
        // Runs inside requestQuit, since the count is checked right after that call without
        // pumping; the veto is therefore set before the first timer tick can look at it.
        library.onSystemRequestedQuit = [&]
        {
            ++requestsHeard;
            if (busy)
                library.setPreferredQuitState (RuntimeRootProperties::StayRunning);
        };
        library.valueTree.addListener (&library);

        const double requested = juce::Time::getMillisecondCounterHiRes();
        core.requestQuit();
        EXPECT_EQ (requestsHeard, 1);
        // The loop is stopped from a timer tick, never from within the request.
        EXPECT_EQ (core.stops, 0);

        if (! veto)
        {
            ASSERT_TRUE (MessageLoopWait::until ([&] { return core.stops > 0; }, 10000));
            // The framework counts a new timer's first period from its timer
            // thread's last wake-up, so the first tick may come up to that
            // thread's longest wait early: no lower bound holds but zero.
            const double waited = core.firstStop - requested;
            EXPECT_GT (waited, 0.0);
            EXPECT_LT (waited, 2500.0); // one 125 ms period, with room for a loaded machine
            continue;
        }

        // Several periods pass without the loop being stopped.
        MessageLoopWait::pumpFor (4 * NuvrasolApplicationCore::quitTimerPeriodMs);
        // Four periods are about 500 ms at 125 ms each, enough for several ticks to have stopped
        // the loop if the veto did not hold.
        EXPECT_EQ (core.stops, 0);
        EXPECT_EQ (core.getAppQuitState(), 0);

        // The library is done and allows quitting: the next tick ends it.
        busy = false;
        const double allowed = juce::Time::getMillisecondCounterHiRes();
        library.setQuitState (RuntimeRootProperties::MayQuit);
        EXPECT_EQ (core.getAppQuitState(), 1);
        ASSERT_TRUE (MessageLoopWait::until ([&] { return core.stops > 0; }, 10000));
        // Measured from the permission, not from the request, as the vetoed periods lie between
        // the two.
        EXPECT_LT (core.firstStop - allowed, 2500.0);
        library.valueTree.removeListener (&library);
    }
}
