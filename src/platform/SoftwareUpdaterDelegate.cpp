/*
 * Turns a found update and an aborted check into log reports on the owning wrapper; getInstance
 * borrows the shared wrapper's delegate, creating both on first use.
 */
#include "platform/SoftwareUpdaterDelegate.h"

#include "platform/SoftwareUpdater.h"

SoftwareUpdaterDelegate& SoftwareUpdaterDelegate::getInstance()
{
    return SoftwareUpdater::getInstance().getDelegate();
}

void SoftwareUpdaterDelegate::updaterDidFindValidUpdate (const SoftwareUpdateEngine::UpdateItem&)
{
    owner.report ("A new update has been found", SoftwareUpdater::foundUpdate);
}

void SoftwareUpdaterDelegate::updaterDidAbortWithError (const juce::String& errorDescription)
{
    owner.report ("Automatic update failed: " + errorDescription, SoftwareUpdater::failure);
}
