#pragma once

#include "foundation/CommType.h"
#include "foundation/ValueTreeWrapper.h"

/** The application's own settings for a device type: the link kind, the
    welcome-screen flag and this installation's identifier. Lives under the
    device type's child of the persisted root. */
class LumoAppProperties : public ValueTreeWrapper
{
public:
    static const juce::Identifier LumoAppPropertiesId;
    static const juce::Identifier CommTypePropertyId;
    static const juce::Identifier WelcomeScreenActiveId;
    static const juce::Identifier UserUuidId;

    LumoAppProperties() : ValueTreeWrapper (LumoAppPropertiesId) {}

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    CommType getCommType() const;
    void setCommType (CommType kind);

    bool getWelcomeScreenActive() const { return valueTree.getProperty (WelcomeScreenActiveId, true); }
    juce::String getUserUuid() const { return valueTree.getProperty (UserUuidId).toString(); }

    std::function<void (CommType)> onCommType;

protected:
    void initValueTree() override;
    void processValueTree() override;
};
