#pragma once

#include <juce_core/juce_core.h>

/** Files written whole beside their target under a ".part" name and renamed
    over it only once complete (a rename within one folder replaces the
    target at once), so a reader never meets a half-written library file and
    an interrupted write leaves the old one; and the removal of the partial
    files a crash left behind. */
namespace PartialFiles
{
/** A free name beside the target for its partial file: the target's
        name + ".part", numbered when taken. */
juce::File besides (const juce::File& target);

/** Whether a file is a partial file this application made (its name ends
        ".part" and carries a library UUID) last written before this process
        started: no write of this run can still be filling it. */
bool isStale (const juce::File& file);

/** Whether the file is a plain file last written before this process
        started: no write of this run can still be filling it. */
bool predatesThisRun (const juce::File& file);

/** Removes the file when isStale; true when it went. */
bool removeIfStale (const juce::File& file);
} // namespace PartialFiles
