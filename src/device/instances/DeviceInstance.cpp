/*
 * Ties an instance to the persistent and runtime roots and gives it one node per root for its
 * device type.
 */
#include "device/instances/DeviceInstance.h"

DeviceInstance::~DeviceInstance() = default;

void DeviceInstance::baseInit (const juce::Identifier& deviceTypeId, const juce::ValueTree& persistentRootTree,
                               const juce::ValueTree& runtimeRootTree)
{
    persistentRoot.wrap (persistentRootTree);
    runtimeRoot.wrap (runtimeRootTree);
    persistentDeviceTree = findOrCreateChild (persistentRootTree, deviceTypeId);
    runtimeDeviceTree = findOrCreateChild (runtimeRootTree, deviceTypeId);
}

juce::ValueTree DeviceInstance::findOrCreateChild (juce::ValueTree root, const juce::Identifier& type)
{
    // An invalid root gives an invalid device tree instead of a detached node.
    if (! root.isValid())
        return {};

    auto child = root.getChildWithName (type);
    if (! child.isValid())
    {
        child = juce::ValueTree (type);
        // Tree handles share their node, so later writes through the returned handle also show
        // under the root.
        root.appendChild (child, nullptr);
    }
    return child;
}
