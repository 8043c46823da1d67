/*
 * Builds the Share Song sheet, keeps its labels in step with the chosen format and loop count, and
 * runs the export. The constructor reads the song out of the view properties and enables SHARE
 * only for a song the library holds. Format buttons refresh the proposed file name, while plus and
 * minus change the loop count and with it the length. SHARE passes these same choices to a new
 * export, whose end is posted back to the message thread to hide the progress dialog.
 */
#include "ui/library/ShareDialogContent.h"

#include "ui/framework/GlyphSet.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/framework/UiHelpers.h"
#include "ui/framework/ViewController.h"
#include "ui/library/ShareDialog.h"
#include "ui/library/ShareSongRules.h"
#include "ui/library/SongEntryContext.h"

#include <cmath>

ShareDialogContent::ShareDialogContent (VoidFunction closeFunction, const juce::ValueTree& viewPropertiesTree,
                                        const juce::ValueTree& persistentTree, const juce::ValueTree& runtimeTree)
    : DarkBrenvikDialogContent (std::move (closeFunction), viewPropertiesTree, persistentTree, runtimeTree),
      plusButton ("plusButton", GlyphSet::createDrawable ("Glyphs/New"), juce::DrawableButton::ImageOnButtonBackground),
      minusButton ("minusButton", GlyphSet::createDrawable ("Glyphs/Minus"),
                   juce::DrawableButton::ImageOnButtonBackground)
{
    // The library must be wrapped before the check below, which searches its tree for the song's
    // name. Without a valid song tree that check is skipped and SHARE stays disabled.
    songLibrary.wrap (runtimeDeviceTree);
    const auto songTree = SongEntryContext::getSongTree (viewPropertiesTree);
    if (songTree.isValid())
        song.wrap (songTree);
    const bool inLibrary = songTree.isValid() && ShareSongRules::isShareEnabled (songTree, songLibrary.valueTree);

    for (auto* label : { &titleLabel, &fileNameLabel, &songLengthLabel, &songLengthCaption })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setBorderSize ({});
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (*label);
    }
    titleLabel.setText (ShareDialog::BrenvikViewName, juce::dontSendNotification);
    songLengthCaption.setText ("Song Length", juce::dontSendNotification);

    coverImageButton.roundedLookAndFeel.cornerSize = 12.0f;
    coverImageButton.roundedLookAndFeel.frameThickness = 3.0f;
    coverImageButton.tree = song.valueTree;
    coverImageButton.setCoverImage (song.getCoverImage());
    addAndMakeVisible (coverImageButton);

    fileNameLabel.setLookAndFeel (&songFileNameLookAndFeel);
    songLengthLabel.setText (getSongLength(), juce::dontSendNotification);
    songLengthLabel.setLookAndFeel (&songLengthLookAndFeel);
    songLengthLabel.setColour (juce::Label::textColourId, juce::Colour (0x78ffffff));

    UiHelpers::setupRadioButton (
        *this, audioButton, formatRadioGroup, "Audio", buttonRowLookAndFeel, [this] { updateFileName(); }, true);
    UiHelpers::setupRadioButton (
        *this, midiButton, formatRadioGroup, "MIDI", buttonRowLookAndFeel, [this] { updateFileName(); }, true);

    UiHelpers::setupButton (*this, shareButton, "SHARE", [this] { shareSong(); });
    // This button has no click action: it only displays the count, which changeLoopCount rewrites.
    UiHelpers::setupButton (*this, loopsButton, ShareSongRules::getLoopsText (numLoops), nullptr);
    shareButton.setEnabled (inLibrary);
    loopsButton.setEnabled (inLibrary);

    minusButton.onClick = [this] { changeLoopCount (-1); };
    plusButton.onClick = [this] { changeLoopCount (1); };
    addAndMakeVisible (minusButton);
    addAndMakeVisible (plusButton);

    // Audio is the starting format. The name is then set explicitly, so the label is filled
    // without relying on the toggle's callback.
    audioButton.setToggleState (true, juce::sendNotificationSync);
    updateFileName();
}

ShareDialogContent::~ShareDialogContent()
{
    // A running export is cancelled and its thread joined here, before any
    // member it could still report to goes.
    songExport.reset();
    // Both look-and-feel members are declared after the labels and so are destroyed before them;
    // the labels must let go of them first.
    fileNameLabel.setLookAndFeel (nullptr);
    songLengthLabel.setLookAndFeel (nullptr);
}

juce::String ShareDialogContent::getSongLength() const
{
    return ShareSongRules::getSongLength (song.valueTree, numLoops);
}

void ShareDialogContent::updateFileName()
{
    fileNameLabel.setText (ShareSongRules::getFileNameText (song.valueTree.getProperty (MediaEntry::nameId).toString(),
                                                            audioButton.getToggleState(), midiButton.getToggleState()),
                           juce::dontSendNotification);
}

