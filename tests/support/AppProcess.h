#pragma once

#include "support/MessageLoopWait.h"

#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

/** The built application (or another build of it), started in a temporary
    HOME with its output in a file there and, optionally, extra environment
    variables ("NAME=value"); killed if it is left running. */
class AppProcess
{
public:
    AppProcess (const juce::File& home, const juce::StringArray& arguments,
                const juce::StringArray& extraEnvironment = {}, const juce::String& executable = LUMO2_APP_PATH)
    {
        const auto output = outputFile (home).getFullPathName();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, output.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);

        std::vector<std::string> args { executable.toStdString() };
        for (auto& a : arguments)
            args.push_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        std::vector<std::string> extra;
        for (auto& e : extraEnvironment)
            extra.push_back (e.toStdString());
        std::vector<char*> envp;
        for (char** e = environ; *e != nullptr; ++e)
            envp.push_back (*e);
        for (auto& e : extra)
            envp.push_back (e.data());
        envp.push_back (nullptr);

        started = posix_spawn (&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~AppProcess()
    {
        if (started && ! exited)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
        }
    }

    /** True when the process ended within the time. */
    bool waitForExit (int timeoutMs)
    {
        exited = MessageLoopWait::until ([this] { return ::waitpid (pid, &status, WNOHANG) == pid; }, timeoutMs);
        return exited;
    }

    /** Where the output of an application started in home goes. */
    static juce::File outputFile (const juce::File& home) { return home.getChildFile ("app-output.txt"); }

    /** A file's text, or empty text when it does not exist (yet). */
    static juce::String readText (const juce::File& file)
    {
        return file.existsAsFile() ? file.loadFileAsString() : juce::String();
    }

    bool started = false, exited = false;
    pid_t pid = 0;
    int status = 0;

    AppProcess (const AppProcess&) = delete;
    AppProcess& operator= (const AppProcess&) = delete;
};
