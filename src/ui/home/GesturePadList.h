#pragma once

#include "foundation/ValueTreeWrapper.h"

namespace Gesture
{
/** The "pads" node of a mode: its pads, in pad order. */
class PadList : public ValueTreeWrapper
{
public:
    static inline const juce::Identifier PadListId { "pads" };

    PadList() : ValueTreeWrapper (PadListId) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadList)
};
} // namespace Gesture
