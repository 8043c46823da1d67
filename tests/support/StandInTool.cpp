/*
 * Writes a shell script that logs its arguments to a sibling file ending in .runs, and reads that
 * log back as one array per run.
 */
#include "support/StandInTool.h"

StandInTool::StandInTool (const juce::File& f, const juce::String& body)
    : file (f), record (f.getSiblingFile (f.getFileName() + ".runs"))
{
    file.getParentDirectory().createDirectory();
    record.deleteFile();
    // A single quote in the path is closed, escaped and reopened for the shell: a'b becomes
    // 'a'\''b'.
    const auto quoted = "'" + record.getFullPathName().replace ("'", "'\\''") + "'";
    file.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> " + quoted +
                              "; done\nprintf '%s\\n' '--end--' >> " + quoted + "\n" + body + "\n",
                          false, false, "\n");
    file.setExecutePermission (true);
}

std::vector<juce::StringArray> StandInTool::runs() const
{
    std::vector<juce::StringArray> result;
    juce::StringArray current;
    for (const auto& line : juce::StringArray::fromLines (record.loadFileAsString()))
    {
        if (line == "--end--")
        {
            // A run without arguments gives an empty array.
            result.push_back (current);
            current.clear();
        }
        else
            current.add (line);
    }
    return result;
}
