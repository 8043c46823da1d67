# The sanitizer trees build in unity batches (CMAKE_UNITY_BUILD): a batch of
# sources compiles as one, so the framework headers and templates they share
# are read and instantiated once per batch instead of once per source.
#
# A source whose file-scope names (in its anonymous namespace) another source
# uses too would clash with it in a batch, so those compile on their own:
# the ones listed here (paths below the repository), and every source that
# names its log lines with a file-scope logTag of its own, the usual way here.
# A new source that clashes joins the list (or renames what clashes); a tree
# configured with CMAKE_UNITY_BUILD_BATCH_SIZE=0 compiles each target as one
# batch and so shows every clash at once.
set(LUMO2_UNITY_APART
  src/audio/engine/DrumVoice.cpp
  src/audio/engine/EnginePatchDefaults.cpp
  src/audio/engine/SampleDrumVoice.cpp
  src/audio/engine/SynthVoice.cpp
  src/audio/sampling/SampleImporter.cpp
  src/audio/sampling/SampleImporterPresets.cpp
  src/audio/sampling/SampleRecordController.cpp
  src/content/library/PresetLibraryInterface.cpp
  src/content/records/SeekerTranslationLayer.cpp
  src/device/link/NuvraCommMidi.cpp
  src/device/protocol/LumoPatchFieldMap.cpp
  src/device/protocol/LumoReplyDecoder.cpp
  src/device/protocol/PavonaCommFileData.cpp
  src/platform/DisplayEventPump.cpp
  src/platform/HardwareGl.cpp
  src/ui/firmware/FirmwareNotices.cpp
  src/ui/framework/BrenvikDialog.cpp
  src/ui/framework/ModeButton.cpp
  src/ui/home/ConnectDeviceView.cpp
  src/ui/home/ConnectionButtons.cpp
  src/ui/home/FirmwareUpdateButton.cpp
  src/ui/home/FirmwareUpdateView.cpp
  src/ui/home/MidiGestureParser.cpp
  src/ui/home/ModeVisualizer.cpp
  src/ui/home/OnboardingView.cpp
  src/ui/home/PerformView.cpp
  src/ui/home/PowerOnView.cpp
  src/ui/home/SampleView.cpp
  src/ui/home/TransportComponent.cpp
  src/ui/library/LibraryGlyphs.cpp
  src/ui/library/LibraryTileListRows.cpp
  src/ui/library/MetadataContentBase.cpp
  src/ui/library/MetadataViewerDialogContent.cpp
  src/ui/library/NewLibraryTile.cpp
  src/ui/library/ShareDialogContent.cpp
  src/ui/library/SongLibraryTileListActionsDialogContent.cpp
  src/ui/library/SongLibraryView.cpp
  src/ui/settings/ActiveModeQuantizeSelector.cpp
  src/ui/settings/AudioSettingsDialogContent.cpp
  src/ui/settings/BatterySetting.cpp
  src/ui/settings/LabelAndSingleToggleButton.cpp
  src/ui/settings/PartSettingsDialogContent.cpp
  src/ui/settings/SavePresetDialogContent.cpp
  src/ui/settings/TempoDialogContent.cpp
  tests/app/PlayEndToEndTest.cpp
  tests/audio/engine/EngineLoopKernelTest.cpp
  tests/audio/sampling/SampleImportKernelTest.cpp
  tests/audio/sampling/SampleSetManagerTest.cpp
  tests/content/editbuffer/SongEditBufferManagerTest.cpp
  tests/content/library/MediaManagerTest.cpp
  tests/content/library/PresetLibraryInterfaceTest.cpp
  tests/content/library/SongEntryTest.cpp
  tests/content/library/TransferCodeTest.cpp
  tests/content/records/SeekerTranslationLayerTest.cpp
  tests/content/records/TuningEntryTest.cpp
  tests/content/records/TuningLibraryTest.cpp
  tests/device/link/NuvraCommSerialTest.cpp
  tests/device/protocol/LumoContentWritesTest.cpp
  tests/device/protocol/PavonaCommTest.cpp
  tests/device/state/LumoDevicePropertiesTest.cpp
  tests/export/H264RepeatedPictureTest.cpp
  tests/export/SongExportTest.cpp
  tests/firmware/DfuUpdaterUtilityTest.cpp
  tests/firmware/IntelHexReaderTest.cpp
  tests/foundation/SafeXmlReaderTest.cpp
  tests/foundation/ValueTreeWrapperTest.cpp
  tests/platform/DisplayEventPumpTest.cpp
  tests/support/SimulatedBulkEndpoint.cpp
  tests/support/SimulatedContentSource.cpp
  tests/ui/framework/DialogScreenshotTest.cpp
  tests/ui/framework/OkCancelDialogWithContextTest.cpp
  tests/ui/framework/ViewTransitionTest.cpp
  tests/ui/home/OnboardingScreenshotTest.cpp
  tests/ui/home/PerformSongActionsTest.cpp
  tests/ui/home/PresetComponentTest.cpp
  tests/ui/home/SampleScreenshotTest.cpp
  tests/ui/home/VisualizerScreenshotTest.cpp
  tests/ui/library/DeleteDialogTest.cpp
  tests/ui/library/ImageSelectorViewTest.cpp
  tests/ui/library/LibraryScreenshotTest.cpp
  tests/ui/library/LibraryTileListActionsDialogContentTest.cpp
  tests/ui/library/LibraryTileListTest.cpp
  tests/ui/library/LibraryViewTest.cpp
  tests/ui/library/MetadataEditorDialogContentTest.cpp
  tests/ui/library/MetadataScreenshotTest.cpp
  tests/ui/library/MetadataViewerDialogContentTest.cpp
  tests/ui/library/PresetLibraryOnInstrumentTest.cpp
  tests/ui/library/PresetLibraryTileListActionsDialogContentTest.cpp
  tests/ui/library/PresetLibraryViewTest.cpp
  tests/ui/library/PresetScreenshotTest.cpp
  tests/ui/library/PresetTransferFlowTest.cpp
  tests/ui/library/ShareSongTest.cpp
  tests/ui/library/SongLibraryTileListActionsDialogTest.cpp
  tests/ui/library/SongLibraryViewTest.cpp
  tests/ui/library/SongQuestionDialogsTest.cpp
  tests/ui/library/SongScreensOnInstrumentTest.cpp
  tests/ui/settings/AudioSettingsDialogTest.cpp
  tests/ui/settings/HardwareSettingsInstrumentTest.cpp
  tests/ui/settings/TuningDialogTest.cpp
)

# lumo2_unity_build_apart(<target>): keeps the target's clashing sources
# out of its unity batches.
function(lumo2_unity_build_apart target)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_source_dir ${target} SOURCE_DIR)
  foreach(_source IN LISTS _sources)
    if(NOT _source MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${_source}")
      set(_source "${_source_dir}/${_source}")
    endif()
    file(STRINGS "${_source}" _tags REGEX "^[ \t]*(const|constexpr|static)[^=(]* logTag[ \t]*[=(]")
    file(RELATIVE_PATH _relative "${CMAKE_SOURCE_DIR}" "${_source}")
    if(_tags OR _relative IN_LIST LUMO2_UNITY_APART)
      set_property(SOURCE "${_source}" TARGET_DIRECTORY ${target} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
