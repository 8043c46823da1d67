#pragma once

#include "content/library/MediaManager.h"

/** Keeps the sample location index in step with the sample files (".wav") of
    the shared and the user's sample pools. Samples have no library: only
    their locations are recorded, with CRC 0 for local files. */
class SampleManager : public MediaManager
{
public:
    SampleManager (juce::ThreadPool& pool, const juce::ValueTree& persistentDeviceTree);
    ~SampleManager() override;

    /** Watches the shared "SamplePools" folder, then the user's. */
    void addDefaultLocations();

    void addUrl (const juce::URL& url, const juce::Uuid& uuid, juce::uint16 crc, LumoMode::ModeId part) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleManager)
};
