/*
 * Runs the two UI flavours on real view controllers and checks which class each registered view
 * name opens, which page counts as home, and what a device connection status puts on screen.
 * BoundFlavour supplies the trees, settings and controller throughout. For the view names,
 * openEach navigates and describes what it finds on top as text, and that is compared with the
 * text expectedClasses derives from the same builtViews table. The connection tests write a status
 * into the runtime side, run the message loop and then read the top view; they also need the
 * firmware updater singleton, made before the flavour and deleted after it.
 */
#include "ui/flavours/LumoUiInstance.h"
#include "ui/flavours/PavonaUiInstance.h"

#include "firmware/FirmwareUpdateFeed.h"
#include "firmware/FirmwareUpdaterService.h"
#include "support/DialogTestSupport.h"
#include "support/MessageLoopWait.h"
#include "support/TemporaryHome.h"
#include "ui/flavours/LumoViewRegistry.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/OkCancelDialogContext.h"
#include "ui/framework/OkCancelDialogWithContext.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/home/ConnectDeviceView.h"
#include "ui/home/ExploreView.h"
#include "ui/home/FirmwareUpdateView.h"
#include "ui/home/PerformView.h"
#include "ui/home/PowerOnView.h"
#include "ui/home/SampleView.h"
#include "ui/home/SliderView.h"
#include "ui/home/TutorialsView.h"
#include "ui/home/UserSettingsView.h"
#include "ui/home/WhatsNewView.h"
#include "ui/library/DeleteDialog.h"
#include "ui/library/DeviceSongsView.h"
#include "ui/library/ImageSelectorView.h"
#include "ui/library/MetadataDialog.h"
#include "ui/library/MetadataEditorDialogContent.h"
#include "ui/library/MetadataViewerDialogContent.h"
#include "ui/library/NewSongDialog.h"
#include "ui/library/OverwriteSongDialog.h"
#include "ui/library/PresetLibraryTileListActionsDialog.h"
#include "ui/library/PresetLibraryView.h"
#include "ui/library/ShareDialog.h"
#include "ui/library/SongLibraryTileListActionsDialog.h"
#include "ui/library/SongLibraryView.h"
#include "ui/settings/AudioSettingsDialog.h"
#include "ui/settings/HardwareSettingsDialog.h"
#include "ui/settings/PartSettingsDialog.h"
#include "ui/settings/QuantizationSettingsDialog.h"
#include "ui/settings/SavePresetDialog.h"
#include "ui/settings/TempoDialog.h"
#include "ui/settings/TuningDialog.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace DialogTestSupport;

namespace
{
/** A flavour bound to roots that hold its device's trees, with its views
    registered on a view controller. */
template <typename Flavour>
struct BoundFlavour
{
    // Settings and link are bound to the same device trees that the controller receives and that
    // hang under the roots given to ui.init, so a value a test writes through them later reaches
    // the flavour. The trees are attached to their roots before init sees those roots.
    explicit BoundFlavour (bool welcomeScreenActive = false)
    {
        persistentRoot.appendChild (persistentDevice, nullptr);
        runtimeRoot.appendChild (runtimeDevice, nullptr);
        settings.wrapOrCreate (persistentDevice);
        // Written before init, so the flavour is bound with the flag already in place. With the
        // default of false the home view is the slider, with true the power-on page.
        settings.setValue (welcomeScreenActive, LumoAppProperties::WelcomeScreenActiveId, false);
        link.wrapOrCreate (runtimeDevice);

        controller.setSize (975, 665);
        // With the animator stepped by hand, a transition does not depend on real time passing;
        // the tests here call settle after navigating and before they read the top view.
        controller.getAnimator().setManualFrameStep (true);
        controller.persistentDeviceTree = persistentDevice;
        controller.runtimeDeviceTree = runtimeDevice;
        ui.init (persistentRoot, runtimeRoot);
        ui.registerViews (&controller);
    }

