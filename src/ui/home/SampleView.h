#pragma once

#include "audio/engine/EngineAudioSource.h"
#include "audio/sampling/ImportedSampleSaver.h"
#include "audio/sampling/SampleAuditionController.h"
#include "audio/sampling/SampleImporter.h"
#include "audio/sampling/SampleRecordController.h"
#include "device/state/LumoDeviceProperties.h"
#include "foundation/CallableRegistry.h"
#include "foundation/RuntimeRootProperties.h"
#include "ui/framework/BrenvikFullView.h"
#include "ui/home/AudioLevelComponent.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>

/** The "SAMPLE" home page: records the computer's audio input or imports an
    audio file, plays it from the instrument's notes on the page's own engine
    host (audition) and saves it as a user preset of a part. While the page
    shows, the instrument's own speaker is off. */
class SampleView : public BrenvikFullView, public juce::Timer
{
public:
    static const juce::String BrenvikViewName;
    static const juce::String audioErrorMessage;
    static const juce::String exportErrorMessage;
    /** How long the result of a save waits before it is shown. */
    static constexpr int resultDelayMs = 1250;
    static constexpr int recordLimitMs = 20000;

    SampleView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                const juce::ValueTree& runtimeDeviceTree);
    ~SampleView() override;

    void visibilityChanged() override;
    void resized() override;
    /** The record time limit: stops the recording as the button would. */
    void timerCallback() override;

    bool auditionSampleFile (const juce::File& file);
    void navigateToSampleSaveDialog (const juce::File& file);
    void navigateToExportSuccessDialog (LumoMode::ModeId part, const juce::String& presetName, const juce::Uuid& uuid);
    void navigateToErrorDialog (const juce::String& message);

    /** The save dialog's actions: save under the context's "description",
        cancel the import, and the preview notes (true while held). */
    void saveImportedSample (const juce::ValueTree& context);
    void cancelImportedSample();
    void preview (bool start);

    /** Where the page's parts go on a page of the size. */
    struct Layout
    {
        juce::Rectangle<int> title, importButton, recordButton, levelMeter;
    };
    static Layout layoutFor (int width, int height);

    /** The file name without extension, cut before its last "_". */
    static juce::String presetNameFor (const juce::File& file);
    /** The chooser's pattern: every extension of the basic audio formats. */
    static juce::String importWildcard();
    /** The preview's messages for a part: note-ons while held, else note-offs. */
    static std::vector<juce::MidiMessage> previewMessages (LumoMode::ModeId part, bool start);

    /** Asks the user for a file to import with the title and pattern and
        answers with it (File() when cancelled): the native chooser, kept in
        fileChooser; replaced by tests, which answer at once. */
    std::function<void (const juce::String&, const juce::String&, std::function<void (const juce::File&)>)> chooseFile;
    /** Runs the callback after the delay on the message thread; replaced by
        tests that drive the delay by hand. */
    std::function<void (int, std::function<void()>)> afterDelay;

    juce::Label titleLabel;
    juce::DrawableButton importButton { "importButton", juce::DrawableButton::ImageFitted };
    juce::DrawableButton recordButton { "recordButton", juce::DrawableButton::ImageFitted };
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::AudioSourcePlayer audioPlayer;
    EngineAudioSource engine;
    SampleImporter importer { engine };
    ImportedSampleSaver saver { importer, persistentDeviceTree, runtimeDeviceTree };
    SampleRecordController recordController { audioPlayer };
    SampleAuditionController auditionController { audioPlayer, engine };
    AudioLevelComponent levelMeter { recordController };
    RuntimeRootProperties runtimeRoot;
    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };

private:
    void recordClicked();
    void importClicked();
    void fileChosen (const juce::File& file);
    void auditionOrShowError (const juce::File& file);
    LumoMode::ModeId activeMode() const;
    void openView (const juce::ValueTree& viewProperties);

    juce::SharedResourcePointer<juce::AudioDeviceManager> deviceManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleView)
};
