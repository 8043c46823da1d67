#include "ConnectedAppHome.h"

#include "support/InstrumentAnswers.h"

#include <cstdlib>

ConnectedAppHome::ConnectedAppHome()
    : log (home.getFolder().getChildFile ("Documents/Nuvrasol/Lumo/LumoDebugLog.txt"))
{
    instrument.setRepeatAnswersToResends (true);
    instrument.setSerialNumber ("PV20000001");
    answerPollsAndConnectionRequests (instrument);
    const auto devices = home.getFolder().getChildFile ("devices");
    devices.createDirectory();
    instrument.createLink (devices, "ttyACM0");
    ::setenv ("LUMO2_SERIAL_DEVICE_FOLDER", devices.getFullPathName().toRawUTF8(), 1);
}

ConnectedAppHome::~ConnectedAppHome()
{
    ::unsetenv ("LUMO2_SERIAL_DEVICE_FOLDER");
}

juce::String ConnectedAppHome::readLog() const
{
    return log.existsAsFile() ? log.loadFileAsString() : juce::String();
}

void ConnectedAppHome::forgetLog() const
{
    log.deleteFile();
}
