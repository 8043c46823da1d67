/*
 * Runs complete UI flavours on in-memory value trees and a real view controller. The first tests
 * open every registered name, turn the view on top into a class name by dynamic_cast and compare
 * the list with an expected one. The connection tests add the firmware updater singleton in a
 * temporary home, write a connection status into the runtime tree and look at what ends up on top.
 * Messages and transitions have to be run to their end before the view stack is read, and the
 * updater service is made before the flavour and deleted after it.
 */
#include "ui/framework/LumoUiInstance.h"
#include "ui/framework/PavonaUiInstance.h"

#include "firmware/FirmwareUpdateFeed.h"
#include "firmware/FirmwareUpdaterService.h"
#include "foundation/TemporaryHome.h"
#include "support/MessageLoopWait.h"
#include "ui/framework/DialogTestSupport.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/OkCancelDialogContext.h"
#include "ui/framework/OkCancelDialogWithContext.h"
#include "ui/framework/PlaceholderView.h"
#include "ui/library/ImageSelectorView.h"
#include "ui/library/MetadataDialog.h"
#include "ui/library/MetadataEditorDialogContent.h"
#include "ui/library/MetadataViewerDialogContent.h"
#include "ui/home/ConnectDeviceView.h"
#include "ui/home/ExploreView.h"
#include "ui/home/FirmwareUpdateView.h"
#include "ui/home/PerformView.h"
#include "ui/home/PowerOnView.h"
#include "ui/home/SliderView.h"
#include "ui/home/SampleView.h"
#include "ui/home/TutorialsView.h"
#include "ui/home/UserSettingsView.h"
#include "ui/home/WhatsNewView.h"
#include "ui/library/DeleteDialog.h"
#include "ui/library/PresetLibraryTileListActionsDialog.h"
#include "ui/library/PresetLibraryView.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/settings/AudioSettingsDialog.h"
#include "ui/settings/HardwareSettingsDialog.h"
#include "ui/library/DeviceSongsView.h"
#include "ui/library/NewSongDialog.h"
#include "ui/library/OverwriteSongDialog.h"
#include "ui/library/ShareDialog.h"
#include "ui/library/SongLibraryTileListActionsDialog.h"
#include "ui/library/SongLibraryView.h"
#include "ui/settings/PartSettingsDialog.h"
#include "ui/settings/QuantizationSettingsDialog.h"
#include "ui/settings/SavePresetDialog.h"
#include "ui/settings/TempoDialog.h"
#include "ui/settings/TuningDialog.h"

#include <gtest/gtest.h>

using namespace DialogTestSupport;

namespace
{
/** A flavour bound to roots that hold its device's trees, with its views
    registered on a view controller. */
template <typename Flavour>
struct BoundFlavour
{
    explicit BoundFlavour (bool welcomeScreenActive = false)
    {
        // The device trees hang under the roots before init runs, because init is handed only the
        // roots.
        persistentRoot.appendChild (persistentDevice, nullptr);
        runtimeRoot.appendChild (runtimeDevice, nullptr);
        // A ValueTree is a handle to shared data, so values written through settings and link land
        // in the same device trees the flavour and controller were given. Tests can therefore
        // change state later without touching the flavour.
        settings.wrapOrCreate (persistentDevice);
        // Written before init, so the flavour starts with the flag already in place.
        settings.setValue (welcomeScreenActive, LumoAppProperties::WelcomeScreenActiveId, false);
        link.wrapOrCreate (runtimeDevice);

        controller.setSize (975, 665);
        controller.getAnimator().setManualFrameStep (true);
        // Both trees are set before the flavour registers its views, and so before one of those
        // views can be opened through this controller.
        controller.persistentDeviceTree = persistentDevice;
        controller.runtimeDeviceTree = runtimeDevice;
        ui.init (persistentRoot, runtimeRoot);
        ui.registerViews (&controller);
    }

