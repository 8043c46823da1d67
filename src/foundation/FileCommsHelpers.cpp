#include "foundation/FileCommsHelpers.h"

namespace FileCommsHelpers
{
const char* const ValidFileNameCharacters =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!@#$%^&()-_.";
const char* const PathSeparatorString = "/";

bool isValidName (const juce::String& name)
{
    if (! name.containsOnly (juce::String (ValidFileNameCharacters) + PathSeparatorString))
        return false;

    for (const auto& segment : juce::StringArray::fromTokens (name, PathSeparatorString, ""))
        if (segment == "..")
            return false;
    return true;
}
} // namespace FileCommsHelpers
