#pragma once

#include "support/SimulatedInstrumentRig.h"

#include <vector>

/** The simulated instrument (firmware 1.2.3) with its folders known to the
    device instance under unchanged counters, so connecting lists nothing by
    itself. Tests set the instrument's answers, call prepare() and then
    device->start(). */
struct ConnectedInstrumentRig : SimulatedInstrumentRig
{
    /** Fills the instrument and builds the device instance; false when the
        pseudo-terminal or the folders could not be made. */
    bool prepare()
    {
        instrument.setSystemInfo (1, 2, 3, 1024 + 8);
        for (auto folder : { "/Songs", "/Presets/Drum", "/Presets/Bass", "/Presets/Chord", "/Presets/Lead",
                             "/SamplePools", "/SamplePools/Factory", "/SamplePools/User" })
            files.addFolder (folder);
        files.setCounter (SimulatedFileSystem::songCounterParameter, 3);
        files.setCounter (SimulatedFileSystem::presetCounterParameter, 5);
        files.setCounter (SimulatedFileSystem::samplePoolCounterParameter, 7);
        if (! prepareInstrumentAndDevice())
            return false;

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
};
