/*
 * Turns device type ids into initialised instances and later starts one of them. init must come
 * first, because it binds the type list and the roots that are handed to every instance.
 * initDeviceList then records the ids as nodes and builds entries from those nodes, and
 * startDevice chooses among the entries. uiInstanceFactory has to be set before the list is built,
 * or the entries get no user interface. deviceInfos owns the entries, while activeDevices only
 * points at them.
 */
#include "device/instances/DeviceManager.h"

#include "device/instances/DeviceType.h"
#include "device/instances/LumoDeviceInstance.h"
#include "device/instances/PavonaDeviceInstance.h"
#include "foundation/DebugLog.h"

namespace
{
const juce::String logTag ("DeviceManager");
} // namespace

DeviceManager::~DeviceManager()
{
    // Both callbacks are dropped first, so nothing can reach the application through them during
    // teardown.
    onUiInstanceReady = nullptr;
    uiInstanceFactory = nullptr;
    activeDevices.clear();
    // Entries go from the last built to the first; clearing the vector would leave that order to
    // the library.
    while (! deviceInfos.empty())
        deviceInfos.pop_back();
}

void DeviceManager::init (const juce::ValueTree& persistentRootTree, const juce::ValueTree& runtimeRootTree)
{
    persistentRoot.wrap (persistentRootTree);
    runtimeRoot.wrap (runtimeRootTree);
    deviceTypeList.wrapOrCreate (runtimeRootTree);
}

std::unique_ptr<DeviceInstance> DeviceManager::createDeviceInstance (const juce::Identifier& deviceTypeId)
{
    if (deviceTypeId == LumoDeviceInstance::DeviceId)
        return std::make_unique<LumoDeviceInstance>();
    if (deviceTypeId == PavonaDeviceInstance::DeviceId)
        return std::make_unique<PavonaDeviceInstance>();
    return nullptr;
}

void DeviceManager::initDeviceList (const std::vector<juce::Identifier>& deviceTypeIds)
{
    auto listNode = deviceTypeList.valueTree;
    if (! listNode.isValid())
    {
        DebugLog (logTag, "ERROR --- device list built before the device manager was bound to its trees");
        return;
    }

    for (const auto& id : deviceTypeIds)
    {
        DeviceType entry;
        entry.wrapOrCreate (juce::ValueTree());
        // The name is set before the node joins the list, so whoever hears the addition sees a
        // complete entry.
        entry.setName (id.toString());
        listNode.appendChild (entry.valueTree, nullptr);
    }

    // The count covers children that were in the list before this call as well as those just
    // added.
    const int count = listNode.getNumChildren();
    for (int i = 0; i < count; ++i)
        if (! instantiate (listNode.getChild (i)))
            break;
}

bool DeviceManager::instantiate (const juce::ValueTree& deviceTypeNode)
{
    DeviceType type;
    type.wrap (deviceTypeNode);
    const auto name = type.getName();

    // The start of each device type is part of the application's start-up
    // story in the log, so it is told under the application's tag.
    DebugLog ("BrenvikApplication", "Instantiating UI and Device Instances for: " + name);

    // An Identifier must not be made from empty text, so a nameless node is skipped and the list
    // goes on.
    if (name.isEmpty())
        return true;

    const juce::Identifier id (name);
    auto device = createDeviceInstance (id);
    if (device == nullptr)
        return true;

    std::unique_ptr<UiInstance> ui;
    if (uiInstanceFactory)
        ui = uiInstanceFactory (id);
    else
        DebugLog (logTag, "ERROR --- no UI factory set; " + name + " runs without a user interface");

    auto info = std::make_unique<DeviceInfo> (std::move (device), std::move (ui));
    auto& instance = *info->deviceInstance;
    instance.init (persistentRoot.valueTree, runtimeRoot.valueTree);
    instance.initAppData();
    instance.initComms();
    instance.initFwUpdater();
    if (info->uiInstance != nullptr)
        instance.initContent();

    // The entry is stored only after its initialisation steps, so startDevice cannot find a
    // half-built one.
    deviceInfos.push_back (std::move (info));
    return true;
}

void DeviceManager::startDevice (const juce::Identifier& deviceTypeId)
{
    DeviceInfo* entry = nullptr;
    for (auto& info : deviceInfos)
        if (info->deviceInstance->getDeviceId() == deviceTypeId)
        {
            entry = info.get();
            break;
        }

    if (entry == nullptr)
        return;

    entry->deviceInstance->start();

    if (auto* ui = entry->uiInstance.get())
    {
        ui->init (persistentRoot.valueTree, runtimeRoot.valueTree);
        if (onUiInstanceReady)
            onUiInstanceReady (ui);
    }

    // The list is replaced, not extended: after starting A and then B it holds only B's entry.
    activeDevices.assign (1, entry);
}
