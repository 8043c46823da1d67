/*
 * Binds a view instance to its roots and device trees before initDerived runs, so overrides can
 * use them.
 */
#include "device/instances/UiInstance.h"

void UiInstance::init (const juce::ValueTree& persistentRootTree, const juce::ValueTree& runtimeRootTree)
{
    persistentRoot.wrap (persistentRootTree);
    runtimeRoot.wrap (runtimeRootTree);
    persistentDeviceTree = persistentRootTree.getChildWithName (deviceTypeId);
    runtimeDeviceTree = runtimeRootTree.getChildWithName (deviceTypeId);
    initDerived();
}
