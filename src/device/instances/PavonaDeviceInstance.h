#pragma once

#include "content/library/DirectoryCounters.h"
#include "content/library/SampleManager.h"
#include "device/instances/LumoDeviceInstance.h"
#include "device/state/LumoDeviceProperties.h"
#include "foundation/MessageThreadPoster.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

/** Device instance of the second-generation instrument ("PavonaType"), the
    one the application runs. It keeps everything of the first generation,
    runs the second generation's connection (PavonaComm: the instrument's file
    system, media slots and directory write counters), reports the
    connection's status changes in the log, and keeps the location indexes
    and libraries in step with the instrument's songs, presets and sample
    pools.

    Synchronisation: on every new serial number of a connected instrument the
    three directory write counters are asked for. A kind whose counter equals
    the one stored for that serial number gets its library entries back from
    the stored instrument locations; one changed by this application's own
    write (its skip flag set) takes the counter over; any other change drops
    the kind's instrument locations and lists its folders again through
    fileListQueue, and the new counters are stored once every listing asked
    for is answered and its entries are added.

    The link answers one listing at a time, in the order asked. A few queued
    folders are asked for ahead, so that the link goes on listing while the
    message thread adds the entries of earlier results; each result is read
    (its sub-folders queued, the next folder asked for) as soon as it arrives,
    and its entries are added behind those of the results before it.

    Threads: every handler's work runs on the message thread, posted in the
    order the writes arrived (the indexes, libraries and counters are trees
    that views read). The queue (with the listings asked for) and the pending
    counters keep their own locks; the completion step holds the queue lock
    and takes the pending locks one after another, and nothing waits for the
    queue lock while it holds a pending lock. */
class PavonaDeviceInstance : public LumoDeviceInstance, public juce::ValueTree::Listener
{
public:
    static const juce::Identifier DeviceId;

    PavonaDeviceInstance() = default;
    ~PavonaDeviceInstance() override;

    void init (const juce::ValueTree& persistentRootTree, const juce::ValueTree& runtimeRootTree) override;
    void initComms() override;
    void initContent() override;
    juce::Identifier getDeviceId() override { return DeviceId; }

    /** A write of "forceDirScan" on an instrument's child of the counter
        record lists every folder again. */
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** Appends a folder to the listing queue; it is asked for once fewer
        than listingsAhead listings are outstanding, checked when the
        synchronisation starts listings and when a listing arrives. */
    void scheduleFileListing (const juce::String& path);

    /** Reads one folder's listing: queues its sub-folders and asks for the
        next queued folders at once, then adds its entries to the indexes and
        libraries in order after those of earlier results, and stores the
        pending counters when it was the last listing outstanding. On the
        message thread. */
    void handleFileListResult (const juce::String& path, const juce::String& listing);

    /** True while a step of the synchronisation is posted or waiting, or a
        listing is queued, asked for or having its entries added. Message
        thread. */
    bool isSynchronising() const;

    /** What the log says once the synchronisation that a serial number
        started is over: its three counters handled and nothing of it left
        to list or add. */
    static juce::String makeFinishedText (const juce::String& serialNumber);

    /** What the log says instead when such a synchronisation ended without
        something it asked for (a counter or a listing refused, unanswered,
        or handled once the instrument had gone), or was cut short by the
        end of its connection. A cut line goes on with " as the instrument
        went" or " as another connection began"; then comes "; missing: "
        and what was missing, what the cut left to come included. */
    static juce::String makeUnfinishedText (const juce::String& serialNumber);

    /** A counter to store for an instrument when the running listings end;
        nothing is pending while the serial number is empty (a counter of -1
        is an instrument's value like any other). */
    struct PendingDirCounter
    {
        juce::String serialNumber;
        int counter = -1;
    };

    /** How long one step of the synchronisation may keep the message thread:
        the entries of a large listing (or of a restore from the index) are
        added in several steps, so views and timers run in between. */
    static constexpr double stepBudgetMs = 10.0;

    /** How many listings the synchronisation keeps asked for at once: the
        link queues them and works through them while the message thread is
        busy (a slice of entries, a view), so it is not left idle between two
        folders. */
    static constexpr size_t listingsAhead = 4;

    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    DirectoryCounters directoryCounters;
    std::unique_ptr<SampleManager> sampleManager;

private:
    /** The names of one kind of content in the synchronisation. */
    struct Kind;
    static const Kind songKind, presetKind, samplePoolKind;

    using Step = std::function<void()>;

    void handleSerialNumberChange (const juce::String& serialNumber);
    void handleFileListData (const juce::String& listing);
    /** The link gave up on a folder's listing: it is not waited for, the
        synchronisation goes without it and stores no counter. */
    void handleFileListUnanswered (const juce::String& path);
    void handleDirCounter (const Kind& kind, int counter);
    /** The link gave up on a counter's request: the synchronisation waits
        for it no longer and ends unfinished. */
    void handleUnansweredDirCounter (const Kind& kind);
    void restoreDeviceEntries (const Kind& kind, const juce::String& serialNumber);
    void forceRescan (const juce::String& serialNumber);
    /** Asks the link for a folder's listing and notes it as outstanding. */
    void requestListing (const juce::String& path);

    /** Asks for queued folders while fewer than listingsAhead are outstanding. */
    void requestQueuedListings();

    /** Adding the entries of the listing results read so far. */
    struct Additions;
    void addEntries (const Additions& additions, size_t begin, size_t end);
    void finishListing (const Additions& additions);

