#pragma once

#include <juce_core/juce_core.h>

/** Reading of the decimal numbers that content records keep inside texts. */
struct DecimalText
{
    /** Leading white space and one sign, then digits up to the first other
        character; no digits read as 0. Saturates instead of wrapping. */
    static int readLeadingInt (const juce::String& text);
};
