// The key sheet against the simulated instrument over a pseudo-terminal: a
// choice of key retunes the edit buffer's song and presets, and the edit
// buffer carries the root note, the scale and every retuned part's notes to
// the instrument.

#include "ConnectedInstrumentRig.h"
#include "support/PartDialogsTestSupport.h"

#include "device/protocol/LumoCommandSet.h"
#include "ui/library/SongEntryContext.h"
#include "ui/settings/TuningDialogContent.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using C = LumoCommandSet;

std::vector<uint8_t> notesOf (const juce::String& text)
{
    std::vector<uint8_t> notes;
    for (const auto& token : juce::StringArray::fromTokens (text, ", ", {}))
        if (token.isNotEmpty())
            notes.push_back ((uint8_t) token.getIntValue());
    return notes;
}

struct TuningDialogInstrumentTest : ::testing::Test, ConnectedInstrumentRig
{
    void TearDown() override
    {
        content.reset();
        device.reset();
    }

    juce::String presetNotes (LumoMode::ModeId part)
    {
        return device->editBufferManager.findModeObjects (part)
            ->tuning.valueTree.getProperty (TuningEntry::TuningPropertyId)
            .toString();
    }

    juce::TextButton& note (const juce::String& name)
    {
        for (auto& b : content->noteMenu.list.noteButtons)
            if (b->getButtonText() == name)
                return *b;
        throw std::runtime_error ("no such note");
    }

    std::unique_ptr<TuningDialogContent> content;
};
} // namespace

TEST_F (TuningDialogInstrumentTest, DMinorSendsTheRootScaleAndTheRetunedNotesOfEveryTonalPart)
{
    ASSERT_TRUE (prepare());
    device->start();
    // Connected, with the instrument's C major tunings in the edit buffer.
    ASSERT_TRUE (MessageLoopWait::until (
        [&] {
            return notesOf (presetNotes (LumoMode::Lead)).size() == 8 &&
                   notesOf (presetNotes (LumoMode::Lead))[3] == 67;
        },
        30000))
        << log.text();
    const juce::String before[] = { presetNotes (LumoMode::Bass), presetNotes (LumoMode::Chords),
                                    presetNotes (LumoMode::Lead) };

    const auto& song = device->editBufferManager.getEditBufferSong().valueTree;
    content = std::make_unique<TuningDialogContent> (
        [] {}, SongEntryContext::getKvpWithSongEntryContext ("Edit Key", {}, song, NavigateOutProperty::goBackOnce),
        device->persistentDeviceTree, device->runtimeDeviceTree);
    content->setBounds (0, 0, 975, 665);
    note ("D").triggerClick();
    content->scaleButtons.minorButton.triggerClick();
    drainMessages();

    const auto lastSet = [this] (uint16_t parameter)
    {
        const auto sets = setsOf (C::kGroupState, parameter);
        return sets.empty() ? std::vector<uint8_t>() : sets.back();
    };
    EXPECT_TRUE (
        MessageLoopWait::until ([&] { return lastSet (C::kStateScaleIndex) == std::vector<uint8_t> { 1 }; }, 20000));
    EXPECT_EQ (lastSet (C::kStateSongRootNote), std::vector<uint8_t> { 2 });

    // Each tonal part's notes reach the instrument as the edit buffer holds
    // them, all of them now in D natural minor.
    const std::set<int> dMinor { 2, 4, 5, 7, 9, 10, 0 };
    int index = 0;
    for (auto part : { LumoMode::Bass, LumoMode::Chords, LumoMode::Lead })
    {
        const auto notes = notesOf (presetNotes (part));
        EXPECT_NE (presetNotes (part), before[index++]) << part;
        ASSERT_EQ (notes.size(), 8u) << part;
        for (auto n : notes)
            EXPECT_TRUE (dMinor.count (n % 12) == 1) << part << ": " << (int) n;
        EXPECT_TRUE (MessageLoopWait::until ([&] { return lastSet (C::tuningParameter (part)) == notes; }, 20000))
            << part << ": " << presetNotes (part);
    }
}