    /** Hands a step of the synchronisation to the message thread from any
        thread; steps run in the order they were posted. */
    void postStep (Step step);

    /** A reply's step, in the order the replies were written: run in order
        at once on the message thread, posted from any other. */
    void stepInArrivalOrder (Step step);

    /** On the message thread: runs the step behind every step still waiting. */
    void runInOrder (Step step);

    /** On the message thread, from a running step: these steps run next, in
        this order, before any step waiting already. */
    void runNext (std::vector<Step> steps);

    void runWaitingStep();

    /** After a step: logs the end (finished, or unfinished with what was
        missing) once the synchronisation of the last serial number has
        handled its counters and has nothing left. */
    void reportWhenFinished();

    /** Logs the end of the synchronisation of the last serial number now;
        cutBy, when not empty, says what cut it short. */
    void reportEnd (const juce::String& cutBy);

    /** Ends the running synchronisation now, unfinished, naming what it
        still waited for, and drops its listings. */
    void cutSynchronisation (const juce::String& cutBy);

    /** Forgets the queued and asked-for listings and the pending counters. */
    void dropListings();

    static juce::String counterName (const Kind& kind);

    /** A step that calls work (first, end) over 0 to count in blocks of the
        size, as many blocks as fit in the step budget, and puts itself in
        front of the waiting steps again until every block is done. */
    Step makeSlicedStep (size_t count, std::function<void (size_t, size_t)> work, size_t block = 10);

    /** The items a block of a restore from the index takes: most of them
        are in the libraries already (a reconnection), so a block costs
        little more than its calls. */
    static constexpr size_t restoreBlock = 50;

    /** Follows, for songs or presets, the changes that can leave a location
        of an instrument in the kind's index without an entry in its library:
        an instrument location added to the index (or a location's URL or an
        entry's UUID changed there), and an entry leaving the library (or its
        UUID changed). While neither happened since the library was known to
        hold an entry for every location of an instrument, a restore for that
        instrument would add nothing, and is left out: a reconnection costs
        the link's time only. Message thread, like the trees. */
    class CompletenessWatch
    {
    public:
        CompletenessWatch();
        ~CompletenessWatch();

        /** Follows these trees; starts over (knowing nothing complete) when
            either is another tree than the one followed. */
        void follow (const juce::ValueTree& index, const juce::ValueTree& library);

        /** Instrument locations the index took, and entries the library lost,
            since the trees were first followed. */
        juce::uint64 getAdditions() const { return additions; }
        juce::uint64 getLosses() const { return losses; }

        /** The library holds an entry for every location of the instrument,
            as the index stands now. */
        void markComplete (const juce::String& serialNumber);
        bool isComplete (const juce::String& serialNumber) const;

    private:
        struct IndexListener;
        struct LibraryListener;
        std::unique_ptr<IndexListener> indexListener;
        std::unique_ptr<LibraryListener> libraryListener;
        juce::uint64 additions = 0, losses = 0;
        juce::String completeFor;
        juce::uint64 additionsWhenComplete = 0, lossesWhenComplete = 0;

        JUCE_DECLARE_NON_COPYABLE (CompletenessWatch)
    };

    /** The kind's watch, following the kind's index and library as they are
        now; null for sample pools (their locations need no library entries)
        or while the kind has no manager. */
    CompletenessWatch* getCompleteness (const Kind& kind);

    /** The connected instrument's serial number; empty when no instrument is
        connected or its number is the placeholder of an unknown one. */
    juce::String getConnectedSerialNumber() const;

    MediaLocations* getLocations (const Kind& kind);
    MediaManager* getManager (const Kind& kind) const;
    PendingDirCounter& getPending (const Kind& kind);
    juce::CriticalSection& getPendingLock (const Kind& kind);

    juce::CriticalSection fileListQueueLock;
    std::deque<juce::String> fileListQueue;
    /** Folders asked for whose listing has not arrived, in the order asked. */
    std::deque<juce::String> listingsAskedFor;
    PendingDirCounter pendingSongDirCounter;
    PendingDirCounter pendingPresetDirCounter;
    PendingDirCounter pendingSamplePoolDirCounter;
    juce::CriticalSection pendingSongDirCounterLock;
    juce::CriticalSection pendingPresetDirCounterLock;
    juce::CriticalSection pendingSamplePoolDirCounterLock;

    // Message thread only: steps waiting for their turn, and whether a call
    // that runs the next one is posted.
    std::deque<Step> waitingSteps;
    bool stepPosted = false;
    /** Steps posted from any thread that have not reached waitingSteps. */
    std::atomic<int> stepsInTransit { 0 };
    /** Listings read whose entries are still to be added. */
    int listingsToAdd = 0;
    /** Per kind: the counters the last serial number's synchronisation
        still waits for; and that number while its end is still to be logged. */
    bool counterAwaited[3] {};
    juce::String synchronisingSerialNumber;
    /** What that synchronisation went without so far. */
    juce::StringArray missing;

    CompletenessWatch songCompleteness, presetCompleteness;
    /** Per kind: the watch's losses when the kind's listings of this
        synchronisation were started. */
    juce::uint64 lossesAtListingStart[3] {};
    bool listingStarted[3] {};

    /** Last: calls still queued when the instance goes are dropped. */
    MessageThreadPoster poster;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PavonaDeviceInstance)
};
