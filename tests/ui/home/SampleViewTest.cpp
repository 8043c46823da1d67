/*
 * Drives the sample page through importing, recording, auditioning and saving, and checks what the
 * user is told when a step fails. SamplePageFixture supplies the page in a controller, an audio
 * device pumped by hand, prepared chooser answers and a log. A file, imported or recorded, goes to
 * the audition and on to the save dialog; SAVE hands it to the importer, and the result message
 * waits in f.delayed until the test runs it. The recording limit is reached by calling
 * timerCallback(). Preview notes, preset names and the meter's size are tested as plain functions.
 */
#include "ui/home/SampleViewTestFixture.h"

#include "content/library/PresetLibrary.h"
#include "ui/home/AudioLevelComponent.h"

namespace
{
// A voice matches only if it is active and carries the note, so a number left behind in an idle
// voice does not count. The notes of the Chords preview are looked for here too.
bool leadHolds (EngineAudioSource& engine, int note)
{
    for (int v = 0; v < 6; ++v)
        if (engine.engine.lead.voices[v].isActive() && engine.engine.lead.note[v] == note)
            return true;
    return false;
}

// Renders stereo blocks of 64 samples and drops the sound. The engine moves on only as blocks are
// asked for, so tests call this before they look at the voices.
void render (EngineAudioSource& engine, int blocks = 1)
{
    juce::AudioBuffer<float> out (2, 64);
    for (int i = 0; i < blocks; ++i)
        engine.getNextAudioBlock (juce::AudioSourceChannelInfo (out));
}
} // namespace

TEST (SampleView, ImportAuditionsTheFileAndSaveMakesALibraryPreset)
{
    SamplePageFixture f;
    ASSERT_NE (f.page, nullptr);
    EXPECT_EQ (f.page->getTitle(), "SAMPLE");
    EXPECT_EQ (f.page->titleLabel.getText(), "RECORD AUDIO");

    f.setActiveMode (LumoMode::Drums);
    // Chords gets the template because the preset will be saved there, after the part is switched
    // in the dialog. Lead needs none, as nothing is saved on it.
    f.addTemplate (LumoMode::Chords);
    const auto file = f.tone ("My_Kick_2.wav");

    // A cancelled chooser or a folder changes nothing.
    for (const auto& answer : { juce::File(), f.home.getFolder() })
    {
        f.answerChooserWith (answer);
        f.click (f.page->importButton);
        EXPECT_EQ (f.topName(), "SAMPLE");
        EXPECT_FALSE (f.page->auditionController.isAuditioning());
    }

    f.answerChooserWith (file);
    f.click (f.page->importButton);
    EXPECT_EQ (f.chooserTitle, "Select audio file to import");
    EXPECT_EQ (f.log.count ("Importing: " + file.getFullPathName()), 1);
    EXPECT_EQ (f.activeMode(), (int) LumoMode::Lead) << "a sample never auditions on Drums";
    EXPECT_TRUE (f.page->auditionController.isAuditioning());
    // importName keeps the whole file name; the dialog below offers it cut at the last underscore,
    // as My_Kick.
    EXPECT_EQ (f.page->importer.importName, "My_Kick_2");

    ASSERT_EQ (f.topName(), "Save Preset Dialog");
    const BrenvikViewProperties dialog (f.controller.getTopView()->viewProperties.valueTree);
    // Both ways out of the dialog go back one view, which is the SAMPLE page.
    EXPECT_EQ (dialog.getNavigateOut(), NavigateOutProperty::goBackOnce);
    EXPECT_EQ (dialog.getNavigateOutFromCancel(), NavigateOutProperty::goBackOnce);
    auto context = f.topContext();
    EXPECT_EQ (context[OkCancelDialogContext::TitlePropertyId].toString(), "Save Preset");
    EXPECT_EQ (context[OkCancelDialogContext::DescriptionPropertyId].toString(), "My_Kick");
    EXPECT_EQ (context[OkCancelDialogContext::OkButtonTextPropertyId].toString(), "SAVE");

    // The dialog's part buttons reach the audition; the user renames.
    auto& dialogCard = f.saveDialog();
    EXPECT_EQ (dialogCard.nameEditor.getText(), "My_Kick");
    // The switch reaches the device's active mode as well as the audition, and it decides the
    // folder in which the preset is expected below.
    f.press (*dialogCard.partButtons[LumoMode::Chords]);
    EXPECT_EQ (f.activeMode(), (int) LumoMode::Chords);
    EXPECT_EQ (f.page->auditionController.getCurrentMode(), (int) LumoMode::Chords);
    // setText() with true posts its change notice, so the messages must run before SAVE for the
    // dialog to learn the new name.
    dialogCard.nameEditor.setText ("Kick", true);
    MessageLoopWait::runPostedMessages (5000);

    f.click (dialogCard.getOkButton());
    EXPECT_EQ (f.topName(), "SAMPLE") << "the dialog closes on SAVE";
    EXPECT_FALSE (f.page->auditionController.isAuditioning());
    const auto preset = f.page->importer.presetFile;
    ASSERT_TRUE (preset.existsAsFile());
    EXPECT_EQ (preset.getParentDirectory(), f.page->importer.userCommon.getPresetPath (LumoMode::Chords, false));
    // The sample is filed apart from the preset, in the user pool under a folder with the new
    // name.
    EXPECT_FALSE (f.page->importer.userCommon.getSamplePath (SampleImporter::UserPoolPath, false)
                      .getChildFile ("Kick")
                      .findChildFiles (juce::File::findFiles, false, "*.wav")
                      .isEmpty());

    // The uuid ties two registrations together: the persistent tree maps it to the preset's file,
    // and the runtime library holds the preset under it.
    const auto uuid = f.page->importer.presetUuid;
    MediaLocations index (MediaLocations::PresetLocationsId);
    index.wrap (f.persistent);
    EXPECT_EQ (index.getLocalFile (uuid), preset);
    PresetLibrary library;
    library.wrap (f.trees.runtime);
    EXPECT_TRUE (library.getPreset (uuid).isValid());

    // The result follows after the delay, by the timer.
    ASSERT_EQ (f.delays, std::vector<int> { SampleView::resultDelayMs });
    EXPECT_EQ (SampleView::resultDelayMs, 1250);
    EXPECT_NE (f.topName(), "Ok/Cancel Dialog");
    f.delayed.front()();
    DialogTestSupport::settle (f.controller);
    ASSERT_EQ (f.topName(), "Ok/Cancel Dialog");
    EXPECT_EQ (f.topContext()[OkCancelDialogContext::TitlePropertyId].toString(), "Preset Created");
    EXPECT_EQ (f.topContext()[OkCancelDialogContext::DescriptionPropertyId].toString(),
               "\"Kick\" has been saved to your preset library.");
    EXPECT_EQ (f.topContext()[OkCancelDialogContext::OkButtonTextPropertyId].toString(), "Open");
    EXPECT_EQ (f.topContext()[OkCancelDialogContext::CancelButtonTextPropertyId].toString(), "OK");
}

