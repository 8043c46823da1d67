/*
 * Lets the user record or import a sound, hear it and save it as a preset. Both ways in meet in
 * auditionOrShowError(), which opens the save dialog when the audition starts and an error dialog
 * otherwise. The save dialog calls back into the page to preview, save or cancel, and a save leads
 * to a delayed result dialog. Recording and importing disable each other's button while they run.
 * Dialog callbacks and delayed calls hold a SafePointer and do nothing once the page is gone.
 */
#include "ui/home/SampleView.h"

#include "foundation/DebugLog.h"
#include "foundation/Pathfinder.h"
#include "ui/framework/GlyphSet.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/MessageDialogProperties.h"
#include "ui/framework/OkCancelDialogContext.h"
#include "ui/framework/OkCancelDialogWithContext.h"
#include "ui/framework/ViewController.h"
#include "ui/library/MetadataContentBase.h"
#include "ui/settings/SavePresetDialog.h"
#include "ui/settings/SavePresetDialogContext.h"

const juce::String SampleView::BrenvikViewName ("SAMPLE");
const juce::String SampleView::audioErrorMessage (
    "Unable to audition preset.\nPlease check your audio device settings.");
const juce::String SampleView::exportErrorMessage ("Error creating new preset.");

namespace
{
const juce::String tag ("SampleView");

// The button keeps its own copies of the drawables, so the caller's may be destroyed afterwards.
// The second picture serves for the pressed and the toggled-on states; where null is passed, the
// button falls back to another of its pictures.
void setUpButton (juce::DrawableButton& button, const juce::Drawable* normal, const juce::Drawable* on)
{
    button.setEdgeIndent (3);
    button.setImages (normal, nullptr, on, nullptr, on, nullptr, on, nullptr);
    button.setAlwaysOnTop (true);
}
} // namespace

SampleView::SampleView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentTree,
                        const juce::ValueTree& runtimeTree)
    : BrenvikFullView (viewPropertiesTree, persistentTree, runtimeTree)
{
    setTitle ("SAMPLE");

    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setBorderSize ({});
    titleLabel.setText ("RECORD AUDIO", juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFFF2D55));
    addAndMakeVisible (titleLabel);

    recordController.cleanupTempDirectory();

    addAndMakeVisible (levelMeter);
    addAndMakeVisible (importButton);
    addAndMakeVisible (recordButton);
    // A click flips the toggle before onClick runs, so recordClicked() reads the state the user
    // asked for.
    recordButton.setClickingTogglesState (true);
    recordButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    levelMeter.setAlwaysOnTop (true);
    // The meter is centred on the record button and lies over it, so clicks have to pass through.
    levelMeter.setInterceptsMouseClicks (false, false);

    const auto importImage = GlyphSet::createDrawable ("SampleImport");
    const auto recordImage = GlyphSet::createDrawable ("SampleRecord");
    const auto stopImage = GlyphSet::createDrawable ("SampleStop");
    setUpButton (importButton, importImage.get(), nullptr);
    importButton.onClick = [this] { importClicked(); };
    setUpButton (recordButton, recordImage.get(), stopImage.get());
    recordButton.onClick = [this] { recordClicked(); };

    chooseFile =
        [this] (const juce::String& title, const juce::String& wildcard, std::function<void (const juce::File&)> done)
    {
        // The chooser is kept in a member because it must outlive this call: launchAsync() returns
        // at once, and destroying the chooser would end its dialog. A cancelled dialog still calls
        // done, with an empty file.
        fileChooser = std::make_unique<juce::FileChooser> (
            title, juce::File::getSpecialLocation (juce::File::userHomeDirectory), wildcard, true, false);
        fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [done] (const juce::FileChooser& c) { done (c.getResult()); });
    };
    afterDelay = [] (int ms, std::function<void()> f) { juce::Timer::callAfterDelay (ms, std::move (f)); };

    runtimeRoot.wrap (runtimeDeviceTree.getRoot());
    if (runtimeRoot.isBound())
        runtimeRoot.valueTree.addListener (&runtimeRoot);
    // The speaker is switched off while this page shows, so a quit request switches it on again.
    runtimeRoot.onSystemRequestedQuit = [this]
    { deviceProperties.setValue (true, LumoDeviceProperties::SpeakerEnablePropertyId, false); };

    deviceProperties.wrap (runtimeDeviceTree);
    deviceProperties.onActiveMode = [this] (LumoMode::ModeId mode)
    {
        // A change of part during an audition carries the sound over to the new part; at other
        // times there is nothing to switch.
        if (auditionController.isAuditioning())
            auditionController.changeAuditionMode (mode);
    };
    if (deviceProperties.isBound())
        deviceProperties.valueTree.addListener (&deviceProperties);
}

