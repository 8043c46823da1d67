// Share Song runs a real export: the sheet's SHARE reaches the export through
// the chooser seam, the files are read back by sox and mido, and the sheet
// leaves together with the progress dialog.
#include "device/state/LumoLoopData.h"
#include "support/ExportStatusRecorder.h"
#include "support/LibraryTestSupport.h"
#include "support/MidiLooperTestSupport.h"
#include "support/SongTestSupport.h"
#include "ui/library/ShareDialogContent.h"
#include "ui/library/SongEntryContext.h"

#include "support/ToolOutput.h"

#include <gtest/gtest.h>

using namespace SongTestSupport;
using LibraryTestSupport::click;
using LooperTest::Bytes;

namespace
{
/** Answers the save dialog at once and remembers what it was asked. */
class AnsweringChooser : public ExportDestinationChooser
{
public:
    // Kept outside the chooser because the sheet owns each chooser it gets from the factory, while
    // the test still has to read the record afterwards.
    struct Asked
    {
        int calls = 0;
        juce::File initialFile, answer;
    };

    explicit AnsweringChooser (std::shared_ptr<Asked> a) : asked (std::move (a)) {}

    void choose (const juce::String&, const juce::File& initialFile, const juce::String&,
                 std::function<void (const juce::File&)> onResult) override
    {
        // Counted before the callback runs, so code reached from the callback already sees this
        // call in the record.
        ++asked->calls;
        asked->initialFile = initialFile;
        // The callback runs inside choose(), so everything the sheet does with the answer has
        // begun by the time the click on SHARE returns. A default File stands for a dismissed
        // dialog.
        onResult (asked->answer);
    }

private:
    std::shared_ptr<Asked> asked;
};

/** A library song whose Lead and Drums parts loop one bar each (or the given bars). */
juce::ValueTree loopSong (const juce::String& name, int bars = 1)
{
    auto song = makeSong (name);
    song.setProperty (SongEntry::tempoId, 120.0, nullptr);
    Bytes lead, drums;
    // Lead plays note 60 from tick 0 for 480 ticks, and Drums plays note 36 from tick 960 for 100
    // ticks. The MIDI export test expects exactly these positions, so changing them here changes
    // its expected text too.
    LooperTest::note (lead, 0, 0, 60, 100, 64, 480);
    LooperTest::note (drums, 0, 960, 36, 120, 0, 100);
    for (auto [part, events] : { std::pair<const char*, Bytes*> { "Lead", &lead }, { "Drums", &drums } })
    {
        // Parts are found by name, not by position. Chords and Bass get no loop, which is why they
        // export as tracks with nothing but an end.
        for (auto mode : song)
            if (mode.getProperty (MediaEntry::nameId).toString() == part)
            {
                auto loop = mode.getOrCreateChildWithName (LumoLoopData::LoopDataId, nullptr);
                // The write index is the number of event bytes, and must agree with the Base64
                // data stored below from the same buffer.
                loop.setProperty (LumoLoopData::WriteIndexPropertyId, (int) events->size(), nullptr);
                loop.setProperty (LumoLoopData::NBarsPropertyId, bars, nullptr);
                loop.setProperty (LumoLoopData::EventDataPropertyId,
                                  juce::Base64::toBase64 (events->data(), events->size()), nullptr);
            }
    }
    return song;
}

// Runs an external program and returns what it printed, so exported files are judged by tools
// other than the code that wrote them.
juce::String runTool (const juce::StringArray& arguments)
{
    return ToolOutput::of (arguments);
}

// The song fixture with an export record, a recorder of its statuses and a folder for the exported
// files. View "A" lies at the bottom of the stack, so a finished or cancelled export has somewhere
// to return to.
struct ShareScreen : SongScreens
{
    ShareScreen()
    {
        DialogTestSupport::open (controller, "A");
        // The record is attached to the runtime tree before the recorder is made on the same tree,
        // and both are in place before any sheet can start an export.
        exportRecord.wrapOrCreate (device.runtime);
        recorder = std::make_unique<ExportStatusRecorder> (device.runtime);
        folder.createDirectory();
    }

    // The body runs before the members are destroyed, and removes whatever an export left at the
    // chosen destination.
    ~ShareScreen() { folder.deleteRecursively(); }

