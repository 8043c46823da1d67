#include "foundation/ValueTreeFile.h"
#include "foundation/SafeXmlReader.h"

#include "foundation/DebugLog.h"
#include "foundation/FileReplacement.h"
#include "platform/RegularFileInputStream.h"

#include <mutex>

ValueTreeFile::ValueTreeFile() : juce::Thread ("ValueTreeFile") {}

ValueTreeFile::~ValueTreeFile()
{
    stopTimer();
    signalThreadShouldExit();
    wakeUp.signal();
    stopThread (5000);

    if (tree.isValid())
        tree.removeListener (this);

    bool unsaved = changesWaiting.exchange (false);
    {
        std::lock_guard<RecursivePriorityMutex> guard (snapshotLock);
        unsaved = unsaved || pendingSnapshot != nullptr;
        pendingSnapshot.reset();
    }

    // The last changes would otherwise be lost: the current tree holds them
    // and whatever a pending snapshot had.
    if (unsaved && enabled && file != juce::File())
        if (auto xml = tree.createXml())
            writeToFile (*xml);
}

juce::File ValueTreeFile::getCorruptCopyFile (const juce::File& f)
{
    return f.getSiblingFile (f.getFileName() + ".corrupt");
}

void ValueTreeFile::attach (juce::ValueTree newTree, const juce::File& newFile)
{
    startThread();

    tree = newTree;
    file = newFile;
    enabled = true;
    tree.addListener (this);

    // Whatever is there is looked at: the framework takes a socket for a
    // folder, and a folder is no settings file either.
    if (file == juce::File() || ! file.exists())
        return;

    // Read once, and only as a regular file of a settings file's size: the
    // copy kept aside is of these very bytes. Anything else (a pipe, a link
    // to a device, a file larger than any settings) has nothing to keep.
    juce::MemoryBlock bytes;
    const bool read = RegularFileInputStream::readWhole (file, bytes, maximumFileBytes);
    auto xml = read ? SafeXmlReader::parse (bytes, file) : nullptr;
    if (xml == nullptr)
    {
        juce::Logger::writeToLog ("File \"" + file.getFullPathName() + "\" is corrupted and cannot be read!");
        const auto copy = getCorruptCopyFile (file);
        if (! read)
            juce::Logger::writeToLog ("Kept no copy of it: it is not a regular file of at most " +
                                      juce::String (maximumFileBytes) + " bytes");
        else if (! bytes.isEmpty() && copy.replaceWithData (bytes.getData(), bytes.getSize()))
            juce::Logger::writeToLog ("Kept a copy of the unreadable file as \"" + copy.getFullPathName() + "\"");
        return;
    }

    loading = true;
    tree.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);
    loading = false;
}

void ValueTreeFile::recordChange()
{
    if (! enabled || loading)
        return;

    const auto now = clock();
    if (! changesWaiting.load())
    {
        firstChange = now;
        lastChange = now;
        changesWaiting = true;
        startTimer (quietDelay / 2);
        return;
    }
    lastChange = now;
}

void ValueTreeFile::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    recordChange();
}

void ValueTreeFile::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    recordChange();
}

void ValueTreeFile::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    recordChange();
}

void ValueTreeFile::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    recordChange();
}

void ValueTreeFile::valueTreeRedirected (juce::ValueTree&)
{
    recordChange();
}

void ValueTreeFile::timerCallback()
{
    if (! changesWaiting)
    {
        stopTimer();
        return;
    }

    const auto now = clock();
    if ((int) (now - lastChange.load()) < quietDelay && (int) (now - firstChange.load()) < maximumDelay)
        return;

    std::lock_guard<RecursivePriorityMutex> guard (snapshotLock);
    if (pendingSnapshot != nullptr)
        return; // the writer has not taken the previous one yet: try at the next tick

    stopTimer();
    // Cleared before the snapshot is made, so a change made meanwhile on
    // another thread starts a new cycle instead of being dropped.
    changesWaiting = false;
    pendingSnapshot = tree.createXml();
    wakeUp.signal();
}

void ValueTreeFile::run()
{
    while (! threadShouldExit())
    {
        wakeUp.wait (-1);
        if (threadShouldExit())
            return;

        std::unique_ptr<juce::XmlElement> snapshot;
        {
            std::lock_guard<RecursivePriorityMutex> guard (snapshotLock);
            snapshot = std::move (pendingSnapshot);
        }
        if (snapshot != nullptr)
            writeToFile (*snapshot);
    }
}

bool ValueTreeFile::writeXml (const juce::XmlElement& xml, const juce::File& file)
{
    // Written beside the file under a record and renamed over it, so a crash
    // or a full disk never leaves a half-written file, and the copy a crash
    // leaves beside it goes at the next start.
    // The default format: XML header, lines wrapped at 60, "\r\n" line ends.
    return FileReplacement::replaceWith (file,
                                         [&xml] (const juce::File& beside)
                                         {
                                             juce::FileOutputStream out (beside);
                                             if (! out.openedOk())
                                                 return false;
                                             xml.writeTo (out, juce::XmlElement::TextFormat());
                                             out.flush();
                                             return out.getStatus().wasOk();
                                         });
}

void ValueTreeFile::writeToFile (const juce::XmlElement& xml) const
{
    // A failed write is retried by the next change.
    if (! writeXml (xml, file))
        DebugLog ("ValueTreeFile", "ERROR --- Could not write \"" + file.getFullPathName() + "\"");
}