    // Members are destroyed in reverse order of declaration: the flavour goes first, while the
    // controller, settings and trees it was bound to still exist. Keep the trees at the top and ui
    // at the bottom.
    juce::ValueTree persistentRoot { "PersistentRoot" }, runtimeRoot { "RuntimeRoot" };
    juce::ValueTree persistentDevice { "PavonaType" }, runtimeDevice { "PavonaType" };
    LumoAppProperties settings;
    CommProperties link;
    ViewController controller;
    Flavour ui { "PavonaType" };
};

/** True when the view is exactly of that class (not a subclass of it). */
template <typename View>
bool isA (const BrenvikView* view)
{
    // The null test has to come first, because typeid of a dereferenced null pointer throws. On a
    // polymorphic object typeid gives the dynamic type, which is why a subclass fails here, where
    // a dynamic_cast would let it through.
    return view != nullptr && typeid (*view) == typeid (View);
}

/** Every name the flavours register: the name, the class it builds and its test. */
struct BuiltView
{
    const char* viewName;
    const char* viewClass;
    // A plain function pointer, so each row can carry its own instantiation of isA. This decides
    // the match; viewClass is only the text that is reported for it.
    bool (*isOfClass) (const BrenvikView*);
};
// Names are compared literally, including case and the leading digits of the two metadata rows.
// The table has 32 rows: the 31 names of the first generation plus SAMPLE. A newly registered view
// needs a row here, or the comparisons in the first test fail.
const BuiltView builtViews[] = {
    { "Audio Settings", "AudioSettingsDialog", isA<AudioSettingsDialog> },
    { "ConnectDeviceView", "ConnectDeviceView", isA<ConnectDeviceView> },
    { "Delete Dialog", "DeleteDialog", isA<DeleteDialog> },
    { "Device Songs", "DeviceSongsView", isA<DeviceSongsView> },
    { "EXPLORE", "ExploreView", isA<ExploreView> },
    { "FirmwareUpdateView", "FirmwareUpdateView", isA<FirmwareUpdateView> },
    { "Hardware Settings", "HardwareSettingsDialog", isA<HardwareSettingsDialog> },
    { "SongImageSelectorView", "ImageSelectorView", isA<ImageSelectorView> },
    { "Part Settings", "PartSettingsDialog", isA<PartSettingsDialog> },
    { "New Song Dialog", "NewSongDialog", isA<NewSongDialog> },
    { "Ok/Cancel Dialog", "OkCancelDialogWithContext", isA<OkCancelDialogWithContext> },
    { "Overwrite Song Dialog", "OverwriteSongDialog", isA<OverwriteSongDialog> },
    { "PLAY", "PerformView", isA<PerformView> },
    { "PowerOnView", "PowerOnView", isA<PowerOnView> },
    { "Preset List Actions", "PresetLibraryTileListActionsDialog", isA<PresetLibraryTileListActionsDialog> },
    { "PRESETS", "PresetLibraryView", isA<PresetLibraryView> },
    { "Progress Dialog", "ProgressDialog", isA<ProgressDialog> },
    { "Quantization Settings", "QuantizationSettingsDialog", isA<QuantizationSettingsDialog> },
    { "MessageDialog", "MessageDialog", isA<MessageDialog> },
    { "Save Preset Dialog", "SavePresetDialog", isA<SavePresetDialog> },
    { "Share Song", "ShareDialog", isA<ShareDialog> },
    { "Slider", "SliderView", isA<SliderView> },
    { "Song List Actions", "SongLibraryTileListActionsDialog", isA<SongLibraryTileListActionsDialog> },
    { "SONGS", "SongLibraryView", isA<SongLibraryView> },
    { "27MetadataEditorDialogContent", "MetadataDialog<MetadataEditorDialogContent>",
      isA<MetadataDialog<MetadataEditorDialogContent>> },
    { "27MetadataViewerDialogContent", "MetadataDialog<MetadataViewerDialogContent>",
      isA<MetadataDialog<MetadataViewerDialogContent>> },
    { "Edit Tempo", "TempoDialog", isA<TempoDialog> },
    { "Edit Key", "TuningDialog", isA<TuningDialog> },
    { "Tutorials", "TutorialsView", isA<TutorialsView> },
    { "User Settings", "UserSettingsView", isA<UserSettingsView> },
    { "What's New", "WhatsNewView", isA<WhatsNewView> },
    { "SAMPLE", "SampleView", isA<SampleView> },
};

// Searches linearly and returns a pointer into the static table, or null for a name without a row;
// both callers handle the null.
const BuiltView* entryOf (const juce::String& name)
{
    for (const auto& built : builtViews)
        if (name == built.viewName)
            return &built;
    return nullptr;
}

/** Opens every name and gives "name: class" for each, in order: the class
    the table expects when the view built is exactly of it, else "other",
    or "none" when nothing of that name opened. */
juce::StringArray openEach (ViewController& controller, const juce::StringArray& names)
{
    juce::StringArray built;
    for (const auto& name : names)
    {
        // Each name is opened as the home view, so one pass does not stack its view on the
        // previous one.
        controller.navigateHome (name);
        settle (controller);
        auto* top = controller.getTopView();
        const auto* entry = entryOf (name);
        juce::String shown ("none");
        // The name on top must match as well, since an unknown name leaves the previous view in
        // place and that view would otherwise be taken for the result. The condition groups as
        // (entry found and class matches) ? class : "other", so PLAY gives "PLAY: PerformView"
        // when a PerformView opened.
        if (top != nullptr && topName (controller) == name)
            shown = entry != nullptr && entry->isOfClass (top) ? entry->viewClass : "other";
        built.add (name + ": " + shown);
    }
    return built;
}

// Builds the same "name: class" text as openEach, but from the table alone. A name without a row
// becomes "missing from the table", a text openEach does not produce, so a forgotten row fails the
// comparison even if some view opened.
juce::StringArray expectedClasses (const juce::StringArray& names)
{
    juce::StringArray built;
    for (const auto& name : names)
    {
        const auto* entry = entryOf (name);
        built.add (name + ": " + (entry != nullptr ? entry->viewClass : "missing from the table"));
    }
    return built;
}
} // namespace

