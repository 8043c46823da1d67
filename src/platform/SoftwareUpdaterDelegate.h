#pragma once

#include "platform/SoftwareUpdateEngine.h"

class SoftwareUpdater;

/** Answers the update checker's questions: checks are always allowed and
    found updates are shown; a found update and an aborted check are reported
    through the wrapper's log callback, everything else is ignored. */
class SoftwareUpdaterDelegate : public SoftwareUpdateEngine::Delegate
{
public:
    explicit SoftwareUpdaterDelegate (SoftwareUpdater& reportsTo) : owner (reportsTo) {}

    /** The one delegate of the process, reporting to the shared wrapper. */
    static SoftwareUpdaterDelegate& getInstance();

    bool updaterMayCheckForUpdates() override { return true; }
    bool updaterShouldPromptForPermissionToCheckForUpdates() override { return true; }
    void updaterDidFindValidUpdate (const SoftwareUpdateEngine::UpdateItem&) override;
    void updaterDidNotFindUpdate() override {}
    bool updaterShouldShowUpdateAlertForScheduledUpdate (const SoftwareUpdateEngine::UpdateItem&) override
    {
        return true;
    }
    void updaterWillDownloadUpdate (const SoftwareUpdateEngine::UpdateItem&, const juce::URL&) override {}
    void updaterDidDownloadUpdate (const SoftwareUpdateEngine::UpdateItem&) override {}
    void updaterFailedToDownloadUpdate (const SoftwareUpdateEngine::UpdateItem&, const juce::String&) override {}
    void updaterWillShowModalAlert() override {}
    void updaterWillExtractUpdate (const SoftwareUpdateEngine::UpdateItem&) override {}
    void updaterDidExtractUpdate (const SoftwareUpdateEngine::UpdateItem&) override {}
    void updaterWillInstallUpdate (const SoftwareUpdateEngine::UpdateItem&) override {}
    void updaterDidAbortWithError (const juce::String& errorDescription) override;
    void updaterWillInstallUpdateOnQuit (const SoftwareUpdateEngine::UpdateItem&, std::function<void()>) override {}

private:
    SoftwareUpdater& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoftwareUpdaterDelegate)
};
