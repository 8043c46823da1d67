/*
 * Keeps the dialog's message, kind and title as properties of a value tree. The kind is stored as
 * text and mapped back to the enum on reading, so the opener and the card share the record without
 * relying on the enum's numbers.
 */
#include "ui/framework/MessageDialogProperties.h"

const juce::Identifier MessageDialogProperties::MessageDialogId ("MessageDialog");
const juce::Identifier MessageDialogProperties::MessagePropertyId ("MessageProperty");
const juce::Identifier MessageDialogProperties::DialogTypePropertyId ("DialogTypeProperty");
const juce::Identifier MessageDialogProperties::CustomHeaderPropertyId ("CustomHeaderProperty");

// The mapper is built from the three text members, so they must stay declared before it: members
// are initialised in declaration order.
MessageDialogProperties::MessageDialogProperties()
    : ValueTreeWrapper (MessageDialogId), mapper ({ { message, messageText.toRawUTF8() },
                                                    { error, errorText.toRawUTF8() },
                                                    { custom, customText.toRawUTF8() } })
{
}

void MessageDialogProperties::initValueTree()
{
    setMessage ({});
    setDialogType (message);
}

void MessageDialogProperties::setMessage (const juce::String& text)
{
    setValue (text, MessagePropertyId, false);
}

void MessageDialogProperties::setDialogType (DialogType type)
{
    // A kind the mapper does not know leaves the stored one unchanged.
    if (! mapper.contains (type))
        return;

    setValue (mapper.toString (type), DialogTypePropertyId, false);
}

void MessageDialogProperties::setHeaderText (const juce::String& text)
{
    // The card shows the header only for the custom kind, so setting a header selects that kind
    // too. A later setDialogType (error) keeps the header stored but hides it.
    setDialogType (custom);
    setValue (text, CustomHeaderPropertyId, false);
}

MessageDialogProperties::DialogType MessageDialogProperties::getDialogType() const
{
    return mapper.fromString (valueTree.getProperty (DialogTypePropertyId).toString());
}
