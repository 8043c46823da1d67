#pragma once

#include "foundation/RecursivePriorityMutex.h"

#include <juce_core/juce_core.h>

#include <array>
#include <deque>
#include <functional>

/** The write-back queue of one part: the sound-engine records filed for the
    part and not yet sent, and whether a send action for them is waiting in
    the link's send queue or running. Its lock guards both. */
struct audioEngineSetCommandData
{
    /** One record: [field high][field low][value]. */
    using Record = std::array<juce::uint8, 3>;
    /** Produces the bytes of one record when the queue is drained. */
    using Entry = std::function<Record()>;

    RecursivePriorityMutex lock;
    bool scheduled = false;
    std::deque<Entry> entries;
    /** Records dropped because the queue was full, since it last drained. */
    int dropped = 0;

    /** A field write: [field high][field low][value]. */
    static Entry fieldWrite (juce::uint16 field, juce::uint8 value);

    /** The update-synth-patch command for a part: [0x00][0x01][part]. */
    static Entry updateSynthPatch (juce::uint8 part);
};
