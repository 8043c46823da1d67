#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Puts a complete file in a destination's place in one step, so that the
    destination holds either what it held or the whole new file, whichever
    file systems the two lie on; and the removal of what a crash in the
    middle left behind. */
class FileReplacement
{
public:
    /** Whether a file may be put at the destination (a link followed): its
        folder exists and nothing or a plain file is there. A folder, a device
        or anything else in its place is never replaced. */
    static bool isReplaceable (const juce::File& destination);

    /** Moves written into the destination's place: a rename within one file
        system; across two (and only then), a copy beside the destination,
        flushed to the disk and renamed over it. Whatever takes the
        destination's name is on the disk before it does, and the folder's
        new entry is flushed after; a folder that cannot be flushed once the
        rename took place is logged, and the replace still done.
        The copy is recorded in recordsFolder() while it exists, so that one
        a crash leaves is found at the next start. False when the destination
        is not replaceable or a step failed; the destination is then as it
        was. written may remain (after a copy) and is the caller's. */
    static bool replace (const juce::File& written, const juce::File& destination);

    /** Puts a file that write makes in the destination's place (a link
        followed): write is handed a file beside the destination, recorded
        like the copy of replace; what it wrote is flushed to the disk and
        renamed over the destination as by replace. False when the destination is not
        replaceable, write failed or a step after it did; the destination is
        then as it was. */
    static bool replaceWith (const juce::File& destination, const std::function<bool (const juce::File&)>& write);

    /** Removes the copies beside their destinations that a run ended between
        copy and rename, and their records. A record still held by a running
        replace is left alone. */
    static void removeLeftovers();

    /** Where the records of the copies in progress lie. */
    static juce::File recordsFolder();

private:
    FileReplacement() = delete;
};