TEST (SampleView, CancelForgetsTheImportAndPreviewPlaysThePartsNotes)
{
    SamplePageFixture f;
    f.setActiveMode (LumoMode::Chords);
    // The page's own steps are called directly here, without the chooser or the import button.
    ASSERT_TRUE (f.page->auditionSampleFile (f.tone ("pad.wav")));
    f.page->navigateToSampleSaveDialog (f.tone ("pad.wav"));
    DialogTestSupport::settle (f.controller);
    ASSERT_EQ (f.topName(), "Save Preset Dialog");

    // Held: the four chord notes sound; released: they end.
    auto& preview = f.saveDialog().previewButton;
    // setState() stands for a finger held on the button. One block is rendered before the voices
    // are looked at.
    preview.setState (juce::Button::buttonDown);
    render (f.page->engine);
    for (int note : { 48, 55, 60, 64 })
        EXPECT_TRUE (leadHolds (f.page->engine, note)) << note;
    // With the imported sample loaded the release rings on for a while.
    preview.setState (juce::Button::buttonNormal);
    const auto anyHeld = [&f]
    {
        return leadHolds (f.page->engine, 48) || leadHolds (f.page->engine, 55) || leadHolds (f.page->engine, 60) ||
               leadHolds (f.page->engine, 64);
    };
    // Renders 100 blocks at a time until the four notes have ended, up to 20000 blocks of 64
    // samples, or 1,280,000 samples. The limit keeps a hanging note from looping for good; the
    // check after the loop then fails.
    for (int blocks = 0; blocks < 20000 && anyHeld(); blocks += 100)
        render (f.page->engine, 100);
    EXPECT_FALSE (anyHeld());

    f.click (f.saveDialog().getCancelButton());
    EXPECT_EQ (f.topName(), "SAMPLE");
    EXPECT_FALSE (f.page->auditionController.isAuditioning());
    EXPECT_TRUE (f.page->importer.importName.isEmpty());
}

