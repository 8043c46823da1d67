// The synchronisation of the location indexes and libraries with the
// instrument's file system: counters, listings and their results.

#include "device/instances/PavonaDeviceInstance.h"

#include "content/library/PresetList.h"
#include "foundation/DebugLog.h"
#include "foundation/FileNames.h"
#include "foundation/URLHelpers.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstring>
#include <utility>

struct PavonaDeviceInstance::Kind
{
    /** Songs 0, presets 1, sample pools 2: the order of every per-kind member. */
    int index;
    const char* name;
    const juce::Identifier& counterId;
    const juce::Identifier& skipId;
    const char* firstFolder;
};

const PavonaDeviceInstance::Kind PavonaDeviceInstance::songKind { 0, "song", DirectoryCounters::songDirId,
                                                                  DirectoryCounters::skipSongDirScanId, "/Songs" };
const PavonaDeviceInstance::Kind PavonaDeviceInstance::presetKind { 1, "preset", DirectoryCounters::presetDirId,
                                                                    DirectoryCounters::skipPresetDirScanId,
                                                                    "/Presets/Drum" };
const PavonaDeviceInstance::Kind PavonaDeviceInstance::samplePoolKind {
    2, "sample pool", DirectoryCounters::samplePoolDirId, DirectoryCounters::skipSamplePoolDirScanId, "/SamplePools"
};

namespace
{
const juce::String logTag ("PavonaDeviceInstance");
const juce::String samplePoolsFolder ("/SamplePools");
const juce::String userPoolName ("User");
const juce::String defaultSavedSongName ("DefaultSavedSong.nuvrasong");

const struct
{
    const char* folder;
    LumoMode::ModeId part;
} presetFolders[] = {
    { "/Presets/Drum", LumoMode::Drums },
    { "/Presets/Bass", LumoMode::Bass },
    { "/Presets/Chord", LumoMode::Chords },
    { "/Presets/Lead", LumoMode::Lead },
};

LumoMode::ModeId partOfFolder (const juce::String& folder)
{
    for (const auto& row : presetFolders)
        if (folder == row.folder)
            return row.part;
    return LumoMode::Invalid;
}

/** The part of the preset folder that holds the file of an instrument
    URL's path (the text after its "lumo://<serial number>" start, leading
    "/"s and all): the folder is the path up to its last "/". */
LumoMode::ModeId partOfDevicePath (const char* path)
{
    // Bytes of UTF-8: a "/" is never part of another character.
    while (*path == '/')
        ++path;
    for (const auto& row : presetFolders)
    {
        // The row's folder without its leading "/", then "/" and a name
        // without one.
        const auto* folder = row.folder + 1;
        const auto length = std::strlen (folder);
        if (std::strncmp (path, folder, length) == 0 && path[length] == '/' &&
            std::strchr (path + length + 1, '/') == nullptr)
            return row.part;
    }
    return LumoMode::Invalid;
}

/** The text before the last "/"; "/" when that is the first character, the
    whole path when it has none. */
juce::String parentOf (const juce::String& path)
{
    const auto slash = path.lastIndexOfChar ('/');
    if (slash < 0)
        return path;
    return slash == 0 ? juce::String ("/") : path.substring (0, slash);
}

/** Calls fn with the start and end of each line; a line ends at CR LF, LF or CR. */
template <typename Function>
void forEachLine (const juce::String& text, Function&& fn)
{
    auto p = text.getCharPointer();
    while (! p.isEmpty())
    {
        const auto start = p;
        while (! p.isEmpty() && *p != '\r' && *p != '\n')
            ++p;
        fn (start, p);
        if (p.isEmpty())
            break;
        if (*p == '\r')
        {
            ++p;
            if (! p.isEmpty() && *p == '\n')
                ++p;
        }
        else
        {
            ++p;
        }
    }
}

/** What the synchronisation reads of a listing line. Its fields are split
    at every single blank (consecutive blanks make empty fields): the name is
    the first field, "DIR" as the third marks a folder, and the last field
    starts with the file's CRC-16. */
struct ListingLine
{
    juce::String name;
    bool isFolder = false;
    juce::String::CharPointerType lastField;
};

ListingLine readLine (juce::String::CharPointerType start, juce::String::CharPointerType end)
{
    auto p = start;
    while (p != end && *p != ' ')
        ++p;
    ListingLine line { juce::String (start, p), false, start };

    int field = 0;
    auto fieldStart = start;
    for (;;)
    {
        if (p == end || *p == ' ')
        {
            if (field == 2)
            {
                auto q = fieldStart;
                line.isFolder =
                    p.getAddress() - fieldStart.getAddress() == 3 && *q++ == 'D' && *q++ == 'I' && *q == 'R';
            }
            line.lastField = fieldStart;
            if (p == end)
                break;
            ++field;
            ++p;
            fieldStart = p;
            continue;
        }
        ++p;
    }
    return line;
}

/** The leading decimal digits of the text, modulo 2^16 (0 when there are none). */
juce::uint16 leadingNumber (juce::String::CharPointerType p, juce::String::CharPointerType end)
{
    juce::uint32 value = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p)
        value = (value * 10 + (juce::uint32) (*p - '0')) & 0xFFFFu;
    return (juce::uint16) value;
}
} // namespace

