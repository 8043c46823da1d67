#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Library file names carry the item's UUID ("Kick_<32 hex digits>.wav"), so
    a file can be matched to its record without opening it. */

/** name part + "_" + UUID text + extension, the name part cut so the result
    stays within maximumLength (unless the extension alone is too long). The
    name is not cleaned here. */
juce::String makeFileNameWithUUID (const juce::String& name, const juce::String& extension, int maximumLength,
                                   const juce::Uuid& uuid);

/** The UUID between the last "_" and the last "." of a file name; the null
    UUID when there is none of exactly 32 characters. */
juce::Uuid getUUIDFromFileName (const juce::String& fileName);

/** Keeps ASCII letters, digits and "!@#$%^&()-_.", then shortens to 63
    characters keeping the "_"+UUID+extension tail whole. The integer is unused. */
juce::String removeFileNameProhibitedCharacters (const juce::String& text, int unused = 0);

/** base, or base + " (k)" for the first k in 1..9998 that is not taken, the
    base cut so the numbered candidate fits maximumLength; empty when every
    candidate is taken. */
juce::String getNextAvailableName (const juce::String& base, int maximumLength,
                                   const std::function<bool (const juce::String&)>& taken);
