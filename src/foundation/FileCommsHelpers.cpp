/*
 * Checks a name in one pass over its characters, stopping at the first one outside a lookup table
 * or at a separator that closes a ".." segment.
 */
#include "foundation/FileCommsHelpers.h"

#include <array>

namespace FileCommsHelpers
{
const char* const ValidFileNameCharacters =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!@#$%^&()-_.";
const char* const PathSeparatorString = "/";

bool isValidName (const juce::String& name)
{
    // Every entry of every folder listing is checked: one table lookup per
    // character, and the segments measured in the same pass.
    static const auto permitted = []
    {
        std::array<bool, 128> table {};
        for (auto* c = ValidFileNameCharacters; *c != 0; ++c)
            table[(size_t) (unsigned char) *c] = true;
        table[(size_t) (unsigned char) PathSeparatorString[0]] = true;
        return table;
    }();
    const auto separator = (juce::juce_wchar) PathSeparatorString[0];

    int segmentLength = 0, segmentDots = 0;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // The range test must come first: a character of 128 or above would index past the table.
        if ((juce::uint32) c >= permitted.size() || ! permitted[(size_t) c])
            return false;
        if (c == separator)
        {
            if (segmentLength == 2 && segmentDots == 2)
                return false;
            segmentLength = segmentDots = 0;
            continue;
        }
        ++segmentLength;
        segmentDots += c == '.' ? 1 : 0;
    }
    // No separator follows the last segment, so "a/.." is caught only here, with both counts at 2;
    // "..." counts 3 and passes.
    return ! (segmentLength == 2 && segmentDots == 2);
}
} // namespace FileCommsHelpers