    // Opens the sheet for the song and replaces its chooser, so no native dialog appears. Returns
    // null when the top view is not the share sheet; callers assert on that before going on.
    ShareDialogContent* openShare (const juce::ValueTree& song)
    {
        controller.navigateTo (SongEntryContext::getKvpWithSongEntryContext (
            ShareDialog::BrenvikViewName, uuidOf (song), song, NavigateOutProperty::goBackOnce));
        settle();
        auto* content = topContent<ShareDialogContent>();
        // The lambda copies the shared pointer instead of capturing the fixture, so each chooser
        // writes to the record that the test reads.
        if (content != nullptr)
            content->chooserFactory = [a = asked] { return std::make_unique<AnsweringChooser> (a); };
        return content;
    }

    /** Steps the transitions until the stack is the expected one. */
    bool waitForStack (const juce::StringArray& expected, int timeoutMs = 120000)
    {
        // The transitions are settled inside the condition, because a view being left stays on the
        // stack until its transition has been stepped to the end. The long default timeout leaves
        // room for a whole audio export.
        return MessageLoopWait::until (
            [&]
            {
                DialogTestSupport::settle (controller);
                return stack() == expected;
            },
            timeoutMs);
    }

    ExportProperties exportRecord;
    std::unique_ptr<ExportStatusRecorder> recorder;
    // Tests fill in the answer before they click SHARE, since the chooser replies during that
    // click.
    std::shared_ptr<AnsweringChooser::Asked> asked = std::make_shared<AnsweringChooser::Asked>();
    const juce::File folder { juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("shared") };
};
} // namespace

TEST (ShareSong, ShowsTheSongsFileNameLengthAndLoopsAndEnablesSharingOnlyForLibrarySongs)
{
    ShareScreen f;
    // Four bars at tempo 120 last 8 s, the step by which the length grows with each added loop
    // below.
    const auto song = f.addSong (loopSong ("Morning", 4), true, false);
    auto* share = f.openShare (song);
    ASSERT_NE (share, nullptr);
    EXPECT_EQ (share->titleLabel.getText(), "Share Song");
    EXPECT_EQ (share->songLengthCaption.getText(), "Song Length");
    EXPECT_TRUE (share->audioButton.getToggleState());
    EXPECT_FALSE (share->midiButton.getToggleState());
    EXPECT_EQ (share->fileNameLabel.getText(), "Morning.wav");
    EXPECT_EQ (share->loopsButton.getButtonText(), "x1");
    EXPECT_EQ (share->songLengthLabel.getText(), "0:08");
    EXPECT_TRUE (share->shareButton.isEnabled());

    click (share->midiButton);
    EXPECT_EQ (share->fileNameLabel.getText(), "Morning.mid");
    // The count is already 1, so the minus button must change nothing.
    click (share->minusButton);
    EXPECT_EQ (share->loopsButton.getButtonText(), "x1");
    click (share->plusButton);
    EXPECT_EQ (share->loopsButton.getButtonText(), "x2");
    EXPECT_EQ (share->songLengthLabel.getText(), "0:16");
    // Counting from x2, 120 more clicks would give x122; the count has to stop at 99, and 99 loops
    // of 8 s are 792 s, or 13:12.
    for (int i = 0; i < 120; ++i)
        click (share->plusButton);
    EXPECT_EQ (share->loopsButton.getButtonText(), "x99");
    EXPECT_EQ (share->songLengthLabel.getText(), "13:12");

    // SHARE 345 x 50 at the bottom, the loop row above the file name and
    // length; the cover, square, takes what is left above the caption.
    EXPECT_EQ (share->shareButton.getBounds(), juce::Rectangle<int> ((975 - 345) / 2, 665 - 40 - 50, 345, 50));
    EXPECT_EQ (share->songLengthLabel.getBottom(), share->shareButton.getY() - 15);
    EXPECT_EQ (share->fileNameLabel.getBottom(), share->songLengthLabel.getY() - 5);
    EXPECT_EQ (share->loopsButton.getBottom(), share->fileNameLabel.getY() - 14);
    EXPECT_EQ (share->songLengthCaption.getBottom(), share->loopsButton.getY() - 10);
    const auto cover = share->coverImageButton.getBounds();
    EXPECT_EQ (cover.getWidth(), cover.getHeight());
    EXPECT_EQ (cover.getCentreX(), 975 / 2);
    // The cover's exact size is left open: it must be square, centred, above the caption and
    // taller than 200 px.
    EXPECT_LE (cover.getBottom(), share->songLengthCaption.getY());
    EXPECT_GT (cover.getHeight(), 200);
    EXPECT_EQ (share->loopsButton.getWidth(), 45);
    EXPECT_EQ (share->plusButton.getX() - share->loopsButton.getX(), 85);
    EXPECT_EQ (share->loopsButton.getX() - share->minusButton.getX(), 84);

    // A song the library does not hold by its name can be looked at, not shared.
    f.controller.goBack (false);
    f.settle();
    // This song is never added to the library, so its name matches no entry there.
    auto* stranger = f.openShare (loopSong ("Stranger"));
    ASSERT_NE (stranger, nullptr);
    EXPECT_FALSE (stranger->shareButton.isEnabled());
    EXPECT_FALSE (stranger->loopsButton.isEnabled());
    // The plus button still works although sharing and the loops button are off: one bar lasts 2
    // s, so two loops show 0:04.
    click (stranger->plusButton);
    EXPECT_EQ (stranger->songLengthLabel.getText(), "0:04");
}

