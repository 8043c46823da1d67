/*
 * Keeps the settings as properties of a value tree: initValueTree fills in a full set, while
 * processValueTree adds what a tree lacks and strips obsolete keys. The link kind is stored as
 * text, converted by CommTypes both ways. setCommType only writes the property; listeners hear of
 * it through valueTreePropertyChanged.
 */
#include "foundation/LumoAppProperties.h"

const juce::Identifier LumoAppProperties::LumoAppPropertiesId ("LumoAppProperties");
const juce::Identifier LumoAppProperties::CommTypePropertyId ("commType");
const juce::Identifier LumoAppProperties::WelcomeScreenActiveId ("WelcomeScreenActive");
const juce::Identifier LumoAppProperties::UserUuidId ("UserUUID");

namespace
{
juce::String newUserUuid()
{
    return juce::Uuid().toString();
}
} // namespace

void LumoAppProperties::initValueTree()
{
    setValue (true, WelcomeScreenActiveId, true);
    valueTree.setProperty (UserUuidId, newUserUuid(), nullptr);
    setValue (CommTypes::toString (SerialCommType), CommTypePropertyId, false);
}

void LumoAppProperties::processValueTree()
{
    if (! valueTree.hasProperty (WelcomeScreenActiveId))
        setValue (true, WelcomeScreenActiveId, true);
    // An identifier already in the tree is kept, since a new one would change the identity of this
    // installation.
    if (! valueTree.hasProperty (UserUuidId))
        valueTree.setProperty (UserUuidId, newUserUuid(), nullptr);
    if (! valueTree.hasProperty (CommTypePropertyId))
        setValue (CommTypes::toString (SerialCommType), CommTypePropertyId, false);

    for (const char* obsolete :
         { "editBufferImage", "LastDrumLoopCrc", "LastBassLoopCrc", "LastChordLoopCrc", "LastLeadLoopCrc" })
        if (valueTree.hasProperty (obsolete))
            valueTree.removeProperty (obsolete, nullptr);
}

void LumoAppProperties::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // onCommType may be unset, and calling an empty std::function throws, hence the second test.
    if (property == CommTypePropertyId && onCommType)
        onCommType (getCommType());
}

CommType LumoAppProperties::getCommType() const
{
    return CommTypes::fromString (valueTree.getProperty (CommTypePropertyId).toString());
}

void LumoAppProperties::setCommType (CommType kind)
{
    setValue (CommTypes::toString (kind), CommTypePropertyId, false);
}
