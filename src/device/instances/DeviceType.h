#pragma once

#include "foundation/ValueTreeWrapper.h"

/** One "DeviceType" entry of the device type list; "Name" holds the device
    type id ("PavonaType"). */
class DeviceType : public ValueTreeWrapper
{
public:
    static const juce::Identifier DeviceTypeId;
    static const juce::Identifier NamePropertyId;

    DeviceType() : ValueTreeWrapper (DeviceTypeId) {}

    /** Binds to the node, or makes a new unattached one with its defaults when
        the node is not a device type. */
    explicit DeviceType (const juce::ValueTree& node) : ValueTreeWrapper (DeviceTypeId) { wrapOrCreate (node); }

    juce::String getName() const { return valueTree.getProperty (NamePropertyId).toString(); }
    void setName (const juce::String& name) { setValue (name, NamePropertyId, false); }

protected:
    void initValueTree() override { setValue (juce::String(), NamePropertyId, false); }
};
