/*
 * Defines the node type and property name of device type records.
 */
#include "device/instances/DeviceType.h"

const juce::Identifier DeviceType::DeviceTypeId ("DeviceType");
const juce::Identifier DeviceType::NamePropertyId ("Name");