//==============================================================================
namespace
{
bool isInstrumentUrl (const juce::var& url)
{
    static const auto start = URLHelpers::lumoScheme + "://";
    return url.toString().startsWith (start);
}

/** Whether the index node (an entry, a location, or anything holding them)
    holds an instrument location. */
bool holdsInstrumentLocation (const juce::ValueTree& node)
{
    if (isInstrumentUrl (node.getProperty (MediaLocations::urlId)))
        return true;
    for (const auto& child : node)
        if (holdsInstrumentLocation (child))
            return true;
    return false;
}
} // namespace

struct PavonaDeviceInstance::CompletenessWatch::IndexListener : juce::ValueTree::Listener
{
    IndexListener (const juce::ValueTree& t, juce::uint64& c) : tree (t), additions (c) { tree.addListener (this); }
    ~IndexListener() override { tree.removeListener (this); }

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override
    {
        if (holdsInstrumentLocation (child))
            ++additions;
    }
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& id) override
    {
        if ((id == MediaLocations::urlId && isInstrumentUrl (node.getProperty (id))) || id == MediaLocations::uuidId)
            ++additions;
    }
    void valueTreeRedirected (juce::ValueTree&) override { ++additions; }

    juce::ValueTree tree;
    juce::uint64& additions;
};

struct PavonaDeviceInstance::CompletenessWatch::LibraryListener : juce::ValueTree::Listener
{
    LibraryListener (const juce::ValueTree& t, juce::uint64& c) : tree (t), losses (c) { tree.addListener (this); }
    ~LibraryListener() override { tree.removeListener (this); }

    /** An entry of the library (a song, or a preset of a part's list), or a
        whole part's list. */
    bool holdsEntries (const juce::ValueTree& node) const
    {
        return node == tree || node.hasType (PresetList::PresetListId);
    }
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override
    {
        if (holdsEntries (parent))
            ++losses;
    }
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& id) override
    {
        if (id == MediaEntry::uuidId && holdsEntries (node.getParent()))
            ++losses;
    }
    void valueTreeRedirected (juce::ValueTree&) override { ++losses; }

    juce::ValueTree tree;
    juce::uint64& losses;
};

PavonaDeviceInstance::CompletenessWatch::CompletenessWatch() = default;
PavonaDeviceInstance::CompletenessWatch::~CompletenessWatch() = default;

void PavonaDeviceInstance::CompletenessWatch::follow (const juce::ValueTree& index, const juce::ValueTree& library)
{
    if (indexListener != nullptr && indexListener->tree == index && libraryListener->tree == library)
        return;
    libraryListener.reset();
    indexListener.reset();
    completeFor = {};
    indexListener = std::make_unique<IndexListener> (index, additions);
    libraryListener = std::make_unique<LibraryListener> (library, losses);
}

void PavonaDeviceInstance::CompletenessWatch::markComplete (const juce::String& serialNumber)
{
    completeFor = serialNumber;
    additionsWhenComplete = additions;
    lossesWhenComplete = losses;
}

bool PavonaDeviceInstance::CompletenessWatch::isComplete (const juce::String& serialNumber) const
{
    return serialNumber.isNotEmpty() && serialNumber == completeFor && additions == additionsWhenComplete &&
           losses == lossesWhenComplete;
}

