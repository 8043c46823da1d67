#pragma once

#include "content/library/PresetLibrary.h"
#include "foundation/Pathfinder.h"
#include "foundation/UiProperties.h"
#include "support/PresetTestSupport.h"

/** The large library the library figures run over: 5,000 presets, 1,250 a
    part, and 1,000 songs, with names and tags drawn from a few words, as
    files where the app looks for them or as the trees the app holds once it
    has loaded them. Message thread only. */
namespace LargeLibraryFixture
{
constexpr int presets = 5000;
constexpr int songs = 1000;
constexpr int numWords = 8;

/** The words names and tags are drawn from. */
extern const char* const words[numWords];

/** Writes the presets as files into the folder of each one's part: all
    into onePart when it is a part, else the four parts in turn. The files
    written, in order. */
juce::Array<juce::File> writePresetFiles (const Pathfinder& library, LumoMode::ModeId onePart = LumoMode::Invalid);

/** Writes the songs as files into the library's song folder. The files
    written, in order. */
juce::Array<juce::File> writeSongFiles (const Pathfinder& library);

/** Writes presets and songs where the app looks for them (the user's
    "Common" library of the current home). */
void writeLibraryFiles (LumoMode::ModeId presetPart = LumoMode::Invalid);

/** The library's trees as the app holds them once it has loaded the files
    and listed them: every preset in its part's list (about half of them
    read-only), its file in the user's preset folder and recorded in the
    preset location index, one in three also on the instrument, and the
    songs in the device's song library. The active part is drums; the "UI"
    tree (search text, pills) is on the runtime tree. */
struct Trees
{
    Trees();

    /** The preset records of one part, in library order. */
    juce::ValueTree getPresetList (LumoMode::ModeId part) { return trees.library.getPresetList (part); }

    /** Writes the active part as the instrument link's posted write would. */
    void setActivePart (LumoMode::ModeId part);

    PresetTestSupport::PresetTrees trees;
    UiProperties ui;
};
} // namespace LargeLibraryFixture
