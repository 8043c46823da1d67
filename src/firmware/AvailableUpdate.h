#pragma once

#include <juce_core/juce_core.h>

/** One entry of the firmware update feed: a version and where its package
    lies, with the package's size and SHA-256 digest as the feed gives them. */
struct AvailableUpdate
{
    juce::String version;
    juce::Time pubDate;
    juce::URL url;
    juce::int64 length = 0;
    juce::URL releaseNotesLink;
    juce::String sha256;

    JUCE_LEAK_DETECTOR (AvailableUpdate)
};