PavonaDeviceInstance::CompletenessWatch* PavonaDeviceInstance::getCompleteness (const Kind& kind)
{
    CompletenessWatch* const watches[] = { &songCompleteness, &presetCompleteness, nullptr };
    auto* watch = watches[kind.index];
    const auto* manager = getManager (kind);
    if (watch == nullptr || manager == nullptr)
        return nullptr;
    const auto& library = &kind == &songKind ? songManager->library.valueTree : presetManager->library.valueTree;
    watch->follow (getLocations (kind)->valueTree, library);
    return watch;
}

//==============================================================================
void PavonaDeviceInstance::postStep (Step step)
{
    ++stepsInTransit;
    poster.post (
        [this, s = std::move (step)]() mutable
        {
            --stepsInTransit;
            runInOrder (std::move (s));
        });
}

void PavonaDeviceInstance::stepInArrivalOrder (Step step)
{
    // A reply written on the message thread joins the steps at once, as a
    // listing's does: posted again, it would queue behind replies that came
    // after it, and a listing could be added (and the counters stored) before
    // the counter that comes first on the wire was handled.
    if (juce::MessageManager::existsAndIsCurrentThread())
        runInOrder (std::move (step));
    else
        postStep (std::move (step));
}

bool PavonaDeviceInstance::isSynchronising() const
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    if (stepsInTransit.load() > 0 || ! waitingSteps.empty() || listingsToAdd > 0)
        return true;
    const juce::ScopedLock queueGuard (fileListQueueLock);
    return ! fileListQueue.empty() || ! listingsAskedFor.empty();
}

void PavonaDeviceInstance::runInOrder (Step step)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    waitingSteps.push_back (std::move (step));
    if (! stepPosted)
        runWaitingStep();
}

void PavonaDeviceInstance::runNext (std::vector<Step> steps)
{
    for (auto s = steps.rbegin(); s != steps.rend(); ++s)
        waitingSteps.push_front (std::move (*s));
}

void PavonaDeviceInstance::runWaitingStep()
{
    stepPosted = false;
    if (waitingSteps.empty())
        return;
    auto step = std::move (waitingSteps.front());
    waitingSteps.pop_front();
    step();
    reportWhenFinished();
    // One step per message: what else is posted to the message thread (views,
    // timers) runs between two steps of a long synchronisation.
    if (! waitingSteps.empty())
        stepPosted = poster.post ([this] { runWaitingStep(); });
}

juce::String PavonaDeviceInstance::makeFinishedText (const juce::String& serialNumber)
{
    return "synchronisation with " + serialNumber + " finished";
}

juce::String PavonaDeviceInstance::makeUnfinishedText (const juce::String& serialNumber)
{
    return "synchronisation with " + serialNumber + " ended unfinished";
}

void PavonaDeviceInstance::reportWhenFinished()
{
    // Every step runs through here, the last of a synchronisation too
    // (listing results, counter replies and given-up counters and listings
    // join the steps).
    if (synchronisingSerialNumber.isEmpty() || isSynchronising())
        return;
    for (const auto awaited : counterAwaited)
        if (awaited)
            return;
    reportEnd ({});
}

void PavonaDeviceInstance::reportEnd (const juce::String& cutBy)
{
    if (missing.isEmpty() && cutBy.isEmpty())
        DebugLog (logTag, makeFinishedText (synchronisingSerialNumber));
    else
        DebugLog (logTag, makeUnfinishedText (synchronisingSerialNumber) + (cutBy.isEmpty() ? "" : " as " + cutBy) +
                              (missing.isEmpty() ? "" : "; missing: " + missing.joinIntoString (", ")));
    synchronisingSerialNumber = {};
    missing.clear();
}

juce::String PavonaDeviceInstance::counterName (const Kind& kind)
{
    return "the " + juce::String (kind.name) + " directory counter";
}

