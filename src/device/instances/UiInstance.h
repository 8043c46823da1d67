#pragma once

#include "foundation/PersistentRootProperties.h"
#include "foundation/RuntimeRootProperties.h"

class ViewController;

/** View side of one instrument generation: names the home view and registers
    the views of its device type. It only finds its device trees, never
    creates them; it is bound when its device is started. */
class UiInstance
{
public:
    explicit UiInstance (const juce::Identifier& typeId) : deviceTypeId (typeId) {}
    virtual ~UiInstance() = default;

    /** Binds the root records and the device trees (invalid when a root has
        no child of the device type), then runs initDerived. */
    void init (const juce::ValueTree& persistentRootTree, const juce::ValueTree& runtimeRootTree);

    virtual void initDerived() {}
    virtual juce::String getHomeViewName() = 0;
    virtual void registerViews (ViewController* viewController) = 0;

    const juce::Identifier deviceTypeId;
    PersistentRootProperties persistentRoot;
    RuntimeRootProperties runtimeRoot;
    juce::ValueTree persistentDeviceTree;
    juce::ValueTree runtimeDeviceTree;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UiInstance)
};
