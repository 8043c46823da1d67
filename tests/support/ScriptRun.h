#pragma once

#include <juce_core/juce_core.h>

/** One run of a project script (scripts/<name>) on a folder, as the tests of
    the checks make it: the exit code and everything the script printed. */
struct ScriptRun
{
    int exitCode = -1;
    juce::String output;

    /** Runs "bash <scripts folder>/<script> <root>" and waits for it. */
    static ScriptRun of (const juce::String& scriptsFolder, const juce::String& script, const juce::File& root)
    {
        juce::ChildProcess process;
        ScriptRun run;
        if (! process.start (juce::StringArray { "bash", scriptsFolder + "/" + script, root.getFullPathName() }))
            return run;
        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        run.exitCode = (int) process.getExitCode();
        return run;
    }
};
