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
    addLocation (Pathfinder (Pathfinder::userDocuments, "Common").getSamplePath ({}, false));
}

void SampleManager::addUrl (const juce::URL& url, const juce::Uuid& uuid, juce::uint16 crc, LumoMode::ModeId)
{
    locations->addOrUpdateEntry (uuid, url, crc);
}
