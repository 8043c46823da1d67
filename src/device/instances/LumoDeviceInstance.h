#pragma once

#include "foundation/LumoAppProperties.h"
#include "device/instances/DeviceInstance.h"

/** Device instance of the first-generation instrument ("LumoType") and base
    of the second generation's. It owns the device's application settings and
    switches the connection on and off through the connection record's
    "enabled" property. The connection object, the firmware updater and the
    content set-up join through initComms, initFwUpdater and initContent. */
class LumoDeviceInstance : public DeviceInstance
{
public:
    static const juce::Identifier DeviceId;

    LumoDeviceInstance() = default;
    ~LumoDeviceInstance() override = default;

    void init (const juce::ValueTree& persistentRootTree, const juce::ValueTree& runtimeRootTree) override;
    void initAppData() override;
    void initComms() override;
    void initFwUpdater() override {}
    void initContent() override {}
    void start() override;
    void stop() override;
    juce::Identifier getDeviceId() override { return DeviceId; }

    LumoAppProperties appProperties;

    /** Whether the connection record reads "enabled". */
    bool isConnectionEnabled() const;

protected:
    /** The connection record's switch, written by a record of its own so that
        the connection object, listening to the node, hears the change. */
    class ConnectionSwitch : public ValueTreeWrapper
    {
    public:
        static const juce::Identifier CommPropertiesId;
        static const juce::Identifier EnabledPropertyId;

        ConnectionSwitch() : ValueTreeWrapper (CommPropertiesId) {}
        void setEnabled (bool enabled) { setValue (enabled, EnabledPropertyId, false); }
        bool isEnabled() const { return valueTree.getProperty (EnabledPropertyId, false); }
    };

    ConnectionSwitch commProperties;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoDeviceInstance)
};
