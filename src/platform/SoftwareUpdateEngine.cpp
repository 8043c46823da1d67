/*
 * Runs an update check across two threads. startCheck launches a CheckThread, which fetches the
 * feed through feedReader and posts the outcome to the message thread; there finishCheck picks the
 * newest item, compares it with the running version and informs the delegate and, where due, the
 * user. The checking flag admits one check at a time and is cleared by finishCheck. The alive flag
 * lets an outcome that arrives after the engine's end be dropped.
 */
#include "platform/SoftwareUpdateEngine.h"

#include "platform/BoundedXmlParser.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
bool isSecureAddress (const juce::String& address)
{
    const juce::URL url (address);
    return address.startsWithIgnoreCase ("https://") && url.getDomain().isNotEmpty();
}

// Accepts the name with or without a namespace prefix, so "version" also matches "x:version"; the
// first match in document order wins.
juce::String attributeEndingWith (const juce::XmlElement& e, const juce::String& name)
{
    for (int i = 0; i < e.getNumAttributes(); ++i)
    {
        const auto attribute = e.getAttributeName (i);
        if (attribute == name || attribute.endsWith (":" + name))
            return e.getAttributeValue (i);
    }
    return {};
}

juce::String childTextEndingWith (const juce::XmlElement& e, const juce::String& name)
{
    for (auto* child : e.getChildIterator())
        if (child->getTagName() == name || child->getTagName().endsWith (":" + name))
            return child->getAllSubText().trim();
    return {};
}
} // namespace

/** Reads the feed away from the message thread. */
class SoftwareUpdateEngine::CheckThread : public juce::Thread
{
public:
    CheckThread (SoftwareUpdateEngine& e, juce::URL f, bool i)
        : juce::Thread ("SoftwareUpdateCheck"), engine (e), feed (std::move (f)), interactive (i)
    {
    }

    void run() override
    {
        juce::String text, error;
        const bool ok = engine.feedReader (feed, text, error);
        if (threadShouldExit())
            return;
        auto* target = &engine;
        // The posted call may run after the engine and this thread are gone, so it holds copies
        // and a weak pointer to the flag. Destroying the engine on the message thread keeps
        // anything from coming between the flag's test and the call.
        std::weak_ptr<std::atomic<bool>> alive = engine.alive;
        const bool wasInteractive = interactive;
        juce::MessageManager::callAsync (
            [target, alive, wasInteractive, ok, text, error]
            {
                if (auto a = alive.lock(); a && a->load())
                    target->finishCheck (wasInteractive, ok, text, error);
            });
    }

private:
    SoftwareUpdateEngine& engine;
    const juce::URL feed;
    const bool interactive;
};

SoftwareUpdateEngine::SoftwareUpdateEngine (const juce::String& version) : currentVersion (version) {}

SoftwareUpdateEngine::~SoftwareUpdateEngine()
{
    // Cleared before the thread is stopped, so an outcome already posted finds the flag down. The
    // wait is the feed's connection time-out plus a second, 11000 ms.
    alive->store (false);
    if (thread != nullptr)
        thread->stopThread (feedTimeoutMs + 1000);
}

SoftwareUpdateEngine& SoftwareUpdateEngine::getSharedInstance()
{
    static SoftwareUpdateEngine instance;
    return instance;
}

void SoftwareUpdateEngine::resetUpdateCycle()
{
    cycleStart = juce::Time::getCurrentTime();
}

void SoftwareUpdateEngine::checkForUpdatesInBackground()
{
    startCheck (false);
}

void SoftwareUpdateEngine::checkForUpdates()
{
    startCheck (true);
}

void SoftwareUpdateEngine::startCheck (bool interactive)
{
    // A request made during a running check is dropped, not queued, and the delegate hears nothing
    // of it.
    if (checking || ! isSecureAddress (feedUrl))
        return;
    if (delegate != nullptr && ! delegate->updaterMayCheckForUpdates())
        return;

    // The previous thread has posted its outcome but may still be leaving run(); it must have
    // ended before its object is replaced below.
    if (thread != nullptr)
        thread->stopThread (feedTimeoutMs + 1000);
    // Set before the thread starts, so that this cannot overwrite the clearing done by
    // finishCheck.
    checking = true;
    thread = std::make_unique<CheckThread> (*this, juce::URL (feedUrl), interactive);
    thread->startThread (juce::Thread::Priority::low);
}