void PavonaDeviceInstance::cutSynchronisation (const juce::String& cutBy)
{
    // What it still waited for is named, in the order it was asked for:
    // the counters, then the listings asked for and those queued.
    for (const auto* kind : { &songKind, &presetKind, &samplePoolKind })
        if (std::exchange (counterAwaited[kind->index], false))
            missing.add (counterName (*kind));
    {
        const juce::ScopedLock queueGuard (fileListQueueLock);
        for (const auto* folders : { &listingsAskedFor, &fileListQueue })
            for (const auto& folder : *folders)
                missing.add ("the listing of " + folder);
    }
    dropListings();
    reportEnd (cutBy);
}

void PavonaDeviceInstance::dropListings()
{
    {
        const juce::ScopedLock queueGuard (fileListQueueLock);
        fileListQueue.clear();
        listingsAskedFor.clear();
    }
    // An interrupted synchronisation stores nothing: its listings are not
    // complete.
    for (const auto* kind : { &songKind, &presetKind, &samplePoolKind })
    {
        const juce::ScopedLock pendingGuard (getPendingLock (*kind));
        getPending (*kind) = {};
        listingStarted[kind->index] = false;
    }
}

PavonaDeviceInstance::Step PavonaDeviceInstance::makeSlicedStep (size_t count,
                                                                 std::function<void (size_t, size_t)> work,
                                                                 size_t block)
{
    struct Progress
    {
        size_t next = 0, count = 0, block = 1;
        std::function<void (size_t, size_t)> work;
    };
    auto progress = std::make_shared<Progress>();
    progress->count = count;
    progress->block = std::max<size_t> (1, block);
    progress->work = std::move (work);

    struct Slicer
    {
        static Step make (PavonaDeviceInstance& owner, std::shared_ptr<Progress> p)
        {
            return [&owner, p]
            {
                // A step ends before a block as long as the longest so far
                // would take it past the budget (it does one block at least).
                const auto start = juce::Time::getMillisecondCounterHiRes();
                double longestBlockMs = 0;
                while (p->next < p->count)
                {
                    const auto blockStart = juce::Time::getMillisecondCounterHiRes();
                    const auto end = std::min (p->count, p->next + p->block);
                    p->work (p->next, end);
                    p->next = end;
                    const auto now = juce::Time::getMillisecondCounterHiRes();
                    longestBlockMs = std::max (longestBlockMs, now - blockStart);
                    if (now - start + longestBlockMs >= stepBudgetMs)
                        break;
                }
                if (p->next < p->count)
                    owner.runNext ({ make (owner, p) });
            };
        }
    };
    return Slicer::make (*this, progress);
}

juce::String PavonaDeviceInstance::getConnectedSerialNumber() const
{
    return commProperties.getDeviceModel() == 2 ? commProperties.getHardwareSerialNumber() : juce::String();
}

MediaLocations* PavonaDeviceInstance::getLocations (const Kind& kind)
{
    MediaLocations* const indexes[] = { &songLocations, &presetLocations, &sampleLocations };
    return indexes[kind.index];
}

MediaManager* PavonaDeviceInstance::getManager (const Kind& kind) const
{
    MediaManager* const managers[] = { songManager.get(), presetManager.get(), sampleManager.get() };
    return managers[kind.index];
}

PavonaDeviceInstance::PendingDirCounter& PavonaDeviceInstance::getPending (const Kind& kind)
{
    PendingDirCounter* const pending[] = { &pendingSongDirCounter, &pendingPresetDirCounter,
                                           &pendingSamplePoolDirCounter };
    return *pending[kind.index];
}

juce::CriticalSection& PavonaDeviceInstance::getPendingLock (const Kind& kind)
{
    juce::CriticalSection* const locks[] = { &pendingSongDirCounterLock, &pendingPresetDirCounterLock,
                                             &pendingSamplePoolDirCounterLock };
    return *locks[kind.index];
}

