#include "content/library/SampleManager.h"

#include "foundation/Pathfinder.h"

SampleManager::SampleManager (juce::ThreadPool& pool, const juce::ValueTree& persistentDeviceTree)
    : MediaManager (pool, ".wav", MediaLocations::SampleLocationsId, persistentDeviceTree)
{
}

SampleManager::~SampleManager()
{
    stopScans();
}

void SampleManager::addDefaultLocations()
{
    addLocation (Pathfinder (Pathfinder::commonDocuments, "Common").getSamplePath ({}, false));
    // Samples fetched from the instrument go into the user's pool: it must be
    // there before it is watched, or a new user's first samples would stay
    // unseen until the next start.
    const Pathfinder user (Pathfinder::userDocuments, "Common");
    user.getSamplePath ("User", true);
    addLocation (user.getSamplePath ({}, false));
}

void SampleManager::addUrl (const juce::URL& url, const juce::Uuid& uuid, juce::uint16 crc, LumoMode::ModeId)
{
    locations->addOrUpdateEntry (uuid, url, crc);
}
