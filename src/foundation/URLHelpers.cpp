#include "foundation/URLHelpers.h"

const juce::String URLHelpers::localScheme ("file");
const juce::String URLHelpers::lumoScheme ("lumo");
const juce::String URLHelpers::cloudScheme ("cloud");

juce::String URLHelpers::getScheme (const juce::String& urlText)
{
    return juce::URL (urlText).getScheme();
}

juce::String URLHelpers::makeDeviceUrl (const juce::String& serialNumber, const juce::String& path)
{
    return lumoScheme + "://" + serialNumber + (path.startsWithChar ('/') ? path : "/" + path);
}

bool URLHelpers::isLumoUrl (const juce::String& urlText, const juce::String& serialNumber)
{
    return serialNumber.isNotEmpty() && urlText.startsWith (lumoScheme + "://" + serialNumber + "/");
}