//==============================================================================
void PavonaDeviceInstance::handleSerialNumberChange (const juce::String& serialNumber)
{
    postStep (
        [this, serialNumber]
        {
            // A synchronisation still running ends here, whatever comes
            // next: the answers it waits for belong to a connection that is
            // over.
            if (synchronisingSerialNumber.isNotEmpty())
                cutSynchronisation (commProperties.getConnectionStatus() == CommProperties::Connected
                                        ? "another connection began"
                                        : "the instrument went");

            // A change that a later one has overtaken leaves the start to the
            // step of the later one.
            if (commProperties.getDeviceModel() != 2 || serialNumber != commProperties.getHardwareSerialNumber())
                return;

            dropListings();

            // The counters of the previous instrument are forgotten unheard,
            // so that every reply of this one is heard, even one that equals
            // the value the state tree holds.
            for (const auto* id : { &LumoDeviceProperties::SongDirWriteCounterPropertyId,
                                    &LumoDeviceProperties::PresetDirWriteCounterPropertyId,
                                    &LumoDeviceProperties::SamplePoolDirWriteCounterPropertyId })
                deviceProperties.setValue (juce::String(), *id, false);

            for (auto& awaited : counterAwaited)
                awaited = true;
            synchronisingSerialNumber = getConnectedSerialNumber();
            deviceProperties.requestSongDirWriteCounter();
            deviceProperties.requestPresetDirWriteCounter();
            deviceProperties.requestSamplePoolDirWriteCounter();
        });
}

void PavonaDeviceInstance::handleDirCounter (const Kind& kind, int counter)
{
    DebugLog (logTag, "got " + juce::String (kind.name) + " dir write counter: " + juce::String (counter));
    const bool awaited = std::exchange (counterAwaited[kind.index], false);

    const auto serialNumber = getConnectedSerialNumber();
    if (serialNumber.isEmpty())
    {
        // The instrument went before the reply's turn came: the counter was
        // not judged, so the synchronisation went without it.
        DebugLog (logTag, "no instrument serial number: the " + juce::String (kind.name) + " counter is ignored");
        if (awaited && synchronisingSerialNumber.isNotEmpty())
            missing.add (counterName (kind));
        return;
    }

    // Whether a counter was stored is told by its presence: an instrument
    // seen for the first time is listed whatever counter it reports.
    if (directoryCounters.isDirCounterUnchanged (serialNumber, kind.counterId, counter))
    {
        restoreDeviceEntries (kind, serialNumber);
        return;
    }

    if (directoryCounters.getDeviceChild (serialNumber).isValid() &&
        directoryCounters.getSkipDirScan (serialNumber, kind.skipId))
    {
        DebugLog (logTag, "skipping " + juce::String (kind.name) + " scan");
        if (&kind == &songKind)
            directoryCounters.setSkipSongDirScan (serialNumber, false);
        else if (&kind == &presetKind)
            directoryCounters.setSkipPresetDirScan (serialNumber, false);
        else
            directoryCounters.setSkipSamplePoolDirScan (serialNumber, false);
        directoryCounters.addOrSetDeviceDirCounter (serialNumber, kind.counterId, counter);
        return;
    }

    {
        const juce::ScopedLock pendingGuard (getPendingLock (kind));
        getPending (kind) = { serialNumber, counter };
    }
    if (auto* completeness = getCompleteness (kind))
    {
        lossesAtListingStart[kind.index] = completeness->getLosses();
        listingStarted[kind.index] = true;
    }
    getLocations (kind)->removeAllDeviceLocations (serialNumber);
    requestListing (kind.firstFolder);
    if (&kind == &presetKind)
        for (int i = 1; i < (int) std::size (presetFolders); ++i)
            scheduleFileListing (presetFolders[i].folder);
    requestQueuedListings();
}

void PavonaDeviceInstance::handleUnansweredDirCounter (const Kind& kind)
{
    DebugLog (logTag, "no " + juce::String (kind.name) + " dir write counter came");
    if (std::exchange (counterAwaited[kind.index], false) && synchronisingSerialNumber.isNotEmpty())
        missing.add (counterName (kind));
}

