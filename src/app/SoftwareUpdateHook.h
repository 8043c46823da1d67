#pragma once

#include "platform/SoftwareUpdater.h"

/** The application's set-up of the self-update checker: the feed address made
    of the update host and the feed's path, and the start of the first
    background check. Without an update host there is no feed address and no
    check ever reads anything. */
namespace SoftwareUpdateHook
{
/** The path of the feed document on the update host. */
inline constexpr const char* feedPath = "/lumo2_software_updates/appcast_beta2.xml";

/** The update host of this build (empty unless the build sets
    LUMO2_SOFTWARE_UPDATE_HOST). */
juce::String getSoftwareUpdateHost();

/** "https://" + host + the feed path; a host given with "https://" keeps it.
    Empty for an empty host, a host with another scheme, or a host that carries
    a path, query or blanks. */
juce::String makeFeedUrl (const juce::String& softwareUpdateHost);

/** Initialises the wrapper, gives it the feed address, drops its reports and
    starts the first background check. */
void initSwUpdater (SoftwareUpdater& updater, const juce::String& softwareUpdateHost);
} // namespace SoftwareUpdateHook