TEST (SampleView, PreviewMessagesPerPart)
{
    struct Case
    {
        LumoMode::ModeId part;
        std::vector<int> notes;
    };
    // Chords previews C, G, C and E together. The other parts play a single note: 60 for Lead, 48
    // for Bass and Drums.
    const Case cases[] = { { LumoMode::Chords, { 48, 55, 60, 64 } },
                           { LumoMode::Lead, { 60 } },
                           { LumoMode::Bass, { 48 } },
                           { LumoMode::Drums, { 48 } } };
    for (const auto& c : cases)
        for (bool start : { true, false })
        {
            std::vector<int> notes;
            for (const auto& m : SampleView::previewMessages (c.part, start))
            {
                // The three bytes are status, note and velocity. The low half of the status byte
                // is 0 for channel 1, so Lead starts with 90 3C 7F and ends with 80 3C 00 in
                // hexadecimal. The end has to be a real note-off, not a note-on with velocity 0.
                EXPECT_EQ (m.getRawDataSize(), 3);
                EXPECT_EQ (m.getChannel(), 1);
                EXPECT_EQ (m.getRawData()[0], start ? 0x90 : 0x80);
                EXPECT_EQ (m.getVelocity(), start ? 127 : 0);
                EXPECT_EQ (m.getTimeStamp(), 0.0);
                notes.push_back (m.getNoteNumber());
            }
            EXPECT_EQ (notes, c.notes) << c.part;
        }
}

TEST (SampleView, PresetNameIsTheFileNameBeforeItsLastUnderscore)
{
    // One cut is made, at the last underscore: My_Kick_2 loses its number but keeps the first
    // underscore. Names without an underscore stay whole, hyphens included. The files need not
    // exist, as just their names are used.
    const std::pair<const char*, const char*> cases[] = { { "My_Sample.wav", "My" },
                                                          { "kick.aif", "kick" },
                                                          { "2024-03-05-14-07.wav", "2024-03-05-14-07" },
                                                          { "My_Kick_2.wav", "My_Kick" } };
    for (const auto& [file, name] : cases)
        EXPECT_EQ (SampleView::presetNameFor (juce::File ("/tmp").getChildFile (file)), name);

    // Split at the semicolons, so a pattern has to be present as a whole entry.
    const auto wildcard = juce::StringArray::fromTokens (SampleView::importWildcard(), ";", "");
    for (const auto* pattern : { "*.wav", "*.aiff", "*.flac" })
        EXPECT_TRUE (wildcard.contains (pattern)) << pattern;
}

TEST (SampleView, RecordingStopsIntoTheAuditionAtTheTimeLimit)
{
    SamplePageFixture f;
    f.click (f.page->recordButton);
    ASSERT_TRUE (f.page->recordButton.getToggleState()) << f.topMessage();
    EXPECT_TRUE (f.page->recordController.isRecording());
    EXPECT_TRUE (f.page->isTimerRunning());
    // The limit is 20000 ms. The test calls timerCallback() further down instead of waiting 20
    // seconds.
    EXPECT_EQ (f.page->getTimerInterval(), 20000);
    EXPECT_TRUE (f.page->levelMeter.isMetering());

    f.device->pump (20);
    // The meter is painted by hand into an image of its own size, since the test reads the
    // diameter of the last paint next.
    juce::Image image (juce::Image::ARGB, f.page->levelMeter.getWidth(), f.page->levelMeter.getHeight(), true);
    juce::Graphics g (image);
    f.page->levelMeter.paint (g);
    EXPECT_GT (f.page->levelMeter.lastDiameter, 0.0f) << "the meter follows the input";

    f.page->timerCallback();
    EXPECT_EQ (f.log.count ("Recording stopped by timeout code."), 1);
    EXPECT_FALSE (f.page->recordButton.getToggleState());
    EXPECT_FALSE (f.page->isTimerRunning());
    EXPECT_FALSE (f.page->levelMeter.isMetering());
    EXPECT_EQ (f.page->levelMeter.lastDiameter, 0.0f);
    const auto recorded = f.page->recordController.recordedFile;
    EXPECT_TRUE (recorded.existsAsFile());
    EXPECT_EQ (f.log.count ("recorded into: " + recorded.getFullPathName()), 1);
    // From here a recording takes the same way as an import: it is auditioned, then offered in the
    // save dialog under its file name.
    EXPECT_TRUE (f.page->auditionController.isAuditioning());
    ASSERT_EQ (f.topName(), "Save Preset Dialog");
    EXPECT_EQ (f.topContext()[OkCancelDialogContext::DescriptionPropertyId].toString(),
               recorded.getFileNameWithoutExtension());
}