void PavonaDeviceInstance::restoreDeviceEntries (const Kind& kind, const juce::String& serialNumber)
{
    // Sample locations need no library entries: they simply stay.
    if (&kind == &samplePoolKind)
        return;

    auto* completeness = getCompleteness (kind);
    if (completeness != nullptr && completeness->isComplete (serialNumber))
        return;
    const auto additionsBefore = completeness != nullptr ? completeness->getAdditions() : 0;
    const auto lossesBefore = completeness != nullptr ? completeness->getLosses() : 0;

    // The locations are the index's own: only the library entries the
    // libraries lack are made, read from the index's texts (no URL parsed).
    const auto afterSerial = MediaLocations::getDevicePrefix (serialNumber).getNumBytesAsUTF8() - 1;
    auto locations = getLocations (kind)->getDeviceLocations (serialNumber);
    std::vector<MediaManager::DeviceItem> items;
    items.reserve (locations.size());
    for (auto& location : locations)
    {
        const auto part =
            &kind == &presetKind ? partOfDevicePath (location.urlText.toRawUTF8() + afterSerial) : LumoMode::Invalid;
        items.push_back ({ std::move (location.uuidText), std::move (location.urlText), part });
    }

    struct Restore
    {
        std::vector<MediaManager::DeviceItem> items;
        size_t added = 0;
    };
    auto shared = std::make_shared<Restore>();
    shared->items = std::move (items);
    std::vector<Step> steps;
    steps.push_back (makeSlicedStep (
        shared->items.size(),
        [this, &kind, shared] (size_t begin, size_t end)
        {
            auto* manager = getManager (kind);
            if (manager == nullptr)
                return;
            const auto first = shared->items.begin();
            shared->added +=
                manager->addDevicePlaceholders ({ first + (std::ptrdiff_t) begin, first + (std::ptrdiff_t) end });
        },
        restoreBlock));
    // The libraries stay in order as they change: only placeholders added
    // here need the sort.
    steps.push_back (
        [this, &kind, shared, serialNumber, additionsBefore, lossesBefore]
        {
            if (auto* manager = getManager (kind); manager != nullptr && shared->added > 0)
                manager->sortLibrary();
            // Complete unless the trees changed meanwhile in a way that the
            // items collected before could not show.
            if (auto* watch = getCompleteness (kind);
                watch != nullptr && watch->getAdditions() == additionsBefore && watch->getLosses() == lossesBefore)
                watch->markComplete (serialNumber);
        });
    runNext (std::move (steps));
}

void PavonaDeviceInstance::forceRescan (const juce::String& serialNumber)
{
    {
        const juce::ScopedLock queueGuard (fileListQueueLock);
        if (! fileListQueue.empty())
            return;
    }

    // The listings name the connected instrument: another one's locations
    // would be dropped and never listed again.
    if (serialNumber.isEmpty() || serialNumber != getConnectedSerialNumber())
    {
        DebugLog (logTag, "forced rescan of " + serialNumber + " ignored: that instrument is not connected");
        return;
    }

    songLocations.removeAllDeviceLocations (serialNumber);
    presetLocations.removeAllDeviceLocations (serialNumber);
    sampleLocations.removeAllDeviceLocations (serialNumber);

    requestListing ("/Songs");
    for (const auto& row : presetFolders)
        scheduleFileListing (row.folder);
    scheduleFileListing (samplePoolsFolder);
    requestQueuedListings();
}

//==============================================================================
void PavonaDeviceInstance::scheduleFileListing (const juce::String& path)
{
    const juce::ScopedLock queueGuard (fileListQueueLock);
    fileListQueue.push_back (path);
}

void PavonaDeviceInstance::requestListing (const juce::String& path)
{
    {
        const juce::ScopedLock queueGuard (fileListQueueLock);
        listingsAskedFor.push_back (path);
    }
    deviceProperties.doFileListDirectory (path);
}

void PavonaDeviceInstance::requestQueuedListings()
{
    for (;;)
    {
        juce::String next;
        {
            const juce::ScopedLock queueGuard (fileListQueueLock);
            if (fileListQueue.empty() || listingsAskedFor.size() >= listingsAhead)
                return;
            next = fileListQueue.front();
            fileListQueue.pop_front();
            listingsAskedFor.push_back (next);
        }
        deviceProperties.doFileListDirectory (next);
    }
}

void PavonaDeviceInstance::handleFileListData (const juce::String& listing)
{
    const auto path =
        deviceProperties.valueTree.getProperty (LumoDeviceProperties::FileListDirectoryPathPropertyId).toString();
    // The link writes listings on the message thread: read at once, the next
    // folder is asked for without waiting for the message loop's next turn.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        handleFileListResult (path, listing);
        return;
    }
    ++stepsInTransit;
    poster.post (
        [this, path, listing]
        {
            --stepsInTransit;
            handleFileListResult (path, listing);
        });
}

