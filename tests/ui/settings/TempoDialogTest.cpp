/*
 * Checks how the tempo sheet and its song's tree keep each other up to date, and how the metronome
 * switch does the same with the instrument state. A fixture builds the trees, the song and the
 * sheet. The tests then either call the controls' callbacks directly or write to the trees as an
 * instrument would, and compare the stored value with what the control shows. After a write from a
 * worker thread they join the thread and drain the message queue before looking at the controls.
 */
#include "support/PartDialogsTestSupport.h"

#include "ui/library/SongEntryContext.h"
#include "ui/settings/TempoDialogContent.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using P = LumoDeviceProperties;

/** The sheet over a song that is the edit buffer's or a library song, with
    every "tempo" the song receives recorded. */
struct TempoSheet : juce::ValueTree::Listener
{
    // The tempo, the song's place and the metronome mode are set before the content is built, so
    // the sheet opens on them. Putting the song under the runtime tree is what makes it the edit
    // buffer's; otherwise it counts as a library song.
    explicit TempoSheet (bool editBufferSong, float tempo = 120.0f)
    {
        song.valueTree.setProperty (SongEntry::tempoId, (double) tempo, nullptr);
        if (editBufferSong)
            trees.runtime.appendChild (song.valueTree, nullptr);
        trees.state.setValue (2, P::MetronomeModePropertyId, true);
        auto view = SongEntryContext::getKvpWithSongEntryContext ("Edit Tempo", {}, song.valueTree,
                                                                  NavigateOutProperty::goBackOnce);
        content = std::make_unique<TempoDialogContent> ([] {}, view, trees.persistent, trees.runtime);
        content->setBounds (0, 0, 975, 665);
        // A second handle on the same song data. It hears changes made through any other handle,
        // and as it starts listening last, nothing written while the sheet is built is recorded.
        recorded = song.valueTree;
        recorded.addListener (this);
    }
    ~TempoSheet() override { recorded.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override
    {
        // The value is read from the tree when the notification arrives, so a newer write made
        // meanwhile can appear in place of the one being reported.
        if (id == SongEntry::tempoId)
            written.push_back ((float) t[id]);
    }

    // Narrowed to float, so that a fraction such as 99.9 compares exactly with the float in the
    // test tables.
    float tempo() const { return (float) song.valueTree[SongEntry::tempoId]; }

    PartDialogTrees trees;
    SongEntry song;
    juce::ValueTree recorded;
    std::vector<float> written;
    std::unique_ptr<TempoDialogContent> content;
};

TEST (TempoDialog, TypedTempoIsBoundedAndStoredWithItsFractionWhileTheEditorShowsItsWholePart)
{
    struct Case
    {
        const char* typed;
        float stored;
        const char* shown;
        bool byReturn;
    };
    // The range is 40 to 208. Text without a number ends at the lower bound, and "1e5" is read as
    // 100000 and ends at the upper one. "99.9" lies within the range, so it is stored whole though
    // only "99" is shown.
    const Case cases[] = { { "150", 150.0f, "150", true }, { "300", 208.0f, "208", true },
                           { "abc", 40.0f, "40", true },   { "99.9", 99.9f, "99", false },
                           { "-5", 40.0f, "40", false },   { "1e5", 208.0f, "208", true } };
    for (const auto& c : cases)
    {
        TempoSheet sheet (false);
        // Setting the text without a notification stores nothing by itself; the Return or focus
        // callback called next is what commits it.
        sheet.content->tempoEditor.setText (c.typed, false);
        if (c.byReturn)
            sheet.content->tempoEditor.onReturnKey();
        else
            sheet.content->tempoEditor.onFocusLost();
        EXPECT_EQ (sheet.tempo(), c.stored) << c.typed;
        EXPECT_EQ (sheet.content->tempoEditor.getText(), c.shown) << c.typed;
    }
}

TEST (TempoDialog, StepsWriteTheSteppedValueAndAStepPastAnEndIsPulledBack)
{
    struct Case
    {
        const char* start;
        // A pointer to the member, so that one loop can press a different button of a new sheet in
        // each case.
        PlusMinusButton TempoDialogContent::*button;
        std::vector<float> written;
        const char* shown;
    };
    // A step starts from the editor's text, not from the song's tempo, which is 120 in each case.
    // "205" plus ten gives 215 and then the bound, two writes; "120.7" counts as 120 and steps to
    // 121 in a single write.
    const Case cases[] = { { "205", &TempoDialogContent::plusTenButton, { 215.0f, 208.0f }, "208" },
                           { "40", &TempoDialogContent::minusButton, { 39.0f, 40.0f }, "40" },
                           { "120.7", &TempoDialogContent::plusButton, { 121.0f }, "121" },
                           { "100", &TempoDialogContent::minusTenButton, { 90.0f }, "90" } };
    for (const auto& c : cases)
    {
        TempoSheet sheet (false);
        sheet.content->tempoEditor.setText (c.start, false);
        // Leaves only the writes of the click below to be counted.
        sheet.written.clear();
        ((*sheet.content).*(c.button)).onClick();
        // The bound is written inside the stepped write, so both notifications read the bound:
        // the count shows the stepped value was written first.
        EXPECT_EQ (sheet.written.size(), c.written.size()) << c.start;
        EXPECT_EQ (sheet.tempo(), c.written.back()) << c.start;
        EXPECT_EQ (sheet.content->tempoEditor.getText(), c.shown) << c.start;
    }
}

TEST (TempoDialog, OpensShowingTheSongsTempoAndFollowsWritesFromAWorker)
{
    TempoSheet sheet (true, 120.0f);
    EXPECT_EQ (sheet.content->tempoEditor.getText(), "120");

    // 250 is above the range: the sheet corrects the song itself to 208, not just the text it
    // shows.
    std::thread instrument ([&] { sheet.song.valueTree.setProperty (SongEntry::tempoId, 250.0, nullptr); });
    instrument.join();
    drainMessages();
    EXPECT_EQ (sheet.tempo(), 208.0f);
    EXPECT_EQ (sheet.content->tempoEditor.getText(), "208");

    // A change to another property of the song must leave the tempo text alone.
    sheet.song.valueTree.setProperty ("name", "Renamed", nullptr);
    EXPECT_EQ (sheet.content->tempoEditor.getText(), "208");
}

TEST (TempoDialog, MetronomeIsOnlyForTheEditBufferSongWritesOneOrZeroAndFollowsTheInstrument)
{
    TempoSheet library (false);
    // The button exists for a library song too, but it is never added to the sheet, so it has no
    // parent.
    EXPECT_EQ (library.content->metronomeButton.getParentComponent(), nullptr);

    TempoSheet current (true);
    auto& button = current.content->metronomeButton;
    EXPECT_EQ (button.getParentComponent(), current.content.get());
    EXPECT_TRUE (button.getToggleState()); // "metronomeMode" 2 shows as on

    int heard = 0;
    // Plays the part of the device side: it listens to the same runtime tree and counts the mode
    // changes that reach it.
    P commandLayer (P::LumoDevicePropertiesId);
    commandLayer.wrap (current.trees.runtime);
    commandLayer.onMetronomeMode = [&] (e_metronome_mode) { ++heard; };
    commandLayer.valueTree.addListener (&commandLayer);

    // Imitates a click: the state changes first, then the callback reads it. The mode goes from 2
    // to 0 and then to 1, so both writes are real changes and both are heard.
    button.setToggleState (false, juce::dontSendNotification);
    button.onClick();
    EXPECT_EQ ((int) current.trees.state.valueTree[P::MetronomeModePropertyId], 0);
    button.setToggleState (true, juce::dontSendNotification);
    button.onClick();
    EXPECT_EQ ((int) current.trees.state.valueTree[P::MetronomeModePropertyId], 1);
    EXPECT_EQ (heard, 2);

    // Only 1 and 2 show as on; an unknown mode such as 7 shows as off. Each mode differs from the
    // one before it, so each write is a change.
    const std::pair<int, bool> reported[] = { { 0, false }, { 2, true }, { 7, false }, { 1, true } };
    for (const auto& [mode, on] : reported)
    {
        std::thread worker ([&, m = mode] { commandLayer.setValue (m, P::MetronomeModePropertyId, false); });
        worker.join();
        drainMessages();
        EXPECT_EQ (button.getToggleState(), on) << mode;
        // Following the instrument must not write back: a reported 2 stays 2, although a click
        // would store 1.
        EXPECT_EQ ((int) current.trees.state.valueTree[P::MetronomeModePropertyId], mode);
    }
    commandLayer.valueTree.removeListener (&commandLayer);
}
} // namespace
