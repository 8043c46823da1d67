/*
 * Installs an Intel HEX firmware file on an STM32 chip in DFU mode by running dfu-util once per
 * step. performUpdate checks the file, splits it into one binary file per memory segment, finds
 * the device, patches its boot addresses in the option bytes and then sends the segments, the one
 * at the start of flash last. The steps share state and depend on that order: findDevice sets the
 * device id and alternate settings that each later command names, and readOptionBytes fills the
 * buffer that writeOptionBytes changes. The segment files stay in firmwareFolder until the
 * destructor deletes it.
 */
#include "firmware/DfuUpdaterUtility.h"

#include "firmware/IntelHexReader.h"
#include "platform/PlainFile.h"

namespace
{
const juce::String optionBytesFileName ("option_bytes.bin");
constexpr int optionByteResetMs = 2000;
constexpr int spacingAfterResetMs = 2000;

/** The decimal number right after "alt=" in line, or -1. */
int altNumber (const juce::String& line)
{
    // For "alt=1, name=..." this gives 1. With no digit after "alt=" the empty text converts to 0,
    // not -1.
    const auto at = line.indexOf ("alt=");
    if (at < 0)
        return -1;
    return line.substring (at + 4).initialSectionContainingOnly ("0123456789").getIntValue();
}

/** Up to 4 bytes at address from the first segment holding it. */
bool readWord (const IntelHexReader& reader, juce::uint32 address, juce::uint32& word)
{
    for (const auto& [start, bytes] : reader.segments)
    {
        // The end is exclusive and summed in 64 bits, because a segment may reach the top of the
        // address space: 0xFFFFFFF0 plus 16 bytes would wrap to 0 in 32 bits and exclude every
        // address.
        if (address < start || (juce::uint64) address >= (juce::uint64) start + bytes.size())
            continue;
        const auto offset = (size_t) (address - start);
        // The word must lie whole in this one segment: at offset 8 of 10 bytes only two are left,
        // so the result is false and no following segment is tried.
        if (bytes.size() - offset < 4)
            return false;
        // Assembled byte by byte, lowest address first, so the result doesn't depend on the host's
        // byte order: 78 56 34 12 gives 0x12345678.
        word = (juce::uint32) bytes[offset] | ((juce::uint32) bytes[offset + 1] << 8) |
               ((juce::uint32) bytes[offset + 2] << 16) | ((juce::uint32) bytes[offset + 3] << 24);
        return true;
    }
    return false;
}
} // namespace

DfuUpdaterUtility::DfuUpdaterUtility() : FirmwareUpdaterUtility ("DFU", "dfu-util-mac/dfu-util") {}

DfuUpdaterUtility::~DfuUpdaterUtility()
{
    // The folder is unset until writeSegments has run, so an unused updater deletes nothing.
    if (firmwareFolder != juce::File())
        firmwareFolder.deleteRecursively();
}

juce::String DfuUpdaterUtility::hexAddress (juce::uint32 value)
{
    // No leading zeros are added: 0x08000000 becomes "0x8000000". Segment file names and tool
    // arguments both use this form.
    return "0x" + juce::String::toHexString ((juce::int64) value);
}

juce::File DfuUpdaterUtility::getSegmentFile (juce::uint32 address) const
{
    return firmwareFolder.getChildFile (hexAddress (address) + ".bin");
}

juce::StringArray DfuUpdaterUtility::toolArguments (int alt, const juce::String& addressSpec, bool upload,
                                                    const juce::File& file) const
{
    // -U reads from the device into the file and -D writes the file to the device; addressSpec
    // holds the address and its colon-separated modifiers.
    return {
        "-d", deviceId, "-a", juce::String (alt), "-s", addressSpec, upload ? "-U" : "-D", file.getFullPathName()
    };
}

bool DfuUpdaterUtility::performUpdate (const juce::String&, const juce::File& file, juce::Thread* thread)
{
    // The serial port is ignored, since the device is found over USB. These early refusals return
    // false without an error message.
    if (! PlainFile::isPlain (file) || updaterFile.getFullPathName().isEmpty() || ! updaterFile.existsAsFile() ||
        isStopRequested (thread))
        return false;

    juce::MemoryBlock text;
    IntelHexReader reader;
    if (! PlainFile::read (file, text, maximumHexFileBytes) || ! reader.parse (text.getData(), text.getSize()))
    {
        error ("Invalid Firmware file found. Bad file format - " + name);
        return false;
    }

    juce::uint32 signature = 0;
    // Firmware lacking the expected signature is turned away before a file is written or the
    // device is touched.
    if (! readWord (reader, signatureAddress, signature) || signature != firmwareSignature)
    {
        error ("Invalid Firmware file found. Signature not found - " + name);
        return false;
    }

    const auto written = writeSegments (file, reader);

    // This is the method's last own look at a stop request, ahead of the steps that change the
    // device.
    if (isStopRequested (thread))
        return false;

    if (! findDevice())
    {
        error ("Unable to find device in DFU mode");
        return false;
    }
    if (! readOptionBytes())
    {
        error ("Unable to read option bytes from device");
        return false;
    }
    if (! writeOptionBytes())
    {
        error ("Unable to write option bytes to device");
        return false;
    }

    // The chip resets after its option bytes are written.
    juce::Thread::sleep (optionByteResetMs);
    minTimeBetweenCommands = spacingAfterResetMs;

    const LineCallback toLog = [this] (const juce::String& line) { log (line); };
    for (const auto address : written)
    {
        // Held back for the final command, which also makes the device leave DFU mode; after that
        // it would take no more segments.
        if (address == flashStart)
            continue;
        if (! sendFileToDevice (address, getSegmentFile (address), false, toLog))
        {
            error ("Unable to send memory segment to device '" + hexAddress (address) + "'");
            return false;
        }
    }

    if (! sendFileToDevice (flashStart, getSegmentFile (flashStart), true, toLog))
    {
        error ("Unable to send memory segment to device '" + hexAddress (flashStart) + "'");
        return false;
    }
    return true;
}

