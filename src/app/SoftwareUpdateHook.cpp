#include "app/SoftwareUpdateHook.h"

#ifndef LUMO2_SOFTWARE_UPDATE_HOST
    #define LUMO2_SOFTWARE_UPDATE_HOST ""
#endif

juce::String SoftwareUpdateHook::getSoftwareUpdateHost()
{
    return LUMO2_SOFTWARE_UPDATE_HOST;
}

juce::String SoftwareUpdateHook::makeFeedUrl (const juce::String& softwareUpdateHost)
{
    auto host = softwareUpdateHost.trim();
    if (host.startsWithIgnoreCase ("https://"))
        host = host.substring (8);
    while (host.endsWithChar ('/'))
        host = host.dropLastCharacters (1);

    // Only a bare host name (with an optional port) may come before the path.
    if (host.isEmpty() || ! host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:") ||
        host.startsWithChar ('.') || host.startsWithChar ('-') || host.startsWithChar (':'))
        return {};

    return "https://" + host + feedPath;
}

void SoftwareUpdateHook::initSwUpdater (SoftwareUpdater& updater, const juce::String& softwareUpdateHost)
{
    updater.init();
    updater.setFeedUrl (makeFeedUrl (softwareUpdateHost));
    // The two reports of the delegate reach neither the log nor the user.
    updater.setLogCallback ([] (const juce::String&, SoftwareUpdater::LogLevel) {});
    updater.startUpdateCycle();
}
