#include "ui/flavours/LumoViewRegistry.h"

#include "foundation/DebugLog.h"
#include "ui/framework/MessageDialog.h"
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

ViewController::ViewFactory LumoViewRegistry::factoryFor (const juce::String& viewName)
{
    if (viewName == MessageDialog::BrenvikViewName)
        return makeFactory<MessageDialog>();
    if (viewName == OkCancelDialogWithContext::BrenvikViewName)
        return makeFactory<OkCancelDialogWithContext>();
    if (viewName == ProgressDialog::BrenvikViewName)
        return makeFactory<ProgressDialog>();
    if (viewName == PerformView::BrenvikViewName)
        return makeFactory<PerformView>();
    if (viewName == SliderView::BrenvikViewName)
        return [] (const juce::ValueTree& properties, const juce::ValueTree& persistentTree,
                   const juce::ValueTree& runtimeTree) -> std::unique_ptr<BrenvikView>
        {
            // The home pages are whatever this flavour builds under their names.
            return std::make_unique<SliderView> (properties, persistentTree, runtimeTree,
                                                 [] (const juce::String& page) { return factoryFor (page); });
        };
    if (viewName == PowerOnView::BrenvikViewName)
        return makeFactory<PowerOnView>();
    if (viewName == ConnectDeviceView::BrenvikViewName)
        return makeFactory<ConnectDeviceView>();
    if (viewName == FirmwareUpdateView::BrenvikViewName)
        return makeFactory<FirmwareUpdateView>();
    if (viewName == ExploreView::BrenvikViewName)
        return makeFactory<ExploreView>();
    if (viewName == WhatsNewView::BrenvikViewName)
        return makeFactory<WhatsNewView>();
    if (viewName == TutorialsView::BrenvikViewName)
        return makeFactory<TutorialsView>();
    if (viewName == UserSettingsView::BrenvikViewName)
        return makeFactory<UserSettingsView>();
    if (viewName == HardwareSettingsDialog::BrenvikViewName)
        return makeFactory<HardwareSettingsDialog>();
    if (viewName == SongLibraryView::BrenvikViewName)
        return makeFactory<SongLibraryView>();
    if (viewName == DeviceSongsView::BrenvikViewName)
        return makeFactory<DeviceSongsView>();
    if (viewName == SongLibraryTileListActionsDialog::BrenvikViewName)
        return makeFactory<SongLibraryTileListActionsDialog>();
    if (viewName == NewSongDialog::BrenvikViewName)
        return makeFactory<NewSongDialog>();
    if (viewName == OverwriteSongDialog::BrenvikViewName)
        return makeFactory<OverwriteSongDialog>();
    if (viewName == ShareDialog::BrenvikViewName)
        return makeFactory<ShareDialog>();
    if (viewName == PresetLibraryView::BrenvikViewName)
        return makeFactory<PresetLibraryView>();
    if (viewName == PresetLibraryTileListActionsDialog::BrenvikViewName)
        return makeFactory<PresetLibraryTileListActionsDialog>();
    if (viewName == DeleteDialog::BrenvikViewName)
        return makeFactory<DeleteDialog>();
    if (viewName == MetadataDialog<MetadataViewerDialogContent>::BrenvikViewName)
        return makeFactory<MetadataDialog<MetadataViewerDialogContent>>();
    if (viewName == MetadataDialog<MetadataEditorDialogContent>::BrenvikViewName)
        return makeFactory<MetadataDialog<MetadataEditorDialogContent>>();
    if (viewName == ImageSelectorView::BrenvikViewName)
        return makeFactory<ImageSelectorView>();
    if (viewName == SampleView::BrenvikViewName)
        return makeFactory<SampleView>();
    if (viewName == PartSettingsDialog::BrenvikViewName)
        return makeFactory<PartSettingsDialog>();
    if (viewName == QuantizationSettingsDialog::BrenvikViewName)
        return makeFactory<QuantizationSettingsDialog>();
    if (viewName == AudioSettingsDialog::BrenvikViewName)
        return makeFactory<AudioSettingsDialog>();
    if (viewName == TempoDialog::BrenvikViewName)
        return makeFactory<TempoDialog>();
    if (viewName == TuningDialog::BrenvikViewName)
        return makeFactory<TuningDialog>();
    if (viewName == SavePresetDialog::BrenvikViewName)
        return makeFactory<SavePresetDialog>();
    return {};
}

void LumoViewRegistry::registerViews (ViewController& controller, const juce::StringArray& viewNames)
{
    for (const auto& name : viewNames)
    {
        auto factory = factoryFor (name);
        if (factory)
            controller.registerView (name, std::move (factory));
        else
            DebugLog ("LumoViewRegistry", "ERROR --- no view class for \"" + name + "\"");
    }
}
