/*
 * Maps view names to factories and registers chosen lists of them with a view controller. A
 * flavour passes its list to registerViews, which asks factoryFor for each name and hands the
 * result to the controller. The name strings are the only link between a list and the classes, so
 * both sides must agree exactly. The home slider also uses the lookup, to build its pages by name.
 */
#include "ui/flavours/LumoViewRegistry.h"

#include "foundation/DebugLog.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/OkCancelDialogWithContext.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/framework/ViewFactoryOf.h"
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

// Each entry must equal the BrenvikViewName of a class tested in factoryFor, including case,
// spaces and leading digits; an entry that differs is logged and its view is not registered. The
// list is built from literals, so its static initialisation does not depend on name constants in
// other source files, whose order of initialisation C++ leaves open.
const juce::StringArray LumoViewRegistry::firstGenerationViewNames {
    "Audio Settings",
    "ConnectDeviceView",
    "Delete Dialog",
    "Device Songs",
    "EXPLORE",
    "FirmwareUpdateView",
    "Hardware Settings",
    "SongImageSelectorView",
    "Part Settings",
    "New Song Dialog",
    "Ok/Cancel Dialog",
    "Overwrite Song Dialog",
    "PLAY",
    "PowerOnView",
    "Preset List Actions",
    "PRESETS",
    "Progress Dialog",
    "Quantization Settings",
    "MessageDialog",
    "Save Preset Dialog",
    "Share Song",
    "Slider",
    "Song List Actions",
    "SONGS",
    "27MetadataEditorDialogContent",
    "27MetadataViewerDialogContent",
    "Edit Tempo",
    "Edit Key",
    "Tutorials",
    "User Settings",
    "What's New",
};

// Compares the name with one class after another and returns the first match, so two classes must
// not share a name: the later one could not be reached. The slider gets a resolver that calls this
// function again for each page it asks for. That resolver reaches every name tested here,
// including those a flavour has not registered. To add a view, add its branch here and its name to
// a registered list.
ViewController::ViewFactory LumoViewRegistry::factoryFor (const juce::String& viewName)
{
    if (viewName == MessageDialog::BrenvikViewName)
        return viewFactoryOf<MessageDialog>();
    // FirmwareUpdatePrompts opens its offers and results under this same constant, so they depend
    // on this branch and on the name being registered.
    if (viewName == OkCancelDialogWithContext::BrenvikViewName)
        return viewFactoryOf<OkCancelDialogWithContext>();
    if (viewName == ProgressDialog::BrenvikViewName)
        return viewFactoryOf<ProgressDialog>();
    if (viewName == PerformView::BrenvikViewName)
        return viewFactoryOf<PerformView>();
    // The home pages are whatever this flavour builds under their names.
    if (viewName == SliderView::BrenvikViewName)
        return viewFactoryOf<SliderView> (
            SliderView::PageResolver ([] (const juce::String& page) { return factoryFor (page); }));
    // This page is the home view while the welcome screens are active, and SliderView is expected
    // under the other home name.
    if (viewName == PowerOnView::BrenvikViewName)
        return viewFactoryOf<PowerOnView>();
    if (viewName == ConnectDeviceView::BrenvikViewName)
        return viewFactoryOf<ConnectDeviceView>();
    if (viewName == FirmwareUpdateView::BrenvikViewName)
        return viewFactoryOf<FirmwareUpdateView>();
    if (viewName == ExploreView::BrenvikViewName)
        return viewFactoryOf<ExploreView>();
    if (viewName == WhatsNewView::BrenvikViewName)
        return viewFactoryOf<WhatsNewView>();
    if (viewName == TutorialsView::BrenvikViewName)
        return viewFactoryOf<TutorialsView>();
    if (viewName == UserSettingsView::BrenvikViewName)
        return viewFactoryOf<UserSettingsView>();
    if (viewName == HardwareSettingsDialog::BrenvikViewName)
        return viewFactoryOf<HardwareSettingsDialog>();
    if (viewName == SongLibraryView::BrenvikViewName)
        return viewFactoryOf<SongLibraryView>();
    if (viewName == DeviceSongsView::BrenvikViewName)
        return viewFactoryOf<DeviceSongsView>();
    if (viewName == SongLibraryTileListActionsDialog::BrenvikViewName)
        return viewFactoryOf<SongLibraryTileListActionsDialog>();
    if (viewName == NewSongDialog::BrenvikViewName)
        return viewFactoryOf<NewSongDialog>();
    if (viewName == OverwriteSongDialog::BrenvikViewName)
        return viewFactoryOf<OverwriteSongDialog>();
    if (viewName == ShareDialog::BrenvikViewName)
        return viewFactoryOf<ShareDialog>();
    if (viewName == PresetLibraryView::BrenvikViewName)
        return viewFactoryOf<PresetLibraryView>();
    if (viewName == PresetLibraryTileListActionsDialog::BrenvikViewName)
        return viewFactoryOf<PresetLibraryTileListActionsDialog>();
    if (viewName == DeleteDialog::BrenvikViewName)
        return viewFactoryOf<DeleteDialog>();
    // The metadata dialogs are one template with two contents. Each instantiation has its own name
    // constant, so viewer and editor are told apart like unrelated classes.
    if (viewName == MetadataDialog<MetadataViewerDialogContent>::BrenvikViewName)
        return viewFactoryOf<MetadataDialog<MetadataViewerDialogContent>>();
    if (viewName == MetadataDialog<MetadataEditorDialogContent>::BrenvikViewName)
        return viewFactoryOf<MetadataDialog<MetadataEditorDialogContent>>();
    if (viewName == ImageSelectorView::BrenvikViewName)
        return viewFactoryOf<ImageSelectorView>();
    // The first-generation list has no sampling entry. PavonaUiInstance passes that name in a list
    // of its own, which is why the branch is needed here.
    if (viewName == SampleView::BrenvikViewName)
        return viewFactoryOf<SampleView>();
    if (viewName == PartSettingsDialog::BrenvikViewName)
        return viewFactoryOf<PartSettingsDialog>();
    if (viewName == QuantizationSettingsDialog::BrenvikViewName)
        return viewFactoryOf<QuantizationSettingsDialog>();
    if (viewName == AudioSettingsDialog::BrenvikViewName)
        return viewFactoryOf<AudioSettingsDialog>();
    if (viewName == TempoDialog::BrenvikViewName)
        return viewFactoryOf<TempoDialog>();
    if (viewName == TuningDialog::BrenvikViewName)
        return viewFactoryOf<TuningDialog>();
    if (viewName == SavePresetDialog::BrenvikViewName)
        return viewFactoryOf<SavePresetDialog>();
    // An unknown name gives an empty factory, which callers must test before using it.
    return {};
}

// Can be called several times on one controller with different lists, as the second-generation
// flavour does after the first generation's list. An unknown name does not stop the names after
// it.
void LumoViewRegistry::registerViews (ViewController& controller, const juce::StringArray& viewNames)
{
    for (const auto& name : viewNames)
    {
        auto factory = factoryFor (name);
        // The test keeps an empty factory from being registered under a name that could then not
        // be built.
        if (factory)
            controller.registerView (name, std::move (factory));
        else
            DebugLog ("LumoViewRegistry", "ERROR --- no view class for \"" + name + "\"");
    }
}