SampleView::~SampleView()
{
    stopTimer();
    if (deviceProperties.isBound())
        deviceProperties.valueTree.removeListener (&deviceProperties);
    if (runtimeRoot.isBound())
        runtimeRoot.valueTree.removeListener (&runtimeRoot);
}

LumoMode::ModeId SampleView::activeMode() const
{
    return (LumoMode::ModeId) (int) deviceProperties.valueTree[LumoDeviceProperties::ActiveModePropertyId];
}

SampleView::Layout SampleView::layoutFor (int w, int h)
{
    Layout layout;
    // At 400 by 700 the title sits at 86 and ends at 102. With 55 kept free at the bottom, 543
    // remain: the import button takes the last 32, from 613, and the record button is centred in
    // the 511 above it, at 286. The limits keep the heights from going negative on a low page,
    // where the buttons keep their fixed size.
    const int top = juce::jmin (h, 86);
    const int h1 = juce::jmin (h - top, 16);
    layout.title = { 0, top, w, h1 };

    const int restTop = top + h1;
    const int rest = juce::jmax (h - restTop - 55, 0);
    const int importHeight = juce::jmin (rest, 32);
    const int importTop = restTop + rest - importHeight;
    layout.importButton = { (w - 150) / 2, importTop + (importHeight - 32) / 2, 150, 32 };

    const int recordSpace = rest - importHeight;
    layout.recordButton = { (w - 143) / 2, restTop + (recordSpace - 143) / 2, 143, 143 };

    const int side = juce::jmin (w, h);
    // A square of the page's shorter side shares the record button's centre, so the meter
    // surrounds the button.
    layout.levelMeter = juce::Rectangle<int> (side, side).withCentre (layout.recordButton.getCentre());
    return layout;
}

void SampleView::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    titleLabel.setBounds (layout.title);
    importButton.setBounds (layout.importButton);
    recordButton.setBounds (layout.recordButton);
    levelMeter.setBounds (layout.levelMeter);
}

void SampleView::visibilityChanged()
{
    const bool visible = isVisible();
    // Inverted on purpose of the page's state: showing the page turns the speaker off, hiding it
    // turns the speaker on.
    deviceProperties.setValue (! visible, LumoDeviceProperties::SpeakerEnablePropertyId, false);
    if (! visible)
    {
        // Leaving the page ends both playing and recording. The recording is dropped without an
        // audition or a save dialog, since those follow only from recordClicked().
        auditionController.stopAuditioning();
        recordController.stopRecording();
        levelMeter.reset();
        importButton.setEnabled (true);
    }
}

void SampleView::recordClicked()
{
    // Compares what the button asks for with what the recorder does. If both say on, nothing
    // happens; the other cases start a recording or leave the recording state.
    const bool on = recordButton.getToggleState();
    const bool recording = recordController.isRecording();

    if (on && ! recording)
    {
        // Ends an earlier audition before the recorder starts, so the old sound does not run on
        // into the recording.
        auditionController.stopAuditioning();
        if (recordController.startRecording())
        {
            // One sound at a time: an import during the recording would take
            // the player from the recorder and be replaced by the recording.
            importButton.setEnabled (false);
            levelMeter.start();
            startTimer (recordLimitMs);
        }
        else
        {
            // Sent without notification, as a notified change would run recordClicked() again as
            // if the user had asked for a stop.
            recordButton.setToggleState (false, juce::dontSendNotification);
            navigateToErrorDialog (recordController.errorMessage);
        }
    }
    else if (! on)
    {
        // The page leaves its recording state whatever the stop gives: a
        // stop that failed, or a recording that had already ended, must not
        // keep Import disabled until the page is left.
        const bool stopped = recording && recordController.stopRecording();
        stopTimer();
        levelMeter.reset();
        importButton.setEnabled (true);
        if (! stopped)
            return;
        DebugLog (tag, "recorded into: " + recordController.recordedFile.getFullPathName());
        auditionOrShowError (recordController.recordedFile);
    }
}

void SampleView::timerCallback()
{
    DebugLog (tag, "Recording stopped by timeout code.");
    // The notification runs recordClicked() just as a click would, so a recording that reaches the
    // limit is auditioned and offered for saving too.
    recordButton.setToggleState (false, juce::sendNotificationSync);
    // If the toggle was off already, nothing is notified and recordClicked() does not run, so the
    // timer is stopped here as well.
    stopTimer();
}

