#pragma once

#include "device/instances/PavonaDeviceInstance.h"
#include "support/InstrumentAnswers.h"
#include "support/LogLineRecorder.h"
#include "support/ScopedDeviceFolders.h"
#include "support/SimulatedBulkEndpoint.h"
#include "support/SimulatedFileSystem.h"
#include "support/SimulatedSerialInstrument.h"
#include "support/TemporaryHome.h"

#include <memory>

/** A device instance and the simulated instrument ("PV20000001") on a
    pseudo-terminal, found as ttyACM0 in the temporary HOME's device folder,
    with its file system behind the bulk endpoint. Tests fill the
    instrument's files, call prepareInstrumentAndDevice() and then
    device->start(). */
struct SimulatedInstrumentRig
{
    static inline const juce::String serial { "PV20000001" };

    /** Makes the instrument answer polls and connection requests under its
        serial number, links it and initialises the device instance (not
        started); false when the pseudo-terminal or the folders could not be
        made. */
    bool prepareInstrumentAndDevice()
    {
        if (! folders.ready || ! instrument.isReady())
            return false;
        instrument.setRepeatAnswersToResends (true);
        instrument.setSerialNumber (serial);
        answerPollsAndConnectionRequests (instrument);
        if (! instrument.createLink (folders.deviceFolder, "ttyACM0").exists())
            return false;

        device->init (persistentRoot, runtimeRoot);
        device->initAppData();
        device->initComms();
        device->initContent();
        return true;
    }

    LogLineRecorder log;
    TemporaryHome home;
    ScopedDeviceFolders folders { home.getFolder() };
    SimulatedSerialInstrument instrument;
    SimulatedBulkEndpoint bulk { instrument, 1024 };
    SimulatedFileSystem files { instrument, bulk };
    juce::ValueTree persistentRoot { "PersistentRoot" }, runtimeRoot { "RuntimeRoot" };
    std::unique_ptr<PavonaDeviceInstance> device = std::make_unique<PavonaDeviceInstance>();
};