    // Members are destroyed in reverse order: the flavour first, then the controller, then the
    // wrappers and trees they work on. Keep the trees at the top when adding members.
    juce::ValueTree persistentRoot { "PersistentRoot" }, runtimeRoot { "RuntimeRoot" };
    juce::ValueTree persistentDevice { "PavonaType" }, runtimeDevice { "PavonaType" };
    LumoAppProperties settings;
    CommProperties link;
    ViewController controller;
    // The name matches the type of both device trees above.
    Flavour ui { "PavonaType" };
};

// Each instantiation is an ordinary function, so its address can sit in the table below. A null
// view gives false, and an object of a derived class gives true.
template <typename View>
bool isA (const BrenvikView* view)
{
    return dynamic_cast<const View*> (view) != nullptr;
}

/** Views that have their own classes: the name, the class and its test. */
struct BuiltView
{
    const char* viewName;
    const char* viewClass;
    bool (*isOfClass) (const BrenvikView*);
};
// Read from both sides: classOf uses the test to name a view's class, and expectedClasses uses the
// view name to look up the class it should have. One new row therefore extends both.
const BuiltView builtViews[] = {
    { "PLAY", "PerformView", isA<PerformView> },
    { "Slider", "SliderView", isA<SliderView> },
    { "PRESETS", "PresetLibraryView", isA<PresetLibraryView> },
    { "Preset List Actions", "PresetLibraryTileListActionsDialog", isA<PresetLibraryTileListActionsDialog> },
    { "Delete Dialog", "DeleteDialog", isA<DeleteDialog> },
    { "SONGS", "SongLibraryView", isA<SongLibraryView> },
    { "Device Songs", "DeviceSongsView", isA<DeviceSongsView> },
    { "Song List Actions", "SongLibraryTileListActionsDialog", isA<SongLibraryTileListActionsDialog> },
    { "New Song Dialog", "NewSongDialog", isA<NewSongDialog> },
    { "Overwrite Song Dialog", "OverwriteSongDialog", isA<OverwriteSongDialog> },
    { "Share Song", "ShareDialog", isA<ShareDialog> },
};

/** The class a registered view is built from, as a name. */
juce::String classOf (const BrenvikView* view)
{
    // The first match wins, and dynamic_cast also accepts derived objects. A class that derives
    // from another one in this chain has to be tested before its base, or it would be reported
    // under the base's name.
    if (dynamic_cast<const MessageDialog*> (view) != nullptr)
        return "MessageDialog";
    if (dynamic_cast<const SavePresetDialog*> (view) != nullptr)
        return "SavePresetDialog";
    if (dynamic_cast<const OkCancelDialogWithContext*> (view) != nullptr)
        return "OkCancelDialogWithContext";
    if (dynamic_cast<const ProgressDialog*> (view) != nullptr)
        return "ProgressDialog";
    if (dynamic_cast<const HardwareSettingsDialog*> (view) != nullptr)
        return "HardwareSettingsDialog";
    // The table's classes are tried here through their function pointers, under the same
    // first-match rule.
    for (const auto& built : builtViews)
        if (built.isOfClass (view))
            return built.viewClass;
    if (dynamic_cast<const PartSettingsDialog*> (view) != nullptr)
        return "PartSettingsDialog";
    if (dynamic_cast<const QuantizationSettingsDialog*> (view) != nullptr)
        return "QuantizationSettingsDialog";
    if (dynamic_cast<const AudioSettingsDialog*> (view) != nullptr)
        return "AudioSettingsDialog";
    if (dynamic_cast<const TempoDialog*> (view) != nullptr)
        return "TempoDialog";
    if (dynamic_cast<const TuningDialog*> (view) != nullptr)
        return "TuningDialog";
    // This is the class expectedClasses assumes for a name it has no entry for.
    if (dynamic_cast<const PlaceholderView*> (view) != nullptr)
        return "PlaceholderView";
    if (dynamic_cast<const PowerOnView*> (view) != nullptr)
        return "PowerOnView";
    if (dynamic_cast<const ConnectDeviceView*> (view) != nullptr)
        return "ConnectDeviceView";
    if (dynamic_cast<const FirmwareUpdateView*> (view) != nullptr)
        return "FirmwareUpdateView";
    if (dynamic_cast<const ExploreView*> (view) != nullptr)
        return "ExploreView";
    if (dynamic_cast<const WhatsNewView*> (view) != nullptr)
        return "WhatsNewView";
    if (dynamic_cast<const TutorialsView*> (view) != nullptr)
        return "TutorialsView";
    if (dynamic_cast<const UserSettingsView*> (view) != nullptr)
        return "UserSettingsView";
    // Each content type makes a separate, unrelated class from the template, so every
    // instantiation needs its own cast.
    if (dynamic_cast<const MetadataDialog<MetadataViewerDialogContent>*> (view) != nullptr)
        return "MetadataDialog<MetadataViewerDialogContent>";
    if (dynamic_cast<const MetadataDialog<MetadataEditorDialogContent>*> (view) != nullptr)
        return "MetadataDialog<MetadataEditorDialogContent>";
    if (dynamic_cast<const ImageSelectorView*> (view) != nullptr)
        return "ImageSelectorView";
    if (dynamic_cast<const SampleView*> (view) != nullptr)
        return "SampleView";
    // Neither word occurs in the expected lists, so a missing view or an unlisted class shows up
    // as a mismatch that names the view.
    return view == nullptr ? "none" : "other";
}

/** Opens every name and gives "name: class" for each, in order. */
juce::StringArray openEach (ViewController& controller, const juce::StringArray& names)
{
    juce::StringArray built;
    for (const auto& name : names)
    {
        controller.navigateHome (name);
        // Without this the top view could be read while the change to the new one is still under
        // way.
        settle (controller);
        auto* top = controller.getTopView();
        // The name is checked as well as the pointer: if a view failed to open, the previous one
        // could still be on top, and its class would be reported under the wrong name.
        built.add (name + ": " + (top != nullptr && topName (controller) == name ? classOf (top) : "none"));
    }
    return built;
}

juce::StringArray expectedClasses (const juce::StringArray& names)
{
    juce::StringArray built;
    for (const auto& name : names)
    {
        // The starting value stands for names that neither the chain nor the table knows, so
        // giving a view its own class means adding it to one of them.
        juce::String viewClass ("PlaceholderView");
        if (name == "MessageDialog")
            viewClass = "MessageDialog";
        else if (name == "Ok/Cancel Dialog")
            viewClass = "OkCancelDialogWithContext";
        else if (name == "Progress Dialog")
            viewClass = "ProgressDialog";
        else if (name == "PowerOnView" || name == "ConnectDeviceView" || name == "FirmwareUpdateView")
            viewClass = name;
        else if (name == "EXPLORE")
            viewClass = "ExploreView";
        else if (name == "What's New")
            viewClass = "WhatsNewView";
        else if (name == "Tutorials")
            viewClass = "TutorialsView";
        else if (name == "User Settings")
            viewClass = "UserSettingsView";
        else if (name == "SAMPLE")
            viewClass = "SampleView";
        else if (name == "Hardware Settings")
            viewClass = "HardwareSettingsDialog";
        else if (name == "27MetadataViewerDialogContent")
            viewClass = "MetadataDialog<MetadataViewerDialogContent>";
        else if (name == "27MetadataEditorDialogContent")
            viewClass = "MetadataDialog<MetadataEditorDialogContent>";
        else if (name == "SongImageSelectorView")
            viewClass = "ImageSelectorView";
        else if (name == "Part Settings")
            viewClass = "PartSettingsDialog";
        else if (name == "Quantization Settings")
            viewClass = "QuantizationSettingsDialog";
        else if (name == "Audio Settings")
            viewClass = "AudioSettingsDialog";
        else if (name == "Edit Tempo")
            viewClass = "TempoDialog";
        else if (name == "Edit Key")
            viewClass = "TuningDialog";
        else if (name == "Save Preset Dialog")
            viewClass = "SavePresetDialog";
        // The table runs last and would override the chain. "PLAY", for example, passes through
        // the chain as PlaceholderView and becomes PerformView here.
        for (const auto& built : builtViews)
            if (name == built.viewName)
                viewClass = built.viewClass;
        // Same "name: class" form and order as openEach, because the two arrays are compared
        // string by string.
        built.add (name + ": " + viewClass);
    }
    return built;
}
} // namespace