juce::String SampleView::importWildcard()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::StringArray patterns;
    for (auto* format : formats)
        for (auto extension : format->getFileExtensions())
        {
            // Extensions may come with or without a dot: "wav" and ".wav" both become "*.wav".
            // Duplicates are dropped regardless of case, and the patterns are joined with
            // semicolons for the chooser.
            extension = extension.trim();
            if (extension.isNotEmpty())
                patterns.addIfNotAlreadyThere ((extension.startsWith (".") ? "*" : "*.") + extension, true);
        }
    return patterns.joinIntoString (";");
}

void SampleView::importClicked()
{
    // Nor can a recording start while the chooser is open, for the same reason.
    recordButton.setEnabled (false);
    juce::Component::SafePointer<SampleView> page (this);
    chooseFile ("Select audio file to import", importWildcard(),
                [page] (const juce::File& file)
                {
                    if (page == nullptr)
                        return;
                    // Also reached after a cancelled chooser, so Record is enabled again before
                    // the file is looked at.
                    page->recordButton.setEnabled (true);
                    page->fileChosen (file);
                });
}

void SampleView::fileChosen (const juce::File& file)
{
    // Ends a cancelled import quietly: the empty file does not exist, and no error is shown.
    if (! file.existsAsFile())
        return;
    DebugLog (tag, "Importing: " + file.getFullPathName());
    auditionOrShowError (file);
}

void SampleView::auditionOrShowError (const juce::File& file)
{
    if (auditionSampleFile (file))
        navigateToSampleSaveDialog (file);
    else
        navigateToErrorDialog (audioErrorMessage);
}

bool SampleView::auditionSampleFile (const juce::File& file)
{
    auto part = activeMode();
    if (part == LumoMode::Drums)
    {
        // The sound is imported as a melodic one, so Drums gives way to Lead. The device's
        // property is changed as well as the local part, because preview and save later ask
        // activeMode() again.
        deviceProperties.setValue ((int) LumoMode::Lead, LumoDeviceProperties::ActiveModePropertyId, false);
        part = LumoMode::Lead;
    }

    importer.importMelodic (file, file.getFileNameWithoutExtension(), LumoMode::Lead);
    return auditionController.startAuditioning (part);
}

juce::String SampleView::presetNameFor (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    // Cuts a trailing part from the suggested name: "Take_3.wav" gives "Take", "my_kick_02.wav"
    // gives "my_kick", and "Piano.wav" stays "Piano".
    return name.containsChar ('_') ? name.upToLastOccurrenceOf ("_", false, false) : name;
}

std::vector<juce::MidiMessage> SampleView::previewMessages (LumoMode::ModeId part, bool start)
{
    // The default note, 48, serves Bass and each part not named below. Lead plays an octave
    // higher, and Chords gets a C major chord spread over 48, 55, 60 and 64.
    std::vector<int> notes { 48 };
    if (part == LumoMode::Lead)
        notes = { 60 };
    else if (part == LumoMode::Chords)
        notes = { 48, 55, 60, 64 };

    std::vector<juce::MidiMessage> messages;
    // Both kinds go to MIDI channel 1: 0x90 starts a note at full velocity, 0x80 ends it. The same
    // notes must be sent with start false to release those begun with true.
    for (const int note : notes)
        messages.push_back (start ? juce::MidiMessage (0x90, note, 127, 0.0) : juce::MidiMessage (0x80, note, 0, 0.0));
    return messages;
}

void SampleView::preview (bool start)
{
    // Feeds the notes to the audition through its MIDI callback, as if they had been played.
    for (const auto& message : previewMessages (activeMode(), start))
        auditionController.midiCallback (message);
}

void SampleView::openView (const juce::ValueTree& properties)
{
    // Without a view controller above the page the request is dropped and no dialog opens.
    if (auto* controller = findViewController())
        controller->navigateTo (properties);
}

void SampleView::navigateToSampleSaveDialog (const juce::File& file)
{
    BrenvikViewProperties view (SavePresetDialog::BrenvikViewName, TransitionProperty::easeBottom, true);
    view.setNavigateOut (NavigateOutProperty::goBackOnce, false);
    view.setNavigateOutFromCancel (NavigateOutProperty::goBackOnce, false);

    SavePresetDialogContext context;
    // The context works on the view's own tree, so the texts and functions set below travel with
    // the view when it is opened.
    context.wrapOrCreate (view.valueTree);
    context.setTitle (TRANS ("Save Preset"));
    context.setDescription (presetNameFor (file));
    context.setOkButtonText (TRANS ("SAVE"));

    juce::Component::SafePointer<SampleView> page (this);
    // A copy of a ValueTree refers to the same data, so the save function reads the name the tree
    // holds when it runs, not the one suggested here.
    const auto contextTree = context.valueTree;
    const CallableRegistry::Entry save (
        [page, contextTree]
        {
            if (page != nullptr)
                page->saveImportedSample (contextTree);
        });
    const CallableRegistry::Entry cancel (
        [page]
        {
            if (page != nullptr)
                page->cancelImportedSample();
        });
    const SavePresetDialogContext::PreviewEntry preview (
        [page] (bool start)
        {
            if (page != nullptr)
                page->preview (start);
        });
    context.setOkFunction (save);
    context.setCancelFunction (cancel);
    context.setPreviewFunction (preview);

    openView (view.valueTree);
}