void PavonaDeviceInstance::handleFileListUnanswered (const juce::String& path)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    {
        const juce::ScopedLock queueGuard (fileListQueueLock);
        const auto asked = std::find (listingsAskedFor.begin(), listingsAskedFor.end(), path);
        // Not asked for by this connection: nothing waits for it.
        if (asked == listingsAskedFor.end())
            return;
        listingsAskedFor.erase (asked);
    }
    // As for a listing that a later one overtook: not waited for, and the
    // counters are not stored, so the next connection lists again.
    DebugLog (logTag, "no listing came for " + path + "; the directory counters are not stored");
    if (synchronisingSerialNumber.isNotEmpty())
        missing.add ("the listing of " + path);
    for (const auto* kind : { &songKind, &presetKind, &samplePoolKind })
    {
        const juce::ScopedLock pendingGuard (getPendingLock (*kind));
        getPending (*kind) = {};
    }
    requestQueuedListings();
    // It may have been the last thing outstanding.
    reportWhenFinished();
}

struct PavonaDeviceInstance::Additions
{
    enum class Target
    {
        preset,
        song,
        sample
    };
    struct Entry
    {
        Target target;
        juce::URL url;
        juce::Uuid uuid;
        juce::uint16 crc;
        LumoMode::ModeId part;
    };

    juce::String path, listing;
    bool poolsListed = false, userPoolListed = false, presets = false, songs = false;
    std::vector<Entry> entries;
};

void PavonaDeviceInstance::handleFileListResult (const juce::String& path, const juce::String& listing)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    // The link answers in the order asked: a folder asked for before this
    // one and not answered got no listing (a failed transfer). It is not
    // waited for, and the counters are not stored: the libraries lack its
    // entries, so the next connection lists again.
    {
        const juce::ScopedLock queueGuard (fileListQueueLock);
        const auto asked = std::find (listingsAskedFor.begin(), listingsAskedFor.end(), path);
        if (asked != listingsAskedFor.end())
        {
            if (asked != listingsAskedFor.begin())
            {
                DebugLog (logTag, "no listing came for " + listingsAskedFor.front() +
                                      "; the directory counters are not stored");
                if (synchronisingSerialNumber.isNotEmpty())
                    for (auto skipped = listingsAskedFor.begin(); skipped != asked; ++skipped)
                        missing.add ("the listing of " + *skipped);
                for (const auto* kind : { &songKind, &presetKind, &samplePoolKind })
                {
                    const juce::ScopedLock pendingGuard (getPendingLock (*kind));
                    getPending (*kind) = {};
                }
            }
            listingsAskedFor.erase (listingsAskedFor.begin(), asked + 1);
        }
    }

    const auto serialNumber = getConnectedSerialNumber();
    if (serialNumber.isEmpty())
    {
        // Without a serial number there is no instrument URL to record, and
        // the next serial number starts over.
        DebugLog (logTag, "no instrument serial number: the listing of " + path + " is ignored");
        return;
    }

    using Target = Additions::Target;
    auto additions = std::make_shared<Additions>();
    additions->path = path;
    additions->poolsListed = path == samplePoolsFolder;
    const bool onePool = ! additions->poolsListed && parentOf (path) == samplePoolsFolder;
    const auto folderPart = partOfFolder (path);
    const auto presetPart = folderPart == LumoMode::Invalid ? LumoMode::Drums : folderPart;
    const auto urlStart = URLHelpers::makeDeviceUrl (serialNumber, path) + "/";
    juce::StringArray subFolders;

    forEachLine (listing,
                 [&] (juce::String::CharPointerType start, juce::String::CharPointerType end)
                 {
                     const auto line = readLine (start, end);
                     const auto& name = line.name;

                     if (additions->poolsListed || onePool)
                     {
                         // The pools, and one pool's sample sets: only folders count.
                         if (line.isFolder)
                         {
                             subFolders.add (path + "/" + name);
                             additions->userPoolListed =
                                 additions->userPoolListed || (additions->poolsListed && name == userPoolName);
                         }
                         return;
                     }

                     if (line.isFolder || name.startsWith ("._"))
                         return;

                     Target target;
                     if (name.endsWith (".nuvrapreset"))
                         target = Target::preset;
                     else if (name.endsWith (".nuvrasong"))
                         target = Target::song;
                     else if (name.endsWith (".wav"))
                         target = Target::sample;
                     else
                         return;
                     if (target == Target::song && name == defaultSavedSongName)
                         return;

                     const auto uuid = getUUIDFromFileName (name);
                     if (uuid.isNull())
                     {
                         DebugLog (logTag, "no UUID in the name of " + path + "/" + name + "; left out");
                         return;
                     }
                     additions->presets = additions->presets || target == Target::preset;
                     additions->songs = additions->songs || target == Target::song;
                     additions->entries.push_back ({ target, juce::URL (urlStart + name), uuid,
                                                     leadingNumber (line.lastField, end),
                                                     target == Target::preset ? presetPart : LumoMode::Invalid });
                 });
    if (additions->poolsListed && ! additions->userPoolListed)
        additions->listing = listing;

    // The next folders are asked for before this one's entries are added, so
    // that the link works while the message thread adds them.
    for (const auto& folder : subFolders)
        scheduleFileListing (folder);
    requestQueuedListings();

    ++listingsToAdd;
    runInOrder (
        [this, additions]
        {
            DebugLog (logTag, "file listing for " + additions->path);
            std::vector<Step> steps;
            steps.push_back (makeSlicedStep (additions->entries.size(), [this, additions] (size_t begin, size_t end)
                                             { addEntries (*additions, begin, end); }));
            steps.push_back ([this, additions] { finishListing (*additions); });
            runNext (std::move (steps));
        });
}

