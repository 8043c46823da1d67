#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

/** The application's own self-update checker: it reads the update feed (an
    appcast: an RSS document whose items carry a version) over HTTPS, compares
    the newest version with the running one and tells its delegate what it
    found. It never downloads or installs anything. Without a feed address, or
    with one that is not an https address, every check does nothing; a feed
    that cannot be read ends the check with didAbortWithError. */
class SoftwareUpdateEngine
{
public:
    /** One entry of the feed. */
    struct UpdateItem
    {
        juce::String title;
        juce::String version;
        juce::String downloadUrl;
    };

    /** The questions a check asks and the events it reports. Every method has
        the answer the engine would give on its own. Called on the message
        thread. */
    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        virtual bool updaterMayCheckForUpdates() { return true; }
        virtual bool updaterShouldPromptForPermissionToCheckForUpdates() { return true; }
        virtual void updaterDidFindValidUpdate (const UpdateItem&) {}
        virtual void updaterDidNotFindUpdate() {}
        virtual bool updaterShouldShowUpdateAlertForScheduledUpdate (const UpdateItem&) { return true; }
        virtual void updaterWillDownloadUpdate (const UpdateItem&, const juce::URL&) {}
        virtual void updaterDidDownloadUpdate (const UpdateItem&) {}
        virtual void updaterFailedToDownloadUpdate (const UpdateItem&, const juce::String&) {}
        virtual void updaterWillShowModalAlert() {}
        virtual void updaterWillExtractUpdate (const UpdateItem&) {}
        virtual void updaterDidExtractUpdate (const UpdateItem&) {}
        virtual void updaterWillInstallUpdate (const UpdateItem&) {}
        virtual void updaterDidAbortWithError (const juce::String& errorDescription)
        {
            juce::ignoreUnused (errorDescription);
        }
        virtual void updaterWillInstallUpdateOnQuit (const UpdateItem&, std::function<void()>) {}
    };

    /** Reads the feed document; returns false and sets error when it cannot. */
    using FeedReader = std::function<bool (const juce::URL& feed, juce::String& text, juce::String& error)>;

    /** Shows the result of a check to the user (found: the newest item). */
    using AlertPresenter = std::function<void (bool found, const UpdateItem& item)>;

    explicit SoftwareUpdateEngine (const juce::String& currentVersion = LUMO2_VERSION_STRING);
    ~SoftwareUpdateEngine();

    /** The process-wide updater. */
    static SoftwareUpdateEngine& getSharedInstance();

    void setDelegate (Delegate* d) { delegate = d; }
    Delegate* getDelegate() const { return delegate; }

    bool getAutomaticallyChecksForUpdates() const { return automaticallyChecks; }
    void setAutomaticallyChecksForUpdates (bool shouldCheck) { automaticallyChecks = shouldCheck; }

    void setFeedUrl (const juce::String& address) { feedUrl = address; }
    juce::String getFeedUrl() const { return feedUrl; }

    /** Starts a new update cycle: the next scheduled check counts from now. */
    void resetUpdateCycle();
    juce::Time getCycleStart() const { return cycleStart; }

    /** A check whose result the user sees only when an update was found. */
    void checkForUpdatesInBackground();

    /** A check the user asked for: its result is always shown. */
    void checkForUpdates();

    /** True while a check reads the feed or waits to report. */
    bool isChecking() const { return checking; }

    /** Replaces the HTTPS reader (tests read from memory). */
    void setFeedReader (FeedReader reader) { feedReader = std::move (reader); }
    void setAlertPresenter (AlertPresenter presenter) { alertPresenter = std::move (presenter); }

    /** The item with the highest version in an appcast document; false when
        the document has no item with a version. */
    static bool findNewestItem (const juce::String& appcast, UpdateItem& newest);

    /** Compares dotted version texts numerically: negative, 0 or positive. */
    static int compareVersions (const juce::String& a, const juce::String& b);

    /** The reader used unless replaced: HTTPS only, bounded size and time. */
    static bool readFeedOverHttps (const juce::URL& feed, juce::String& text, juce::String& error);

    static constexpr int feedTimeoutMs = 10000;
    static constexpr int maximumFeedBytes = 1 << 20;

private:
    class CheckThread;

    void startCheck (bool interactive);
    void finishCheck (bool interactive, bool readOk, const juce::String& text, const juce::String& error);
    void presentAlert (bool found, const UpdateItem& item);

    const juce::String currentVersion;
    Delegate* delegate = nullptr;
    bool automaticallyChecks = false;
    juce::String feedUrl;
    juce::Time cycleStart;
    std::atomic<bool> checking { false };
    FeedReader feedReader = readFeedOverHttps;
    AlertPresenter alertPresenter;
    std::unique_ptr<CheckThread> thread;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoftwareUpdateEngine)
};
