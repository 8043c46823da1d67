#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** A stand-in for a firmware tool: an executable shell script that records
    each run's arguments (one a line, runs separated) and then runs the body
    it was given. */
class StandInTool
{
public:
    /** Writes the script at file; body is shell text run after the record. */
    StandInTool (const juce::File& file, const juce::String& body);

    const juce::File& getFile() const { return file; }

    /** The arguments of every run so far, in order. */
    std::vector<juce::StringArray> runs() const;

private:
    juce::File file;
    juce::File record;
};