TEST (LumoUiInstance, EachFlavourRegistersEveryViewNameWithItsClass)
{
    // A copy, so removing duplicates below leaves the class's own list alone.
    auto firstGenerationViews = LumoUiInstance::viewNames;
    ASSERT_EQ (firstGenerationViews.size(), 31);
    // Passing false makes the comparison case-sensitive, so names that differ only in case count
    // as different. An unchanged size of 31 then proves there were no repeats.
    firstGenerationViews.removeDuplicates (false);
    EXPECT_EQ (firstGenerationViews.size(), 31) << "every name once";

    BoundFlavour<LumoUiInstance> first;
    EXPECT_EQ (openEach (first.controller, firstGenerationViews), expectedClasses (firstGenerationViews));
    // Asked without opening it, since the name is not expected to exist in this flavour.
    EXPECT_FALSE (first.controller.isViewRegistered ("SAMPLE"));

    // The second generation adds the sampling screen and displaces nothing.
    auto secondGenerationViews = firstGenerationViews;
    secondGenerationViews.add ("SAMPLE");
    BoundFlavour<PavonaUiInstance> second;
    // All 32 names are opened on a fresh flavour, and the first 31 are held to the same classes as
    // before, so a replaced view would be noticed.
    EXPECT_EQ (openEach (second.controller, secondGenerationViews), expectedClasses (secondGenerationViews));
}

TEST (LumoUiInstance, TheHomeViewIsThePowerOnPageWhileTheWelcomeScreensAreActive)
{
    BoundFlavour<PavonaUiInstance> f (true);
    EXPECT_EQ (f.ui.getHomeViewName(), "PowerOnView");
    // The flag changes after init, so a home view name remembered from start-up would still be
    // "PowerOnView" on the next line.
    f.settings.setValue (false, LumoAppProperties::WelcomeScreenActiveId, false);
    EXPECT_EQ (f.ui.getHomeViewName(), "Slider");
}

