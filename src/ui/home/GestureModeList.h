#pragma once

#include "foundation/ValueTreeWrapper.h"

namespace Gesture
{
/** The "modes" node of a performance: one mode per part, in part order. */
class ModeList : public ValueTreeWrapper
{
public:
    static inline const juce::Identifier ModeListId { "modes" };

    ModeList() : ValueTreeWrapper (ModeListId) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeList)
};
} // namespace Gesture
