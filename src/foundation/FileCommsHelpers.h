#pragma once

#include <juce_core/juce_core.h>

/** The check of names and folder paths before they are sent to the
    instrument's file system. */
namespace FileCommsHelpers
{
extern const char* const ValidFileNameCharacters;
extern const char* const PathSeparatorString;

/** True when every character is in ValidFileNameCharacters or is "/" and no
    "/"-separated segment is "..": a path may not climb out of its folder.
    The empty text is valid. */
bool isValidName (const juce::String& name);
} // namespace FileCommsHelpers
