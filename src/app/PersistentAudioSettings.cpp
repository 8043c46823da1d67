#include "app/PersistentAudioSettings.h"

#include "foundation/DebugLog.h"
#include "foundation/Pathfinder.h"
#include "foundation/ValueTreeFile.h"

PersistentAudioSettings::PersistentAudioSettings()
{
    audioDeviceManager->addChangeListener (this);
}

PersistentAudioSettings::~PersistentAudioSettings()
{
    audioDeviceManager->removeChangeListener (this);
}

void PersistentAudioSettings::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Nothing explicit was chosen or restored: the default device is not saved.
    auto state = audioDeviceManager->createStateXml();
    if (state == nullptr)
        return;

    const auto file = Pathfinder::getAudioPropertiesFile();
    const juce::XmlElement copy (*state);
    // A read-only file is the user's choice to keep the set-up as it is.
    const bool writable = ! file.existsAsFile() || file.hasWriteAccess();
    if (! writable || ! ValueTreeFile::writeXml (copy, file))
        DebugLog ("PersistentAudioSettings", "failed to update audio.properties file");
}
