#pragma once

#include "foundation/RecursivePriorityMutex.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

/** Keeps a ValueTree and an XML file in step: loads the file into the tree
    once, then writes the whole tree back on its own thread after the tree has
    changed. A burst of changes gives one write, after a quiet second or at the
    latest five seconds after its first change.

    Writes go through a temporary file that replaces the old one, a change
    still waiting when the object is destroyed is written before it goes, and
    an unreadable file is copied aside (name + ".corrupt") before anything
    overwrites it, so settings are never silently lost. */
class ValueTreeFile : public juce::ValueTree::Listener, public juce::Timer, public juce::Thread
{
public:
    /** The millisecond counter used for the delays. */
    using Clock = std::function<juce::uint32()>;

    static constexpr int defaultQuietDelayMs = 1000;
    static constexpr int defaultMaximumDelayMs = 5000;

    ValueTreeFile();
    ~ValueTreeFile() override;

    /** Starts the writer, watches tree and fills it from file when the file
        exists and parses. Reading never causes a write. Call once. */
    void attach (juce::ValueTree tree, const juce::File& file);

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override;

    void run() override;
    void timerCallback() override;

    /** Replaces juce::Time::getMillisecondCounter (tests drive the delays). */
    void setClock (Clock newClock) { clock = std::move (newClock); }

    /** Puts xml, in the framework's default format, in file's place in one
        step (FileReplacement): what a crash leaves beside it goes at the
        next start. False when it could not; the file is then as it was. */
    static bool writeXml (const juce::XmlElement& xml, const juce::File& file);

    /** The largest file read. The settings hold the app's choices and the
        index of the library's files, a few hundred bytes per file with its
        copy on the instrument: room for a hundred thousand files and more,
        many times any library. A larger file is read as one that does not
        parse, and no copy of it is kept. */
    static constexpr juce::int64 maximumFileBytes = 64 << 20;

    /** The file a corrupted file is copied to before it is overwritten. */
    static juce::File getCorruptCopyFile (const juce::File& file);

private:
    void recordChange();
    void writeToFile (const juce::XmlElement& xml) const;

    juce::ValueTree tree;
    juce::File file;
    const int quietDelay = defaultQuietDelayMs;
    const int maximumDelay = defaultMaximumDelayMs;
    std::atomic<juce::uint32> lastChange { 0 }, firstChange { 0 };
    std::atomic<bool> changesWaiting { false };
    std::atomic<bool> enabled { false };
    std::atomic<bool> loading { false };

    RecursivePriorityMutex snapshotLock;
    std::unique_ptr<juce::XmlElement> pendingSnapshot;
    juce::WaitableEvent wakeUp;

    Clock clock = [] { return juce::Time::getMillisecondCounter(); };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeFile)
};