void SoftwareUpdateEngine::finishCheck (bool interactive, bool readOk, const juce::String& text,
                                        const juce::String& error)
{
    // Cleared before any delegate call, so a delegate may start another check from its callback.
    checking = false;

    if (! readOk)
    {
        if (delegate != nullptr)
            delegate->updaterDidAbortWithError (error);
        return;
    }

    UpdateItem newest;
    // An equal or older version counts as no update, and so does a feed without a usable item.
    const bool found = findNewestItem (text, newest) && compareVersions (newest.version, currentVersion) > 0;

    if (found)
    {
        if (delegate != nullptr)
            delegate->updaterDidFindValidUpdate (newest);
        // The delegate can silence only a background result; one the user asked for is shown
        // regardless.
        if (interactive || delegate == nullptr || delegate->updaterShouldShowUpdateAlertForScheduledUpdate (newest))
            presentAlert (true, newest);
        return;
    }

    if (delegate != nullptr)
        delegate->updaterDidNotFindUpdate();
    if (interactive)
        presentAlert (false, newest);
}

void SoftwareUpdateEngine::presentAlert (bool found, const UpdateItem& item)
{
    if (delegate != nullptr)
        delegate->updaterWillShowModalAlert();

    // A presenter that was set replaces the message box entirely; the delegate has been told in
    // either case.
    if (alertPresenter)
    {
        alertPresenter (found, item);
        return;
    }

    const juce::String appName = LUMO2_PRODUCT_NAME;
    const auto message =
        found ? "Version " + item.version + " of " + appName + " is available (you have " + currentVersion + ")."
              : appName + " " + currentVersion + " is the newest version available.";
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Software Update", message);
}

bool SoftwareUpdateEngine::findNewestItem (const juce::String& appcast, UpdateItem& newest)
{
    // The feed comes from the network: read with its nesting bounded.
    const auto xml = BoundedXmlParser().parse (appcast.toRawUTF8(), appcast.getNumBytesAsUTF8());
    if (xml == nullptr)
        return false;

    // Without a channel element, items are looked for directly under the root.
    auto* channel = xml->getChildByName ("channel");
    auto* itemParent = channel != nullptr ? channel : xml.get();
    bool any = false;

    for (auto* item : itemParent->getChildWithTagNameIterator ("item"))
    {
        UpdateItem candidate;
        candidate.title = childTextEndingWith (*item, "title");
        auto* enclosure = item->getChildByName ("enclosure");
        if (enclosure != nullptr)
        {
            candidate.version = attributeEndingWith (*enclosure, "version");
            candidate.downloadUrl = enclosure->getStringAttribute ("url");
        }
        // The enclosure's version takes precedence; the item's own version element is the
        // fallback, and an item with neither is skipped.
        if (candidate.version.isEmpty())
            candidate.version = childTextEndingWith (*item, "version");
        if (candidate.version.isEmpty())
            continue;

        // The first item with a version is taken unconditionally, whatever the caller's newest
        // held; on a tie the earlier item stays.
        if (! any || compareVersions (candidate.version, newest.version) > 0)
            newest = candidate;
        any = true;
    }
    return any;
}

// Parts are compared as numbers from the left, so 1.10 is above 1.9. A missing part reads as an
// empty string, hence 0, which makes 1.2 equal to 1.2.0.
int SoftwareUpdateEngine::compareVersions (const juce::String& a, const juce::String& b)
{
    auto partsA = juce::StringArray::fromTokens (a.trim(), ".", "");
    auto partsB = juce::StringArray::fromTokens (b.trim(), ".", "");
    for (int i = 0; i < juce::jmax (partsA.size(), partsB.size()); ++i)
    {
        const auto x = partsA[i].getLargeIntValue();
        const auto y = partsB[i].getLargeIntValue();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool SoftwareUpdateEngine::readFeedOverHttps (const juce::URL& feed, juce::String& text, juce::String& error)
{
    // Checked here as well as in startCheck, since this public function can be called with any
    // address.
    if (! isSecureAddress (feed.toString (true)))
    {
        error = "the feed address is not a secure web address";
        return false;
    }

    int status = 0;
    auto stream = feed.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                              .withConnectionTimeoutMs (feedTimeoutMs)
                                              .withNumRedirectsToFollow (0)
                                              .withStatusCode (&status));
    // Redirects are not followed, so a 3xx answer ends here as an error. A status still 0 means no
    // HTTP answer was recorded, and the message then leaves the code out.
    if (stream == nullptr || status < 200 || status >= 300)
    {
        error = "the update feed could not be read" + (status != 0 ? " (HTTP " + juce::String (status) + ")" : "");
        return false;
    }

    juce::MemoryBlock data;
    // Asking for one byte above the limit tells a feed of exactly 1048576 bytes, which is
    // accepted, from a longer one, without reading the rest.
    stream->readIntoMemoryBlock (data, maximumFeedBytes + 1);
    if ((int) data.getSize() > maximumFeedBytes)
    {
        error = "the update feed is too large";
        return false;
    }
    text = data.toString();
    return true;
}
