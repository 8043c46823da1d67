/*
 * Builds, reads and shortens file names around a UUID tail, and finds free names by numbering.
 * Cuts fall on the front part, so the tail or the number stays whole.
 */
#include "foundation/FileNames.h"

namespace
{
constexpr int uuidTextLength = 32;
constexpr int cleanedMaximumLength = 63;

bool isKeptCharacter (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           juce::String ("!@#$%^&()-_.").containsChar (c);
}
} // namespace

juce::String makeFileNameWithUUID (const juce::String& name, const juce::String& extension, int maximumLength,
                                   const juce::Uuid& uuid)
{
    // With a maximum of 63 and ".wav", 63 - 1 - 32 - 4 leaves 26 characters for the name; at zero
    // or below only the tail remains.
    const int keep = maximumLength - 1 - uuidTextLength - extension.length();
    const auto namePart = keep > 0 ? name.substring (0, keep) : juce::String();
    return namePart + "_" + uuid.toString() + extension;
}

juce::Uuid getUUIDFromFileName (const juce::String& fileName)
{
    int dot = fileName.lastIndexOfChar ('.');
    // Without a dot, the UUID may run to the end of the name.
    if (dot < 0)
        dot = fileName.length();
    const int underscore = fileName.substring (0, dot).lastIndexOfChar ('_');
    if (underscore < 0 || dot - underscore - 1 != uuidTextLength)
        return juce::Uuid::null();

    return juce::Uuid (fileName.substring (underscore + 1, dot));
}

juce::String removeFileNameProhibitedCharacters (const juce::String& text, int)
{
    juce::String s;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (isKeptCharacter (*p))
            s += juce::String::charToString (*p);

    const int n = s.length();
    if (n <= cleanedMaximumLength)
        return s;

    int d = s.lastIndexOfChar ('.');
    if (d < 0)
        d = n;
    const int u = s.substring (0, d).lastIndexOfChar ('_');
    const int tailStart = u >= 0 ? u : d;
    // For 70 characters with a 37-character tail, the tail starts at 33 and 33 + 63 - 70 keeps 26,
    // so the result has 63.
    const int keep = tailStart + cleanedMaximumLength - n;
    return (keep > 0 ? s.substring (0, keep) : juce::String()) + s.substring (tailStart);
}

juce::String getNextAvailableName (const juce::String& base, int maximumLength,
                                   const std::function<bool (const juce::String&)>& taken)
{
    // The plain base is tried first and uncut, even when longer than maximumLength.
    auto candidate = base;
    for (int k = 1; k < 10000; ++k)
    {
        if (! taken (candidate))
            return candidate;
        const auto suffix = " (" + juce::String (k) + ")";
        // Each cut starts again from base, not from the last candidate, so numbers do not pile up.
        const int keep = juce::jmin (base.length(), maximumLength - suffix.length());
        candidate = (keep > 0 ? base.substring (0, keep) : juce::String()) + suffix;
    }
    return {};
}
