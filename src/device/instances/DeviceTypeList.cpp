/*
 * Defines the node type that identifies the device type list.
 */
#include "device/instances/DeviceTypeList.h"

const juce::Identifier DeviceTypeList::DeviceTypeListId ("DeviceTypeList");
