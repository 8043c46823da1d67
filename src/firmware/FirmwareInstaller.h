#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>

class FirmwareUpdaterUtility;

/** The install stage of a firmware run, on the update thread: runs every
    updater tool over the update files (main images first), with the
    bootloader and reconnection steps around each and three attempts, and
    reports each step through the service that runs it. */
class FirmwareInstaller
{
public:
    /** What the stage needs of the service running it. */
    struct Context
    {
        std::function<void (const juce::String&)> log, error, status;
        /** A write of the firmware-update record, posted to the message thread. */
        std::function<void (const juce::Identifier&, bool value, bool announceUnchanged)> flag;
        /** Asks the instrument to restart into its bootloader. */
        std::function<void()> enterBootloader;
        /** The instrument's serial port, read when each tool starts. */
        std::function<juce::String()> port;
        const std::atomic<int>& connectionStatus;
        const std::atomic<bool>& shuttingDown;
        /** The update thread: its stop request ends the stage. */
        juce::Thread& thread;
        /** Held for reading while the tools run. */
        juce::ReadWriteLock& requestLock;
        juce::File utilitiesFolder;
    };

    explicit FirmwareInstaller (Context context);

    /** Installs the files. False when the stage ended early (asked to stop,
        or no instrument to install on); true when it ran through, whatever
        each file's result. */
    bool install (juce::Array<juce::File> files, bool deleteFilesAfterUse);

private:
    /** Runs one updater on one file; true when installed or not the updater's file. */
    bool installWith (FirmwareUpdaterUtility& updater, const juce::File& file);

    /** Sleeps 1 s at a time, at most tries times, until the status reads status. */
    void waitForStatus (int status, int tries);

    Context context;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareInstaller)
};
