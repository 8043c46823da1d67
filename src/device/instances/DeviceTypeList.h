#pragma once

#include "foundation/ValueTreeWrapper.h"

/** The runtime root's "DeviceTypeList": one "DeviceType" child per device type
    the application knows. Created with no children. */
class DeviceTypeList : public ValueTreeWrapper
{
public:
    static const juce::Identifier DeviceTypeListId;

    DeviceTypeList() : ValueTreeWrapper (DeviceTypeListId) {}
};