TEST (SampleView, NoImportDuringARecordingNorARecordingWhileTheChooserIsOpen)
{
    SamplePageFixture f;
    f.setActiveMode (LumoMode::Lead);
    f.addTemplate (LumoMode::Lead);
    const auto picked = f.tone ("Picked_1.wav");
    // The answer is ready beforehand, so a chooser opened during the recording would import at
    // once and leave its title and log line behind.
    f.answerChooserWith (picked);

    f.click (f.page->recordButton);
    ASSERT_TRUE (f.page->recordController.isRecording()) << f.topMessage();
    EXPECT_FALSE (f.page->importButton.isEnabled());
    f.click (f.page->importButton);
    EXPECT_TRUE (f.chooserTitle.isEmpty()) << "no chooser opens while recording";
    EXPECT_EQ (f.log.count ("Importing: " + picked.getFullPathName()), 0);

    // At the limit the recording alone is offered, heard and saved.
    f.device->pump (20);
    f.page->timerCallback();
    DialogTestSupport::settle (f.controller);
    const auto recorded = f.page->recordController.recordedFile;
    // The whole stack is compared, so a second dialog hidden under the top one would be noticed.
    EXPECT_EQ (DialogTestSupport::stackNames (f.controller).joinIntoString (","), "SAMPLE,Save Preset Dialog");
    EXPECT_EQ (f.topContext()[OkCancelDialogContext::DescriptionPropertyId].toString(),
               recorded.getFileNameWithoutExtension());
    EXPECT_EQ (f.page->audioPlayer.getCurrentSource(), &f.page->auditionController.resampler);
    EXPECT_TRUE (f.page->importButton.isEnabled());
    f.click (f.saveDialog().getOkButton());
    // What reaches the importer must be the recording and not the file prepared for the chooser.
    EXPECT_EQ (f.page->importer.sampleFile, recorded);
    EXPECT_EQ (f.page->importer.sampleName, recorded.getFileNameWithoutExtension());

    // While the chooser is open the record button waits for its answer.
    std::function<void (const juce::File&)> answer;
    // This chooser keeps the callback without calling it, which leaves it open for as long as the
    // test wants. The empty file passed to answer later is a cancel, and it must still free the
    // record button.
    f.page->chooseFile = [&answer] (const juce::String&, const juce::String&,
                                    std::function<void (const juce::File&)> done) { answer = std::move (done); };
    f.click (f.page->importButton);
    ASSERT_TRUE (answer != nullptr);
    EXPECT_FALSE (f.page->recordButton.isEnabled());
    f.click (f.page->recordButton);
    EXPECT_FALSE (f.page->recordController.isRecording());
    answer (juce::File());
    EXPECT_TRUE (f.page->recordButton.isEnabled());
}

TEST (SampleView, AStopThatFailsStillGivesImportBack)
{
    SamplePageFixture f;
    f.setActiveMode (LumoMode::Lead);
    f.addTemplate (LumoMode::Lead);
    f.click (f.page->recordButton);
    ASSERT_TRUE (f.page->recordController.isRecording()) << f.topMessage();
    ASSERT_FALSE (f.page->importButton.isEnabled());

    // The recording ends without the page: the page's own stop then fails.
    ASSERT_TRUE (f.page->recordController.stopRecording());
    f.click (f.page->recordButton);
    EXPECT_FALSE (f.page->recordButton.getToggleState());
    EXPECT_TRUE (f.page->importButton.isEnabled());
    EXPECT_FALSE (f.page->isTimerRunning()) << "no limit left to end a recording that is not running";
}

