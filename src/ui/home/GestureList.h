#pragma once

#include "foundation/ValueTreeWrapper.h"
#include "ui/home/GestureControl.h"

namespace Gesture
{
/** A mode's gesture table: the "gesture" entries that tell which incoming MIDI
    message drives which gesture of the part. */
class GestureList : public ValueTreeWrapper
{
public:
    static const juce::Identifier GestureListId;

    GestureList() : ValueTreeWrapper (GestureListId) {}

    /** Appends an entry for (control, num) unless one exists; an existing
        entry keeps its type. */
    void addOrUpdateGesture (Control type, int control, int num);

    /** The first entry for (control, num); invalid when none. */
    juce::ValueTree findGestureMap (int control, int num) const;

    /** The type of that entry as an int, Control::none when there is none. */
    int findGesture (int control, int num) const;

    /** The entry table every new mode receives. */
    void addDefaultGestures();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureList)
};
} // namespace Gesture