TEST (LumoUiInstance, EachFlavourRegistersEveryViewNameWithItsClass)
{
    // A copy, so removing duplicates below leaves the registry's own list untouched.
    auto firstGenerationViews = LumoViewRegistry::firstGenerationViewNames;
    ASSERT_EQ (firstGenerationViews.size(), 31);
    // False keeps the comparison case sensitive: names that differ only in case count as different
    // views.
    firstGenerationViews.removeDuplicates (false);
    EXPECT_EQ (firstGenerationViews.size(), 31) << "every name once";

    BoundFlavour<LumoUiInstance> first;
    EXPECT_EQ (openEach (first.controller, firstGenerationViews), expectedClasses (firstGenerationViews));
    EXPECT_FALSE (first.controller.isViewRegistered ("SAMPLE"));

    // The second generation adds the sampling screen and displaces nothing.
    auto secondGenerationViews = firstGenerationViews;
    // Added last on purpose: openEach leaves the last name it opened on screen, and the check at
    // the end of this test expects SAMPLE to be there still.
    secondGenerationViews.add ("SAMPLE");
    BoundFlavour<PavonaUiInstance> second;
    EXPECT_EQ (openEach (second.controller, secondGenerationViews), expectedClasses (secondGenerationViews));

    // The table holds every registered name and nothing else, so no name
    // falls through to something that is not its view.
    juce::StringArray tableNames;
    for (const auto& built : builtViews)
        tableNames.add (built.viewName);
    // String arrays compare element by element in order, and the table is not in registration
    // order, so both sides are sorted with the same case-sensitive rule first.
    tableNames.sort (false);
    secondGenerationViews.sort (false);
    EXPECT_EQ (tableNames, secondGenerationViews);

    // A name no flavour knows opens nothing and leaves the screen as it was.
    second.controller.navigateHome ("No Such View");
    settle (second.controller);
    EXPECT_FALSE (second.controller.isViewRegistered ("No Such View"));
    EXPECT_EQ (topName (second.controller), "SAMPLE");
}