// The step is clamped by the rules, so at 99 a further plus leaves 99 and the button text is not
// set again. The length is worked out from numLoops and must therefore be refreshed after it
// changes.
void ShareDialogContent::changeLoopCount (int delta)
{
    numLoops = ShareSongRules::changeLoopCount (numLoops, delta);
    const auto text = ShareSongRules::getLoopsText (numLoops);
    if (loopsButton.getButtonText() != text)
        loopsButton.setButtonText (text);
    songLengthLabel.setText (getSongLength(), juce::dontSendNotification);
}

void ShareDialogContent::shareSong()
{
    // The export before is stopped and joined before its object goes.
    songExport.reset();
    songExport = std::make_unique<SongExport> (chooserFactory ? chooserFactory() : nullptr);
    songExport->init (persistentDeviceTree, runtimeDeviceTree);

    // Anything but a set Audio toggle exports MIDI, so exactly one type is passed on.
    const auto type =
        audioButton.getToggleState() ? ExportProperties::ExportTypeAudio : ExportProperties::ExportTypeMidi;

    // The progress dialog is shown before the export starts, so its handle is already stored when
    // the finish callback needs it. Hiding it later goes back twice, which takes this sheet away
    // as well.
    if (auto* controller = findParentComponentOfClass<ViewController>())
        progressHandle =
            controller->showProgressDialog (ProgressDialog::BrenvikViewName, NavigateOutProperty::goBackTwice);

    // Called on the export thread: it only posts, and the sheet is looked
    // for on the message thread.
    auto onShareFinished = [this] (juce::File)
    {
        poster.runOrPost (
            [this]
            {
                // The exchange clears the stored handle before the dialog is hidden, so one handle
                // is not used for two hide calls. If the sheet has no controller above it, nothing
                // happens.
                if (auto* controller = findParentComponentOfClass<ViewController>())
                    controller->hideProgressDialog (std::exchange (progressHandle, 0));
            });
    };

    songExport->exportSong (type, song.valueTree, numLoops, onShareFinished);
}

// Lays out the sheet by cutting rows off the top and bottom of one shrinking area. The order of
// the calls is the layout: each fromBottom row lies directly above the one before it, and the
// calls that ignore their result are gaps.
void ShareDialogContent::resizedDerived()
{
    const int w = getWidth();
    const auto close = closeButton.getBounds();
    titleLabel.setBounds (50, close.getY(), 115, close.getHeight());

    auto area = getLocalBounds();
    const auto fromTop = [&area] (int height) { return area.removeFromTop (juce::jmin (area.getHeight(), height)); };
    const auto fromBottom = [&area] (int height)
    { return area.removeFromBottom (juce::jmin (area.getHeight(), height)); };
    const auto centred = [w] (juce::Component& c, juce::Rectangle<int> row, int width)
    { c.setBounds ((w - width) / 2, row.getY(), width, row.getHeight()); };

    fromTop (66);
    const auto formatRow = fromTop (30);
    // The second button takes the remainder, so an odd width leaves no gap: at 375 the halves are
    // 157 and 158, and the row ends at 345.
    const int half = (w - 60) / 2;
    audioButton.setBounds (30, formatRow.getY(), half, formatRow.getHeight());
    midiButton.setBounds (30 + half, formatRow.getY(), w - 60 - half, formatRow.getHeight());

    // The controls keep their sizes; the cover takes what is left above them
    // (375 square in a window tall enough), so nothing overlaps in a short one.
    fromBottom (40);
    centred (shareButton, fromBottom (50), 345);
    fromBottom (15);
    centred (songLengthLabel, fromBottom (20), 345);
    fromBottom (5);
    centred (fileNameLabel, fromBottom (22), 345);
    fromBottom (14);
    const auto loopRow = fromBottom (30);
    fromBottom (10);
    songLengthCaption.setBounds (0, fromBottom (30).getY(), w, 30);

    // The gap above the cover shrinks with the space left. In a sheet of 375 by 812, 480 remain,
    // the gap is 65 and the cover 375; at a height of 500, 168 remain, the gap is 42 and the cover
    // 116.
    fromTop (juce::jmin (65, area.getHeight() / 4));
    const int cover = juce::jmin (375, area.getHeight() - 10, w);
    // With less than 10 pixels left the cover size turns negative, so it is raised to zero here.
    coverImageButton.setBounds ((w - cover) / 2, area.getY(), juce::jmax (0, cover), juce::jmax (0, cover));

    const int loopsX = (w - 45) / 2;
    loopsButton.setBounds (loopsX, loopRow.getY(), 45, loopRow.getHeight());
    // The buttons are taller than the row, 44 against 30, so they start above it to sit level with
    // the count: a row at 600 puts them at 592.
    const int buttonY = (int) std::floor ((float) loopRow.getY() - 7.5f);
    // The offsets leave 40 pixels on either side of the count: at width 375 it spans 165 to 210,
    // plus starts at 250 and minus ends at 125.
    plusButton.setBounds (loopsX + 85, buttonY, 44, 44);
    minusButton.setBounds (loopsX - 84, buttonY, 44, 44);
}
