#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/* The sample-set tree keeps its numbers as text: these read and write them. */

/** The first n values as unsigned decimal text joined by ","; empty when n <= 0. */
juce::String makeStringFromValArray (const uint8_t* values, int n);

/** Parses a comma-separated list into 8-bit values and returns how many were
    kept: a piece whose low 8 bits are 0 is not counted (the next value takes
    its place), and values after maxCount kept ones are ignored. */
int getValArrayFromString (const juce::String& text, uint8_t* out, int maxCount);

/** The leading decimal integer of a text (white space, sign, digits), 0 when
    there is none; its magnitude stops growing at 2^40. */
int64_t leadingDecimalInteger (const juce::String& text);

/** The same as an int (its low 32 bits), as the sample-set texts are read. */
inline int sampleSetTextToInt (const juce::String& text)
{
    return (int) (uint32_t) (uint64_t) leadingDecimalInteger (text);
}

/** The text read as a number (as getFloatValue reads it) when that is
    finite and within a float's range; the fallback otherwise ("nan", "inf",
    "1e39"). */
float sampleSetTextToFiniteFloat (const juce::String& text, float fallback);

/** A float in general notation with six significant digits (as "%g"). */
juce::String sampleSetFloatToText (float value);
