/*
 * Sets up a throwaway home in which a started app finds a simulated instrument. The constructor
 * puts the instrument's link in a device folder and names that folder in the process environment,
 * which child processes inherit; the destructor removes the variable again. Bulk transfer and file
 * system simulations can then be attached to the same instrument, and the log is read from under
 * the home's folder.
 */
#include "ConnectedAppHome.h"

#include "support/InstrumentAnswers.h"

#include <cstdlib>

// The path is built from home, so home must stay declared before log in the class.
ConnectedAppHome::ConnectedAppHome() : log (home.getFolder().getChildFile ("Documents/Nuvrasol/Lumo/LumoDebugLog.txt"))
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

void ConnectedAppHome::holdSynchronisationOpen (int sampleSets, int stepDelayMs)
{
    bulk = std::make_unique<SimulatedBulkEndpoint> (instrument, 1024);
    // The file system is built on the bulk endpoint, so the endpoint has to exist first.
    files = std::make_unique<SimulatedFileSystem> (instrument, *bulk);
    files->addFolder ("/SamplePools/User");
    for (int i = 0; i < sampleSets; ++i)
        files->addFolder ("/SamplePools/User/Set" + std::to_string (i));
    constexpr int systemGroup = 1;
    for (auto [type, parameter] :
         { std::pair<uint8_t, uint16_t> { SimulatedInstrument::typeSet, SimulatedBulkEndpoint::chunkParameter },
           { SimulatedInstrument::typeSet, SimulatedBulkEndpoint::processParameter },
           { SimulatedInstrument::typeGet, SimulatedBulkEndpoint::rxStatusParameter },
           { SimulatedInstrument::typeSet, SimulatedBulkEndpoint::preparePullParameter },
           { SimulatedInstrument::typeGet, SimulatedBulkEndpoint::txStatusParameter } })
        instrument.setAnswerDelay (type, systemGroup, parameter, stepDelayMs);
}

juce::String ConnectedAppHome::readLog() const
{
    return log.existsAsFile() ? log.loadFileAsString() : juce::String();
}

void ConnectedAppHome::forgetLog() const
{
    log.deleteFile();
}