TEST (ShareSong, ExportsAudioAndMidiThatSoxAndMidoReadBackAndLeavesWithTheProgressDialog)
{
    struct Case
    {
        bool midi;
        const char* fileName;
        juce::StringArray statuses;
    };
    // The audio export passes through "exporting" before "success", while the MIDI export reports
    // "success" alone.
    const Case cases[] = { { false, "Shared.wav", { "exporting", "success" } }, { true, "Shared.mid", { "success" } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        ShareScreen f;
        const auto song = f.addSong (loopSong ("Two Loops"), true, false);
        auto* share = f.openShare (song);
        ASSERT_NE (share, nullptr);
        if (c.midi)
            click (share->midiButton);
        // Two loops are exported, so the files can show that the second pass follows the first
        // without a gap.
        click (share->plusButton);
        // The chosen name differs from the song's name, which keeps the proposed file and the file
        // really written apart in the checks below.
        f.asked->answer = f.folder.getChildFile (c.fileName);

        click (share->shareButton);
        // Reaching "A" alone means that both the progress dialog and the sheet have left. The
        // checks on the written file must wait for this.
        ASSERT_TRUE (f.waitForStack ({ "A" })) << f.stack().joinIntoString (", ");
        EXPECT_EQ (f.asked->calls, 1);
        EXPECT_EQ (f.asked->initialFile,
                   SongExport::proposedFolder().getChildFile (c.midi ? "Two Loops.mid" : "Two Loops.wav"));
        EXPECT_EQ (f.recorder->statuses, c.statuses);
        ASSERT_TRUE (f.asked->answer.existsAsFile());

        const auto path = f.asked->answer.getFullPathName();
        if (c.midi)
        {
            // Notes and track ends only: the two passes of the one-bar loops;
            // every track ends with the second pass, after its quiet end.
            const juce::String script = "import mido, sys\n"
                                        "m = mido.MidiFile(sys.argv[1])\n"
                                        "for t in m.tracks:\n"
                                        "    now, out = 0, [t.name]\n"
                                        "    for msg in t:\n"
                                        "        now += msg.time\n"
                                        "        if msg.type in ('note_on', 'note_off'):\n"
                                        "            out.append('%s %d %d' % (msg.type, now, msg.note))\n"
                                        "        elif msg.type == 'end_of_track':\n"
                                        "            out.append('end %d' % now)\n"
                                        "    print('|'.join(out))\n";
            // A one-bar loop is 1,920 ticks, at 480 ticks a beat. The second pass therefore shifts
            // each note by 1,920: the Lead note at 0 returns at 1,920 and the drum at 960 returns
            // at 2,880. Tracks end at 3,839, the last tick of the two bars, and the empty parts
            // share that end.
            EXPECT_EQ (runTool ({ "/usr/bin/python3", "-c", script, path }),
                       "Lead|note_on 0 60|note_off 480 60|note_on 1920 60|note_off 2400 60|end 3839\n"
                       "Chords|end 3839\n"
                       "Bass|end 3839\n"
                       "Drums|note_on 960 36|note_off 1060 36|note_on 2880 36|note_off 2980 36|end 3839");
        }
        else
        {
            EXPECT_EQ (runTool ({ "sox", "--i", "-r", path }), "48000");
            EXPECT_EQ (runTool ({ "sox", "--i", "-c", path }), "2");
            EXPECT_EQ (runTool ({ "sox", "--i", "-b", path }), "24");
            // The song runs to the end of the second pass (tick 3,839 at 50
            // samples a tick) and then on through its tail, at most 64 beats.
            const auto samples = runTool ({ "sox", "--i", "-s", path }).getLargeIntValue();
            // The lower bound is 191,950 samples. At tempo 120 a beat is 24,000 samples, so the
            // longest tail adds 1,536,000. A range is used because the tail's real length depends
            // on the sound.
            EXPECT_GE (samples, 3839 * 50);
            EXPECT_LT (samples, 3839 * 50 + 64 * 24000);
        }
    }
}

TEST (ShareSong, LeavingWhileTheSongExportsStopsAndJoinsTheExportFirst)
{
    ShareScreen f;
    // 400 bars at tempo 120 are 800 s of audio, long enough for the export to be still running
    // when the test leaves it.
    const auto song = f.addSong (loopSong ("Long", 400), true, false);
    auto* share = f.openShare (song);
    ASSERT_NE (share, nullptr);
    f.asked->answer = f.folder.getChildFile ("Long.wav");
    click (share->shareButton);
    // No settling is needed before this check: the chooser answers inside the click, so the
    // progress dialog is already on the stack.
    ASSERT_EQ (f.stack(), juce::StringArray ({ "A", "Share Song", "Progress Dialog" }));
    // Several progress reports prove that the export is under way; cancelling earlier could pass
    // without testing that a running thread is stopped.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return f.recorder->progress.size() > 5; }, 60000));
    // The unfinished audio goes to a separate writing folder, so a cancelled export leaves nothing
    // at the place the user chose.
    ASSERT_FALSE (SongExport::writingFolder().findChildFiles (juce::File::findFiles, false).isEmpty());
    EXPECT_FALSE (f.asked->answer.exists()) << "the destination waits for the whole export";

    // Dismissing the progress dialog takes the sheet with it; by the time the
    // sheet is gone its export has been cancelled and its thread has ended,
    // so what it wrote is already removed.
    f.controller.hideProgressDialog (share->progressHandle);
    // The files are checked as soon as the sheet has gone, before the rest of the stack settles.
    // Waiting longer first would hide an export that outlived its sheet.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return f.stack().indexOf ("Share Song") == -1; }, 10000));
    EXPECT_FALSE (f.asked->answer.exists());
    EXPECT_TRUE (SongExport::writingFolder().findChildFiles (juce::File::findFiles, false).isEmpty());
    ASSERT_TRUE (f.waitForStack ({ "A" }));
}

TEST (ShareSong, TheSaveDialogProposesTheShownFileNameOutsideTheLibrary)
{
    // Slashes and control characters are dropped while dots and spaces stay: "../../Escaped" loses
    // its two slashes and becomes "....Escaped". Without a separator the name can't point to
    // another folder.
    const std::pair<const char*, const char*> cases[] = {
        { "A Loop", "A Loop.wav" }, { "../../Escaped", "....Escaped.wav" }, { "Up/../../x", "Up....x.wav" },
        { "..", "...wav" },         { "/etc/passwd", "etcpasswd.wav" },     { "Tab\tand\nline", "Tabandline.wav" },
    };
    for (const auto& [name, expected] : cases)
    {
        SCOPED_TRACE (name);
        ShareScreen f;
        // Neither the local nor the device flag is set: sharing depends only on the library
        // holding a song of this name.
        const auto song = f.addSong (loopSong (name), false, false);
        auto* share = f.openShare (song);
        ASSERT_NE (share, nullptr);
        ASSERT_TRUE (share->shareButton.isEnabled());
        EXPECT_EQ (share->fileNameLabel.getText(), expected);

        // The save dialog is dismissed: nothing starts, the progress dialog stays.
        f.asked->answer = juce::File();
        click (share->shareButton);
        f.settle();
        EXPECT_EQ (f.asked->calls, 1);
        // The dialog must propose the same name that the sheet shows, so both are compared with
        // one expected text.
        EXPECT_EQ (f.asked->initialFile, SongExport::proposedFolder().getChildFile (expected));
        // Checked on the resulting path as well as the name, so a name that climbed into the
        // library's folders would fail here.
        EXPECT_FALSE (f.asked->initialFile.isAChildOf (songsFolder().getParentDirectory()));
        EXPECT_EQ (f.stack(), juce::StringArray ({ "A", "Share Song", "Progress Dialog" }));
        // No status at all means the export never started, not that it started and was cancelled.
        EXPECT_TRUE (f.recorder->statuses.isEmpty());
    }
}