TEST (LumoUiInstance, TheHomeViewIsThePowerOnPageWhileTheWelcomeScreensAreActive)
{
    BoundFlavour<PavonaUiInstance> f (true);
    EXPECT_EQ (f.ui.getHomeViewName(), "PowerOnView");
    // The flag changes after init, so the name has to follow the current setting and not one
    // remembered when the flavour was bound.
    f.settings.setValue (false, LumoAppProperties::WelcomeScreenActiveId, false);
    EXPECT_EQ (f.ui.getHomeViewName(), "Slider");
}

namespace
{
/** The flavour over a home screen, with the firmware update service made. */
struct ConnectionStatusTest : ::testing::Test
{
    TemporaryHome home;
    // Held by pointer so that SetUp can build it after the service exists and TearDown can destroy
    // it before the service goes.
    std::unique_ptr<BoundFlavour<PavonaUiInstance>> f;

    void SetUp() override
    {
        // The first call creates the singleton with its working folder inside the temporary home.
        // It comes before the flavour is built, so the service is already there when the flavour
        // is bound.
        FirmwareUpdaterService::getInstance (home.getFolder().getChildFile ("UpdateUtilities"), {},
                                             juce::ValueTree ("PavonaType"));
        f = std::make_unique<BoundFlavour<PavonaUiInstance>>();
        f->settings.setCommType (SerialCommType);
        goHome();
    }

    void TearDown() override
    {
        // The flavour goes before the service, the reverse of SetUp. The loopback permission is
        // static and would carry over into later tests, so it is withdrawn here, which also
        // happens when a test ends early on a failed assertion.
        f.reset();
        FirmwareUpdaterService::deleteInstance();
        FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (false);
    }

    void goHome()
    {
        f->controller.navigateHome ("Slider");
        settle (f->controller);
    }

    /** The status as the connection writes it, and what is on top after. */
    juce::String report (CommProperties::ConnectionStatus status)
    {
        // Writing the status only changes the tree. Posted messages have to run and transitions
        // have to settle before the top view shows the reaction.
        f->link.setConnectionStatus (status, false);
        MessageLoopWait::runPostedMessages (5000);
        settle (f->controller);
        auto* top = f->controller.getTopView();
        if (top == nullptr)
            return "none";
        auto name = top->viewProperties.getViewName();
        // Different prompts share the Ok/Cancel view name, so the title is added to tell them
        // apart, as in "Ok/Cancel Dialog: Firmware Update Available". Other views are reported by
        // name alone.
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
    // The rows run in order on one fixture. The NotConnected rows between the recovery states make
    // each of those arrive as a change from being disconnected, and they check that losing the
    // connection shows nothing by itself.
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
        // Puts the slider back on top, so a message left by one row cannot be mistaken for the
        // result of the next.
        goHome();
    }
}

TEST_F (ConnectionStatusTest, TheBootloaderPromptWaitsWhileTheServiceRuns)
{
    // A feed server that takes the request and never answers keeps the
    // service's feed check running until the server goes.
    auto silentServer = std::make_unique<juce::StreamingSocket>();
    // Port 0 lets the system pick a free port, which getBoundPort reads back for the feed address
    // below.
    ASSERT_TRUE (silentServer->createListener (0, "127.0.0.1"));
    FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (true);
    auto* service = FirmwareUpdaterService::findInstance();
    service->setFeedUrl (juce::URL ("http://127.0.0.1:" + juce::String (silentServer->getBoundPort()) + "/feed.xml"));
    service->startFeedCheck();
    // The test above shows that this status opens the prompt while the service is idle, so the
    // result below says something about waiting only if the thread is running by now.
    ASSERT_TRUE (service->isThreadRunning());

    EXPECT_EQ (report (CommProperties::DfuMode), "Slider");

    // Closing the socket ends the unanswered request and lets the thread finish. Waiting for that
    // here means TearDown does not delete the service in the middle of a check.
    silentServer.reset();
    ASSERT_TRUE (MessageLoopWait::until ([&] { return ! service->isThreadRunning(); }, 60000));
}
