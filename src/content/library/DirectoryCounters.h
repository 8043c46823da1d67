#pragma once

#include "foundation/ValueTreeWrapper.h"

/** The last directory write counter seen per instrument for its preset, song
    and sample-pool folders, with one-shot flags saying that the next change of
    a group comes from this application. Lives on the device's persisted tree,
    so an unchanged instrument is not relisted after a restart. */
class DirectoryCounters : public ValueTreeWrapper
{
public:
    static const juce::Identifier DirectoryCountersId;
    static const juce::Identifier DeviceDirectoryCountersId;
    static const juce::Identifier serialNumberId;
    static const juce::Identifier presetDirId;
    static const juce::Identifier songDirId;
    static const juce::Identifier samplePoolDirId;
    static const juce::Identifier skipPresetDirScanId;
    static const juce::Identifier skipSongDirScanId;
    static const juce::Identifier skipSamplePoolDirScanId;
    static const juce::Identifier forceDirScanId;

    DirectoryCounters();
    ~DirectoryCounters() override = default;

    /** Stores the counter, adding the instrument's child when it has none. */
    void addOrSetDeviceDirCounter (const juce::String& serialNumber, const juce::Identifier& counterId, int value,
                                   juce::UndoManager* = nullptr);

    /** Each sets its flag on the instrument's child; nothing when it has none. */
    void setSkipPresetDirScan (const juce::String& serialNumber, bool flag);
    void setSkipSongDirScan (const juce::String& serialNumber, bool flag);
    void setSkipSamplePoolDirScan (const juce::String& serialNumber, bool flag);

    bool getSkipDirScan (const juce::String& serialNumber, const juce::Identifier& flagId) const;

    /** The stored counter; -1 when none is stored. An instrument can report
        FFFFFFFF, which reads as -1 too: hasDirCounter tells them apart. */
    int getDirCounter (const juce::String& serialNumber, const juce::Identifier& counterId) const;
    bool hasDirCounter (const juce::String& serialNumber, const juce::Identifier& counterId) const;

    /** True when a counter is stored and equals the reported one. */
    bool isDirCounterUnchanged (const juce::String& serialNumber, const juce::Identifier& counterId,
                                int reported) const;

    juce::ValueTree getDeviceChild (const juce::String& serialNumber) const;

private:
    void setFlag (const juce::String& serialNumber, const juce::Identifier& flagId, bool flag);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DirectoryCounters)
};