void PavonaDeviceInstance::addEntries (const Additions& additions, size_t begin, size_t end)
{
    using Target = Additions::Target;
    std::vector<MediaLocations::Record> samples;
    for (auto i = begin; i < end; ++i)
    {
        const auto& a = additions.entries[i];
        if (a.target == Target::preset && presetManager != nullptr)
            presetManager->addUrl (a.url, a.uuid, a.crc, a.part);
        else if (a.target == Target::song && songManager != nullptr)
            songManager->addUrl (a.url, a.uuid, a.crc, LumoMode::Invalid);
        else if (a.target == Target::sample)
            samples.push_back ({ a.uuid, a.url, a.crc });
    }
    if (! samples.empty() && sampleManager != nullptr)
        sampleManager->locations->addOrUpdateEntries (samples);
}

void PavonaDeviceInstance::finishListing (const Additions& additions)
{
    if (additions.presets && presetManager != nullptr)
        presetManager->sortLibrary();
    if (additions.songs && songManager != nullptr)
        songManager->sortLibrary();

    if (additions.poolsListed && ! additions.userPoolListed)
    {
        DebugLog (logTag,
                  "Firware didn't list the User sample pool as existing. Here's the listing:\n" + additions.listing);
        deviceProperties.doFileCreateDirectory (samplePoolsFolder + "/" + userPoolName);
    }

    --listingsToAdd;

    // The counters are stored when every listing they were started for is
    // in: nothing queued or asked for, and no read listing left to add.
    const juce::ScopedLock queueGuard (fileListQueueLock);
    if (! fileListQueue.empty() || ! listingsAskedFor.empty() || listingsToAdd > 0)
        return;
    for (const auto* kind : { &songKind, &presetKind, &samplePoolKind })
    {
        const juce::ScopedLock pendingGuard (getPendingLock (*kind));
        auto& pending = getPending (*kind);
        if (pending.serialNumber.isEmpty())
            continue;
        DebugLog (logTag, "Storing " + juce::String (kind->name) + " directory counter: " +
                              juce::String (pending.counter) + " for device " + pending.serialNumber);
        directoryCounters.addOrSetDeviceDirCounter (pending.serialNumber, kind->counterId, pending.counter);
        // Every instrument location the listings recorded came with its
        // library entry (or found one): complete, unless an entry left the
        // library meanwhile.
        if (auto* completeness = getCompleteness (*kind);
            completeness != nullptr && listingStarted[kind->index] &&
            completeness->getLosses() == lossesAtListingStart[kind->index])
            completeness->markComplete (pending.serialNumber);
        listingStarted[kind->index] = false;
        pending = {};
    }
}