namespace
{
/** The flavour over a home screen, with the firmware update service made. */
struct ConnectionStatusTest : ::testing::Test
{
    // Declared before the flavour so that the folder outlives it.
    TemporaryHome home;
    // Held by pointer because the flavour must be built after the service in SetUp and destroyed
    // before it in TearDown, which a plain member could not do.
    std::unique_ptr<BoundFlavour<PavonaUiInstance>> f;

    void SetUp() override
    {
        // This call makes the singleton, with its files kept inside the temporary home;
        // findInstance returns the same object later.
        FirmwareUpdaterService::getInstance (home.getFolder().getChildFile ("UpdateUtilities"), {},
                                             juce::ValueTree ("PavonaType"));
        f = std::make_unique<BoundFlavour<PavonaUiInstance>>();
        f->settings.setCommType (SerialCommType);
        goHome();
    }

    void TearDown() override
    {
        // The flavour goes first so that nothing in it is left holding on to a deleted service.
        f.reset();
        FirmwareUpdaterService::deleteInstance();
        // The permission is static and would leak into later tests. Resetting it here also covers
        // a test that stops early at a failed assertion.
        FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (false);
    }

    // Puts the slider view back on top, so each status is reported from the same starting point.
    void goHome()
    {
        f->controller.navigateHome ("Slider");
        settle (f->controller);
    }

    /** The status as the connection writes it, and what is on top after. */
    juce::String report (CommProperties::ConnectionStatus status)
    {
        f->link.setConnectionStatus (status, false);
        // Messages run before settling because handling one may open a view, whose transition then
        // has to finish as well.
        MessageLoopWait::runPostedMessages (5000);
        settle (f->controller);
        auto* top = f->controller.getTopView();
        if (top == nullptr)
            return "none";
        auto name = top->viewProperties.getViewName();
        // The view name alone does not tell which prompt is shown, so the title is added, as in
        // "Ok/Cancel Dialog: Firmware Update Available".
        if (name == OkCancelDialogWithContext::BrenvikViewName)
        {
            OkCancelDialogContext context;
            context.wrap (top->viewProperties.valueTree);
            name << ": " << context.getTitle();
        }
        return name;
    }
};
} // namespace

TEST_F (ConnectionStatusTest, RecoveryStatesShowTheRecoveryMessageAndTheBootloaderPromptsWhileTheServiceIsIdle)
{
    // The rows share one flavour and run in order. NotConnected stands between the recovery
    // states, so each recovery is entered as a real change, and those rows also show that leaving
    // recovery opens nothing.
    const struct
    {
        CommProperties::ConnectionStatus status;
        const char* shown;
    } rows[] = { { CommProperties::Connected, "Slider" },
                 { CommProperties::NotConnected, "Slider" },
                 { CommProperties::BootloaderVolumeRecovery, "MessageDialog" },
                 { CommProperties::NotConnected, "Slider" },
                 { CommProperties::FallbackVolumeRecovery, "MessageDialog" },
                 { CommProperties::NotConnected, "Slider" },
                 { CommProperties::DfuMode, "Ok/Cancel Dialog: Firmware Update Available" } };
    for (const auto& row : rows)
    {
        EXPECT_EQ (report (row.status), row.shown) << (int) row.status;
        // Removes the dialog a row may have opened; otherwise a following "Slider" row would find
        // it still on top.
        goHome();
    }
}

TEST_F (ConnectionStatusTest, TheBootloaderPromptWaitsWhileTheServiceRuns)
{
    // A feed server that takes the request and never answers keeps the
    // service's feed check running until the server goes.
    auto silentServer = std::make_unique<juce::StreamingSocket>();
    // Port 0 lets the system choose a free port, which getBoundPort reports below. Listening is
    // enough: the system completes the connection without an accept call, and the client then
    // waits for a reply.
    ASSERT_TRUE (silentServer->createListener (0, "127.0.0.1"));
    // Has to be allowed before the check starts, because the feed address is plain HTTP on the
    // loopback interface.
    FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (true);
    auto* service = FirmwareUpdaterService::findInstance();
    service->setFeedUrl (juce::URL ("http://127.0.0.1:" + juce::String (silentServer->getBoundPort()) + "/feed.xml"));
    service->startFeedCheck();
    // If the thread were not running, the expectation below would say nothing about waiting.
    ASSERT_TRUE (service->isThreadRunning());

    // The same status brings up the firmware prompt when the service is idle, so the slider view
    // staying on top shows the prompt is held back.
    EXPECT_EQ (report (CommProperties::DfuMode), "Slider");

    // Closing the socket ends the request that keeps the thread busy, so it has to come before the
    // wait.
    silentServer.reset();
    // Lets the thread finish before TearDown deletes the service it belongs to.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return ! service->isThreadRunning(); }, 60000));
}
