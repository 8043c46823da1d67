#pragma once

#include "device/instances/PavonaDeviceInstance.h"
#include "foundation/TemporaryHome.h"
#include "support/InstrumentAnswers.h"
#include "support/LogLineRecorder.h"
#include "support/ScopedDeviceFolders.h"
#include "support/SimulatedBulkEndpoint.h"
#include "support/SimulatedFileSystem.h"
#include "support/SimulatedSerialInstrument.h"

#include <memory>
#include <vector>

/** A device instance over the real link to the simulated instrument
    ("PV20000001", firmware 1.2.3) on a pseudo-terminal, found as ttyACM0 in
    the temporary HOME's device folder. The instrument's folders are known
    with unchanged counters, so connecting lists nothing by itself. Tests
    set the instrument's answers, call prepare() and then device->start(). */
struct ConnectedInstrumentRig
{
    static inline const juce::String serial { "PV20000001" };

    /** Fills the instrument and builds the device instance; false when the
        pseudo-terminal or the folders could not be made. */
    bool prepare()
    {
        if (! folders.ready || ! instrument.isReady())
            return false;
        instrument.setRepeatAnswersToResends (true);
        instrument.setSerialNumber (serial);
        instrument.setSystemInfo (1, 2, 3, 1024 + 8);
        answerPollsAndConnectionRequests (instrument);
        for (auto folder : { "/Songs", "/Presets/Drum", "/Presets/Bass", "/Presets/Chord", "/Presets/Lead",
                             "/SamplePools", "/SamplePools/Factory", "/SamplePools/User" })
            files.addFolder (folder);
        files.setCounter (SimulatedFileSystem::songCounterParameter, 3);
        files.setCounter (SimulatedFileSystem::presetCounterParameter, 5);
        files.setCounter (SimulatedFileSystem::samplePoolCounterParameter, 7);
        if (! instrument.createLink (folders.deviceFolder, "ttyACM0").exists())
            return false;

        device->init (persistentRoot, runtimeRoot);
        device->initAppData();
        device->initComms();
        device->initContent();
        auto& counters = device->directoryCounters;
        counters.addOrSetDeviceDirCounter (serial, DirectoryCounters::songDirId, 3);
        counters.addOrSetDeviceDirCounter (serial, DirectoryCounters::presetDirId, 5);
        counters.addOrSetDeviceDirCounter (serial, DirectoryCounters::samplePoolDirId, 7);
        return true;
    }

    /** The distinct SETs of a setting with their data, in order. */
    std::vector<std::vector<uint8_t>> setsOf (uint8_t group, uint16_t parameter) const
    {
        std::vector<std::vector<uint8_t>> found;
        for (const auto& r : instrument.getDistinctRequests())
            if (r.type() == SimulatedInstrument::typeSet && r.group() == group && r.parameter() == parameter)
                found.push_back (r.data());
        return found;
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
