/*
 * Converts between sample-set text and numbers; malformed text gives a default or a shorter list,
 * not an error.
 */
#include "audio/sampling/SampleSetText.h"

#include <cmath>
#include <cstdio>
#include <limits>

juce::String makeStringFromValArray (const uint8_t* values, int n)
{
    juce::String text;
    for (int i = 0; i < n; ++i)
    {
        if (i > 0)
            text << ",";
        text << (int) values[i];
    }
    return text;
}

int64_t leadingDecimalInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    while (*p >= '0' && *p <= '9')
    {
        // Tested before the multiply, so the last accepted digit can take value to about 1.1e13 at
        // most, far inside int64_t; further digits are consumed but dropped.
        if (value < ((int64_t) 1 << 40))
            value = value * 10 + (*p - '0');
        ++p;
    }
    return negative ? -value : value;
}

float sampleSetTextToFiniteFloat (const juce::String& text, float fallback)
{
    const double value = text.getDoubleValue();
    // The range is checked as a double because converting a double beyond the float range is
    // undefined.
    return std::isfinite (value) && std::abs (value) <= (double) std::numeric_limits<float>::max() ? (float) value
                                                                                                   : fallback;
}

juce::String sampleSetFloatToText (float value)
{
    char buffer[32];
    std::snprintf (buffer, sizeof (buffer), "%g", (double) value);
    return juce::String (buffer);
}

int getValArrayFromString (const juce::String& text, uint8_t* out, int maxCount)
{
    int count = 0;
    juce::String rest = text;
    while (rest.isNotEmpty() && count < maxCount)
    {
        const int comma = rest.indexOfChar (',');
        const juce::String piece = comma < 0 ? rest : rest.substring (0, comma);
        rest = comma < 0 ? juce::String() : rest.substring (comma + 1);
        out[count] = (uint8_t) sampleSetTextToInt (piece);
        // The slot is written first and kept only if it is not 0: "1,0,3" stores 1 and 3 and
        // returns 2, and "256" is dropped too.
        if (out[count] != 0)
            ++count;
    }
    return count;
}
