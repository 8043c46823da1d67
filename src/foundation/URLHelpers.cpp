/*
 * Builds and tests URL texts by plain string work; only getScheme goes through juce::URL.
 */
#include "foundation/URLHelpers.h"

const juce::String URLHelpers::localScheme ("file");
const juce::String URLHelpers::lumoScheme ("lumo");
const juce::String URLHelpers::cloudScheme ("cloud");

juce::String URLHelpers::getScheme (const juce::String& urlText)
{
    return juce::URL (urlText).getScheme();
}

bool URLHelpers::isUsableSerialNumber (const juce::String& serialNumber)
{
    // containsOnly is true for an empty text, so emptiness is tested apart.
    return serialNumber.isNotEmpty() &&
           serialNumber.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
}

juce::String URLHelpers::makeDeviceUrl (const juce::String& serialNumber, const juce::String& path)
{
    return lumoScheme + "://" + serialNumber + (path.startsWithChar ('/') ? path : "/" + path);
}

bool URLHelpers::isLumoUrl (const juce::String& urlText, const juce::String& serialNumber)
{
    return isUsableSerialNumber (serialNumber) && urlText.startsWith (lumoScheme + "://" + serialNumber + "/");
}
