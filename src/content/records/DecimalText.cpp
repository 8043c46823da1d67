/*
 * Reads the integer at the start of a text, so " -12, 7" gives -12.
 */
#include "content/records/DecimalText.h"

#include <limits>

int DecimalText::readLeadingInt (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    // Clamping after each digit keeps the 64-bit sum from overflowing however long the text is;
    // the limit applies before the sign, so "-2147483648" gives -2147483647.
    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max();
    juce::int64 value = 0;
    while (! p.isEmpty() && juce::CharacterFunctions::isDigit (*p))
    {
        value = juce::jmin (limit, value * 10 + (*p - '0'));
        ++p;
    }

    return (int) (negative ? -value : value);
}
