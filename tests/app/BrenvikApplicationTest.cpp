/*
 * Checks decisions the application takes around its start, by calling its static functions
 * directly: whether a command line allows USB midi, whether a processor gets OpenGL, what a ready
 * flavour does to the root component and which old files are swept away. The first two are tables
 * of input and answer. The flavour tests share a fixture that fills the value trees before the
 * flavour sees them, and the sweep works on real files in a temporary home.
 */
#include "app/BrenvikApplication.h"
#include "export/SongExport.h"
#include "foundation/FileReplacement.h"
#include "support/DatedFile.h"
#include "support/DialogTestSupport.h"
#include "support/TemporaryHome.h"
#include "ui/flavours/PavonaUiInstance.h"
#include "ui/framework/MessageDialog.h"

#include <gtest/gtest.h>

TEST (BrenvikApplication, UsbMidiIsABareCaseSensitiveWord)
{
    // The word must match in full once the line is split at spaces, tabs and line breaks. Quotes
    // around it alone are dropped, but quotes around "usbmidi other" make one longer word, which
    // does not match.
    const struct
    {
        const char* commandLine;
        bool allowed;
    } cases[] = {
        { "usbmidi", true },      { "  usbmidi\t", true },
        { "\"usbmidi\"", true },  { "-psn_0_1234 usbmidi other", true },
        { "a\r\nusbmidi", true }, { "", false },
        { "--usbmidi", false },   { "-usbmidi", false },
        { "USBMIDI", false },     { "UsbMidi", false },
        { "usbmidi2", false },    { "\"usbmidi other\"", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BrenvikApplication::hasUsbMidiArgument (c.commandLine), c.allowed) << c.commandLine;
}

TEST (BrenvikApplication, OpenGLUnlessTheProcessorIsExactlyAppleM1)
{
    // Letter case is ignored and nothing else is: the trailing space in "Apple M1 " is enough for
    // OpenGL to be attached, and so is an empty model.
    const struct
    {
        const char* model;
        bool attach;
    } cases[] = {
        { "Apple M1", false }, { "apple m1", false }, { "APPLE m1", false }, { "Apple M1 Pro", true },
        { "Apple M1 ", true }, { "Apple M2", true },  { "", true },          { "AMD EPYC", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BrenvikApplication::shouldAttachOpenGL (c.model), c.attach) << c.model;
}

namespace
{
/** Roots with a started second-generation device's trees and its flavour. */
struct ReadyFlavour
{
    explicit ReadyFlavour (bool welcomeScreenActive)
    {
        // The flavour is handed the roots alone, so the device trees and the welcome setting have
        // to be in place before init runs.
        persistentRoot.appendChild (persistentDevice, nullptr);
        runtimeRoot.appendChild (runtimeDevice, nullptr);
        LumoAppProperties settings;
        settings.wrapOrCreate (persistentDevice);
        settings.setValue (welcomeScreenActive, LumoAppProperties::WelcomeScreenActiveId, false);
        CommProperties link;
        link.wrapOrCreate (runtimeDevice);

        DialogTestSupport::prepare (root);
        ui.init (persistentRoot, runtimeRoot);
    }

    // The root component is declared last and so destroyed first, while the flavour and the trees
    // it was given still exist.
    juce::ValueTree persistentRoot { "PersistentRoot" }, runtimeRoot { "RuntimeRoot" };
    juce::ValueTree persistentDevice { "PavonaType" }, runtimeDevice { "PavonaType" };
    PavonaUiInstance ui { "PavonaType" };
    MainComponent root;
};
} // namespace

TEST (BrenvikApplication, ReadyFlavourRegistersItsViewsAndShowsItsHomeView)
{
    for (bool welcome : { true, false })
    {
        ReadyFlavour f (welcome);
        BrenvikApplication::handleUiInstanceReady (&f.root, &f.ui);

        EXPECT_EQ (DialogTestSupport::stackNames (f.root), juce::StringArray (welcome ? "PowerOnView" : "Slider"));
        EXPECT_TRUE (f.root.isViewRegistered (MessageDialog::BrenvikViewName));
        // Two value trees are equal when they refer to the same node, so a copy with the same
        // content would fail here.
        EXPECT_EQ (f.root.runtimeDeviceTree, f.runtimeDevice);
        EXPECT_EQ (f.root.persistentDeviceTree, f.persistentDevice);
        EXPECT_TRUE (f.runtimeDevice.getChildWithName (UiProperties::UiPropertiesId).isValid());
    }
}

TEST (BrenvikApplication, ReadyFlavourLeavesAShowingHomeViewAlone)
{
    // The setting asks for PowerOnView while Slider is showing: a handler that went home again
    // would be seen in the stack.
    ReadyFlavour f (true);
    f.root.navigateHome ("Slider");
    auto* home = f.root.getTopView();

    BrenvikApplication::handleUiInstanceReady (&f.root, &f.ui);
    EXPECT_EQ (f.root.getTopView(), home);
    EXPECT_EQ (DialogTestSupport::stackNames (f.root), juce::StringArray ("Slider"));

    // Without a root component the call just has to return; there is nothing to check afterwards.
    BrenvikApplication::handleUiInstanceReady (nullptr, &f.ui);
}

TEST (BrenvikApplication, TheStartSweepsEachAreasLeftoversOfEarlierRunsAndNoOthers)
{
    TemporaryHome home;
    const auto earlier = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    const auto make = makeDatedFile;
    const auto exports = SongExport::writingFolder();
    // A library save that a crash cut between its copy and its rename.
    const auto preset = make (home.getFolder().getChildFile ("Presets/Deep_1.nuvrapreset"), earlier);
    const auto beside = make (preset.getSiblingFile ("Deep_1_temp5eed.nuvrapreset"), earlier);
    make (FileReplacement::recordsFolder().getChildFile (juce::Uuid().toString() + ".replacing"), earlier)
        .replaceWithText (beside.getFullPathName() + "\n" + preset.getFullPathName());

    const juce::File gone[] = {
        make (exports.getChildFile (juce::Uuid().toString() + ".wav"), earlier),
        make (exports.getChildFile (juce::Uuid().toString() + ".mp4"), earlier),
        make (exports.getChildFile (juce::Uuid().toString() + ".mid"), earlier),
        beside,
    };
    // These miss one condition apiece: the first is too new, the second has an extension that is
    // not swept, the third is not named by a Uuid, and the preset is the target of the interrupted
    // save, not its temporary file.
    const juce::File kept[] = {
        make (exports.getChildFile (juce::Uuid().toString() + ".wav"), juce::Time::getCurrentTime()),
        make (exports.getChildFile (juce::Uuid().toString() + ".txt"), earlier),
        make (exports.getChildFile ("My Song.wav"), earlier),
        preset,
    };

    BrenvikApplication::removeLeftoversOfEarlierRuns();
    for (const auto& file : gone)
        EXPECT_FALSE (file.exists()) << file.getFileName();
    for (const auto& file : kept)
        EXPECT_TRUE (file.existsAsFile()) << file.getFileName();
}
