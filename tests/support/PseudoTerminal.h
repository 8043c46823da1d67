#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/** A pseudo-terminal pair for tests: the test holds the master side and the
    code under test opens the slave path (or a link to it) as its serial
    port. A reader thread hands every byte written on the slave side to a
    callback; closing the master hangs the slave side up. */
class PseudoTerminal : private juce::Thread
{
public:
    PseudoTerminal();
    ~PseudoTerminal() override;

    /** Makes the pair; the slave is left closed, in raw mode, for the code
        under test to open. */
    bool open();

    /** Starts handing bytes from the slave side to onBytes (on this object's thread). */
    void start (std::function<void (const uint8_t*, size_t)> onBytes);

    /** Writes to the slave side's input; false once the master is closed. */
    bool write (const uint8_t* bytes, size_t count);

    /** Hangs up: removes the links made to the slave, stops the reader and
        closes the master. */
    void closeMaster();

    bool isOpen() const { return masterFd.load() >= 0; }
    juce::String getSlavePath() const { return slavePath; }

    /** True while the slave side is held open by someone. */
    bool isSlaveOpen() const { return slaveOpen.load(); }

    /** Makes a symbolic link named name in folder that points to the slave.
        It goes with the hang-up, as a device node goes with its device: the
        slave's name is free then, and another process's pseudo-terminal may
        take it. */
    juce::File createLink (const juce::File& folder, const juce::String& name) const;

private:
    void run() override;

    std::atomic<int> masterFd { -1 };
    std::atomic<bool> slaveOpen { false };
    juce::String slavePath;
    juce::CriticalSection writeLock;
    juce::CriticalSection linksLock;
    mutable juce::Array<juce::File> links;
    std::function<void (const uint8_t*, size_t)> callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PseudoTerminal)
};
