#pragma once

#include "foundation/RecursivePriorityMutex.h"

#include <juce_core/juce_core.h>

#include <array>
#include <deque>

/** The write-back queue of one part: the sound-engine records filed for the
    part and not yet sent, and whether a send action for them is waiting in
    the link's send queue or running. Its lock guards both.

    A field waits once, with the latest value filed for it, so a queue that
    cannot drain (no instrument connected) holds every field the user set
    however many edits are filed: it never holds more than one record per
    field and one update-synth-patch command after each. */
struct audioEngineSetCommandData
{
    /** One record: [field high][field low][value]. */
    using Record = std::array<juce::uint8, 3>;

    RecursivePriorityMutex lock;
    bool scheduled = false;
    std::deque<Record> entries;

    /** A field write: [field high][field low][value]. */
    static Record fieldWrite (juce::uint16 field, juce::uint8 value);

    /** The update-synth-patch command for a part: [0x00][0x01][part]. */
    static Record updateSynthPatch (juce::uint8 part);

    /** Files a record (call with the lock held). A field already waiting
        takes the new value where it waits, ahead of every update command
        filed after it, which still follows it; an update command right
        behind another adds nothing, as nothing came between them. */
    void file (const Record& record);
};