TEST (SampleView, EachFailureReachesTheUserInAnErrorDialog)
{
    struct Case
    {
        const char* what;
        double rate;
        bool device;
        bool record;
        const char* message;
    };
    // Recording tells a missing device from an illegal rate, while an import gives one message for
    // both.
    const Case cases[] = {
        { "record, no device", -1, false, true,
          "There is no available audio device.\nPlease correct audio device settings." },
        { "record, rate 0", 0, true, true,
          "The selected sample rate of 0 is illegal.\nPlease correct audio device settings." },
        { "import, no device", -1, false, false,
          "Unable to audition preset.\nPlease check your audio device settings." },
        { "import, rate 0", 0, true, false, "Unable to audition preset.\nPlease check your audio device settings." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VirtualAudioDeviceType::Settings settings;
        // Set before the fixture is built, because its constructor takes the settings.
        settings.reportedRate = c.rate;
        SamplePageFixture f (settings, c.device);
        if (c.record)
        {
            f.click (f.page->recordButton);
            EXPECT_FALSE (f.page->recordButton.getToggleState());
            EXPECT_FALSE (f.page->isTimerRunning());
        }
        else
        {
            f.answerChooserWith (f.tone ("kick.wav"));
            f.click (f.page->importButton);
        }
        EXPECT_EQ (f.topName(), "MessageDialog");
        EXPECT_EQ (f.topMessage(), c.message);
        // The kind of dialog is kept in a child tree of the view's properties, apart from the
        // message text, so it is read from there.
        const auto type = f.controller.getTopView()->viewProperties.valueTree.getChildWithName (
            MessageDialogProperties::MessageDialogId)[MessageDialogProperties::DialogTypePropertyId];
        EXPECT_EQ (type.toString(), "error");
    }

    // A save without the part's template preset tells the user, after the delay.
    SamplePageFixture f;
    // No template is added for Bass, so creating the preset fails. The save is called directly,
    // with the name in a tree like the dialog's context, and the bad news waits the same 1250 ms
    // as a success.
    f.setActiveMode (LumoMode::Bass);
    ASSERT_TRUE (f.page->auditionSampleFile (f.tone ("kick.wav")));
    f.page->saveImportedSample (juce::ValueTree ("OkCancelDialogContext").setProperty ("description", "Kick", nullptr));
    ASSERT_EQ (f.delays, std::vector<int> { 1250 });
    f.delayed.front()();
    DialogTestSupport::settle (f.controller);
    EXPECT_EQ (f.topMessage(), "Error creating new preset.");
}

TEST (SampleView, SpeakerFollowsThePagesVisibilityAndTheQuit)
{
    SamplePageFixture f;
    ASSERT_TRUE (f.page->auditionSampleFile (f.tone ("kick.wav")));
    f.page->setVisible (false);
    EXPECT_EQ (f.speakerEnable(), juce::var (true));
    EXPECT_FALSE (f.page->auditionController.isAuditioning()) << "hiding the page ends the audition";

    // Showing the page again turns the speaker off, so the quit below has something to restore.
    f.page->setVisible (true);
    EXPECT_EQ (f.speakerEnable(), juce::var (false));

    RuntimeRootProperties root;
    root.wrap (f.trees.runtimeRoot);
    // The page is still visible here, so the speaker comes back because of the quit request and
    // not because the page was hidden.
    root.triggerSystemRequestedQuit();
    EXPECT_EQ (f.speakerEnable(), juce::var (true));
}

TEST (AudioLevelComponent, CircleGrowsAtOnceAndShrinksTenPixelsPerRepaint)
{
    struct Case
    {
        float peak, last, expected;
    };
    // The values fit a scale that is linear in decibels from -48 to 0: -24 dB gives 300 * 24 / 48
    // = 150. Shrinking takes ten off the last diameter but stops at the target, so 155 becomes 150
    // and not 145, and 4 becomes 0 and not -6.
    const Case cases[] = {
        { 1.5f, 0.0f, 300.0f },      // above full scale: the whole width
        { 1.0f, 120.0f, 300.0f },    // grows at once
        { 0.0f, 300.0f, 290.0f },    // silence shrinks by ten
        { 0.0f, 4.0f, 0.0f },        // down to nothing
        { 0.0039811f, 0.0f, 0.0f },  // -48 dB is the floor
        { 0.0631f, 0.0f, 150.0f },   // -24 dB: half the width
        { 0.0631f, 155.0f, 150.0f }, // less than ten above the target reaches it
    };
    // Half a pixel of tolerance covers the rounded peaks in the table, such as 0.0631 for -24 dB.
    for (const auto& c : cases)
        EXPECT_NEAR (AudioLevelComponent::nextDiameter (c.peak, 300.0f, c.last), c.expected, 0.5f)
            << c.peak << " after " << c.last;
}