void SampleView::saveImportedSample (const juce::ValueTree& context)
{
    // Name and part are read before anything is stopped or written, so both describe the moment of
    // saving.
    const auto name = context[OkCancelDialogContext::DescriptionPropertyId].toString();
    const auto part = activeMode();
    auditionController.stopAuditioning();

    juce::Component::SafePointer<SampleView> page (this);
    if (part == LumoMode::Drums)
    {
        // The dialog never leaves Drums selected; a late report of Drums
        // still saves the sound, as a Lead preset.
        saver.writePreset (LumoMode::Lead, name);
        return;
    }

    // The result is empty when saving failed and otherwise holds the new preset's uuid. Either way
    // the answer is shown after resultDelayMs, by which time the page may be gone, so the delayed
    // calls check it again.
    const auto saved = saver.save (part, name);
    if (! saved)
    {
        afterDelay (resultDelayMs,
                    [page]
                    {
                        if (page != nullptr)
                            page->navigateToErrorDialog (exportErrorMessage);
                    });
        return;
    }

    // Copied out because the delayed call runs after the local result has gone out of scope.
    const auto uuid = *saved;
    afterDelay (resultDelayMs,
                [page, part, name, uuid]
                {
                    if (page != nullptr)
                        page->navigateToExportSuccessDialog (part, name, uuid);
                });
}

void SampleView::cancelImportedSample()
{
    // Playing ends before the import is cancelled, so the audition does not run on with a sound
    // being withdrawn.
    auditionController.stopAuditioning();
    importer.cancelImport();
}

void SampleView::navigateToExportSuccessDialog (LumoMode::ModeId part, const juce::String& presetName,
                                                const juce::Uuid& uuid)
{
    BrenvikViewProperties view (OkCancelDialogWithContext::BrenvikViewName, TransitionProperty::easeBottom, true);
    view.setNavigateOut (NavigateOutProperty::dontGoBack, false);

    OkCancelDialogContext context;
    context.wrapOrCreate (view.valueTree);
    context.setTitle ("Preset Created");
    // The text is translated with its placeholder still in it, so the lookup key is the same for
    // every preset; the name is put in afterwards.
    context.setDescription (TRANS ("\"NAME\" has been saved to your preset library.").replace ("NAME", presetName));
    // The labels sit the other way round from what the functions suggest: the OK function belongs
    // to the button reading "Open", and the button reading "OK" is the cancel one, whose function
    // does nothing.
    context.setOkButtonText (TRANS ("Open"));
    context.setCancelButtonText (TRANS ("OK"));

    juce::Component::SafePointer<SampleView> page (this);
    const CallableRegistry::Entry open (
        [page, part, uuid]
        {
            if (page == nullptr)
                return;
            // The page is tested at the click and again after the delay, since it can go away in
            // between.
            page->afterDelay (
                resultDelayMs,
                [page, part, uuid]
                {
                    if (page == nullptr)
                        return;
                    BrenvikViewProperties editor (MetadataContentBase::editorViewName, TransitionProperty::easeBottom,
                                                  true);
                    // Two steps back match the dontGoBack above: the success dialog is still in
                    // place when the editor opens over it.
                    editor.setNavigateOut (NavigateOutProperty::goBackTwice, false);
                    editor.setMode (part, false);
                    // The editor gets the preset as uuid and type in its view properties, not as
                    // an object, so it has to look the entry up itself.
                    editor.valueTree.setProperty (BrenvikViewProperties::uuidId, uuid.toString(), nullptr);
                    editor.valueTree.setProperty (BrenvikViewProperties::referenceTypeId, "PresetEntry", nullptr);
                    page->openView (editor.valueTree);
                });
        });
    const CallableRegistry::Entry nothing ([] {});
    context.setOkFunction (open);
    context.setCancelFunction (nothing);

    openView (view.valueTree);
}

void SampleView::navigateToErrorDialog (const juce::String& message)
{
    BrenvikViewProperties view (MessageDialog::BrenvikViewName, TransitionProperty::easeBottom, true);
    MessageDialogProperties dialog;
    // Here too the dialog's settings are written into the view's tree, so opening the view hands
    // the message over.
    dialog.wrapOrCreate (view.valueTree);
    dialog.setDialogType (MessageDialogProperties::error);
    dialog.setMessage (message);
    openView (view.valueTree);
}