juce::Array<juce::uint32> DfuUpdaterUtility::writeSegments (const juce::File& file, const IntelHexReader& reader)
{
    // The folder lies beside the firmware file. One already there is removed first, so segments of
    // an earlier run can't mix with these.
    firmwareFolder = file.getParentDirectory().getChildFile ("firmware");
    if (firmwareFolder.exists())
        firmwareFolder.deleteRecursively();
    firmwareFolder.createDirectory();

    juce::Array<juce::uint32> written;
    reader.forEachSegment (
        [&] (juce::uint32 address, const uint8_t* bytes, size_t size)
        {
            const auto segmentFile = getSegmentFile (address);
            // The size is compared as well, so an address is returned only when its file holds the
            // whole segment.
            if (segmentFile.replaceWithData (bytes, size) && segmentFile.getSize() == (juce::int64) size)
                written.add (address);
            else
                error ("Unable to write DFU Firmware segment file - " + segmentFile.getFullPathName());
        });
    return written;
}

bool DfuUpdaterUtility::findDevice()
{
    // -1 means not found yet; clearing both keeps a repeated search from using settings of an
    // earlier one.
    internalFlashAlt = -1;
    optionBytesAlt = -1;

    const auto exitCode = executeCommand (
        { "-l" },
        [this] (const juce::String& line)
        {
            if (! line.startsWith ("Found DFU"))
                return;
            // The id is the text between the brackets. It is taken before the internal flash check
            // below, so one line can supply both, and it is frozen once the flash setting is
            // known.
            if (internalFlashAlt == -1 && line.contains ("serial=\"STM32FxSTM32\""))
                deviceId = line.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false);
            if (optionBytesAlt == -1 && line.contains ("name=\"@Option Bytes"))
                optionBytesAlt = altNumber (line);
            if (internalFlashAlt == -1 && line.contains ("name=\"@Internal Flash"))
                internalFlashAlt = altNumber (line);
        });

    return exitCode == 0 && deviceId.isNotEmpty() && internalFlashAlt >= 0 && optionBytesAlt >= 0;
}

bool DfuUpdaterUtility::readOptionBytes()
{
    const auto file = firmwareFolder.getChildFile (optionBytesFileName);
    // Reading needs an explicit length, so the form is address:length:force.
    const auto spec = hexAddress (optionBytesAddress) + ":" + juce::String (optionBytesLength) + ":force";
    // Emptied first, so that a failed read can't leave an earlier run's bytes to be written back.
    optionBytes.reset();

    // Both boot-address fields must lie inside what was read.
    const auto needed = (size_t) juce::jmax (bootAddress0Offset, bootAddress1Offset) + 2;
    if (executeCommand (toolArguments (optionBytesAlt, spec, true, file), {}) == 0 &&
        file.loadFileAsData (optionBytes) && optionBytes.getSize() >= needed)
        return true;

    error ("Options bytes not read - " + file.getFullPathName());
    return false;
}

bool DfuUpdaterUtility::writeOptionBytes()
{
    // Needs a successful readOptionBytes, whose size check keeps these offsets inside the buffer.
    // Both boot addresses get the same value, low byte first, and the other bytes go back as they
    // were read.
    auto* bytes = static_cast<juce::uint8*> (optionBytes.getData());
    for (const auto offset : { bootAddress0Offset, bootAddress1Offset })
    {
        bytes[offset] = (juce::uint8) (bootAddress & 0xFF);
        bytes[offset + 1] = (juce::uint8) (bootAddress >> 8);
    }

    const auto file = firmwareFolder.getChildFile (optionBytesFileName);
    if (! file.replaceWithData (optionBytes.getData(), optionBytes.getSize()))
    {
        error ("Unable to create optionBytes file");
        return false;
    }

    // will-reset tells dfu-util to expect the device to reset after this write.
    const auto spec = hexAddress (optionBytesAddress) + ":will-reset:force";
    return executeCommand (toolArguments (optionBytesAlt, spec, false, file), {}) == 0;
}

bool DfuUpdaterUtility::sendFileToDevice (juce::uint32 address, const juce::File& segmentFile, bool leave,
                                          const LineCallback& onLine)
{
    currentSegmentAddress = address;
    // For 0x08000000 with leave set this gives "0x8000000:force:leave".
    const auto spec = hexAddress (address) + ":force" + (leave ? ":leave" : "");
    return executeCommand (toolArguments (internalFlashAlt, spec, false, segmentFile), onLine) == 0;
}
