#pragma once

#include "content/library/DirectoryCounters.h"
#include "content/library/SampleManager.h"
#include "device/instances/LumoDeviceInstance.h"

/** Device instance of the second-generation instrument ("PavonaType"), the
    one the application runs. It keeps everything of the first generation and
    adds the instrument's file system and its synchronisation with the
    libraries, which join through init, initComms and initContent. */
class PavonaDeviceInstance : public LumoDeviceInstance
{
public:
    static const juce::Identifier DeviceId;

    PavonaDeviceInstance() = default;
    ~PavonaDeviceInstance() override = default;

    void init (const juce::ValueTree& persistentRootTree, const juce::ValueTree& runtimeRootTree) override;
    void initComms() override;
    void initContent() override;
    juce::Identifier getDeviceId() override { return DeviceId; }

    DirectoryCounters directoryCounters;
    std::unique_ptr<SampleManager> sampleManager;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PavonaDeviceInstance)
};
