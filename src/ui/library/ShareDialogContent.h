#pragma once

#include "content/library/SongEntry.h"
#include "content/library/SongLibrary.h"
#include "export/SongExport.h"
#include "foundation/MessageThreadPoster.h"
#include "ui/framework/BlueRoundedCornersButton.h"
#include "ui/framework/BrenvikLookAndFeel.h"
#include "ui/framework/ButtonRowLookAndFeel.h"
#include "ui/framework/DarkBrenvikDialogContent.h"
#include "ui/framework/PlusMinusButton.h"
#include "ui/framework/ValueTreeImageButton.h"
#include "ui/framework/ViewController.h"

#include <functional>
#include <memory>

/** The Share Song sheet: exports one library song as a WAV or a MIDI file
    with its loop played 1 to 99 times. It shows the song's cover, the file
    name the save dialog will propose and the length the export will have.
    SHARE shows the progress dialog and starts the export; when the export
    ends, in any way, the progress dialog and this sheet close together.
    Leaving the sheet while its export runs stops the export and waits for
    its thread before anything of the sheet is freed. */
class ShareDialogContent : public DarkBrenvikDialogContent
{
public:
    static constexpr int formatRadioGroup = 1928029495;

    /** The song length's look: the regular house font at height 19. */
    class SongLengthLookAndFeel : public BrenvikLookAndFeel
    {
    public:
        juce::Font getLabelFont (juce::Label&) override { return getRegularFont().withHeight (19.0f); }
    };

    /** The file name's look: the regular house font at height 21. */
    class SongFileNameLookAndFeel : public BrenvikLookAndFeel
    {
    public:
        juce::Font getLabelFont (juce::Label&) override { return getRegularFont().withHeight (21.0f); }
    };

    using ChooserFactory = std::function<std::unique_ptr<ExportDestinationChooser>()>;

    ShareDialogContent (VoidFunction closeFunction, const juce::ValueTree& viewPropertiesTree,
                        const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree);
    ~ShareDialogContent() override;

    void resizedDerived() override;

    /** The length the export will have, "m:ss". */
    juce::String getSongLength() const;

    void updateFileName();
    void changeLoopCount (int delta);
    void shareSong();

    /** Where the exports ask for their destination; without one the
        platform's save dialog asks. */
    ChooserFactory chooserFactory;

    SongLibrary songLibrary;
    SongEntry song;
    int numLoops = 1;
    ValueTreeImageButton coverImageButton;
    juce::Label titleLabel, fileNameLabel, songLengthLabel, songLengthCaption;
    ButtonRowLookAndFeel buttonRowLookAndFeel;
    SongFileNameLookAndFeel songFileNameLookAndFeel;
    SongLengthLookAndFeel songLengthLookAndFeel;
    juce::TextButton audioButton, midiButton;
    BlueRoundedCornersButton shareButton, loopsButton;
    PlusMinusButton plusButton, minusButton;

    /** Declared before the export, which posts through it from its thread
        until it has stopped; the posted calls use nothing declared here. */
    MessageThreadPoster poster;
    ViewController::ProgressHandle progressHandle = 0; // the export's dialog, while shown
    /** The export of the last SHARE; declared last so that it goes first. */
    std::unique_ptr<SongExport> songExport;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShareDialogContent)
};
