#pragma once

#include "firmware/FirmwareUpdaterUtility.h"

class IntelHexReader;

/** Writes STM32 firmware given as an Intel HEX file (".hex") to a chip
    waiting in its USB DFU bootloader, with dfu-util: checks the image's
    signature word, writes each memory segment to a file of its own in the
    folder "firmware" beside the ".hex", finds the chip in the tool's
    listing, points both boot addresses of the option bytes at the
    application, and sends every segment, the one at the start of flash last
    with the request to leave DFU mode. */
class DfuUpdaterUtility : public FirmwareUpdaterUtility
{
public:
    static constexpr juce::uint32 flashStart = 0x08000000;
    static constexpr juce::uint32 signatureAddress = 0x0800FFF0;
    /** The word every image built for this instrument holds at signatureAddress. */
    static constexpr juce::uint32 firmwareSignature = 0x4E565241;
    /** The largest ".hex" read: the text of any image this chip's flash can
        hold, with room to spare (a package holds no larger file either). */
    static constexpr juce::int64 maximumHexFileBytes = 16 * 1024 * 1024;

    DfuUpdaterUtility();
    ~DfuUpdaterUtility() override;

    bool performUpdate (const juce::String& serialPortName, const juce::File& file, juce::Thread* thread) override;
    juce::StringArray getAllowedExtensions() const override { return { ".hex" }; }
    bool isDfuRequired() const override { return true; }

    /** "0x" + lower-case hex digits without leading zeros. */
    static juce::String hexAddress (juce::uint32 value);

    /** The segment file of an address inside firmwareFolder. */
    juce::File getSegmentFile (juce::uint32 address) const;

    juce::uint16 bootAddress = 0x0040;
    int optionBytesLength = 44;
    juce::uint32 optionBytesAddress = 0x1FFF0000;
    juce::uint16 bootAddress0Offset = 16;
    juce::uint16 bootAddress1Offset = 24;
    juce::uint32 currentSegmentAddress = 0;
    int internalFlashAlt = -1;
    int optionBytesAlt = -1;
    juce::MemoryBlock optionBytes;
    juce::File firmwareFolder;
    juce::String deviceId;

private:
    juce::Array<juce::uint32> writeSegments (const juce::File& file, const IntelHexReader& reader);
    bool findDevice();
    bool readOptionBytes();
    bool writeOptionBytes();
    bool sendFileToDevice (juce::uint32 address, const juce::File& segmentFile, bool leave, const LineCallback& onLine);
    juce::StringArray toolArguments (int alt, const juce::String& addressSpec, bool upload,
                                     const juce::File& file) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DfuUpdaterUtility)
};
