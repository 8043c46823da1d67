/*
 * Runs whole firmware updates against a shell script in place of dfu-util, and checks the command
 * lines it was given, the files left for it and the errors reported. A test writes an Intel HEX
 * image into a temporary home, gives the updater the script and the callbacks through prepare,
 * then calls performUpdate. The script's listing decides which chip is found, and its recorded
 * runs show how far an update went before it stopped.
 */
#include "firmware/DfuUpdaterUtility.h"
#include "support/StandInTool.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// One line of Intel HEX: length, 16-bit address, type, data and a checksum that brings the sum of
// the bytes to zero modulo 256. For type 4 with data 08 00 the bytes 02 00 00 04 08 00 add up to
// 0x0E, so the line ends in F2. The length is a single byte, so the data must not exceed 255
// bytes.
juce::String record (int address, int type, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock all;
    const juce::uint8 head[] = { (juce::uint8) bytes.getSize(), (juce::uint8) (address >> 8), (juce::uint8) address,
                                 (juce::uint8) type };
    all.append (head, 4);
    all.append (bytes.getData(), bytes.getSize());
    int sum = 0;
    juce::String text (":");
    for (size_t i = 0; i < all.getSize(); ++i)
    {
        // The cast keeps bytes from 0x80 up from counting as negative where char is signed.
        sum += (juce::uint8) all[i];
        text << juce::String::toHexString ((juce::uint8) all[i]).paddedLeft ('0', 2).toUpperCase();
    }
    return text + juce::String::toHexString ((-sum) & 0xFF).paddedLeft ('0', 2).toUpperCase() + "\r\n";
}

// Lowest byte first: 0x12345678 becomes 78 56 34 12.
juce::MemoryBlock word (juce::uint32 v)
{
    const juce::uint8 b[] = { (juce::uint8) v, (juce::uint8) (v >> 8), (juce::uint8) (v >> 16),
                              (juce::uint8) (v >> 24) };
    return { b, 4 };
}

/** An image of segments (absolute address to bytes) as Intel HEX text. */
juce::String hexImage (const std::map<juce::uint32, juce::MemoryBlock>& segments)
{
    juce::String text;
    for (const auto& [address, bytes] : segments)
    {
        // A data record holds only the low 16 bits of its address, so a type 4 record with the
        // high 16 goes before it: 0x08020000 becomes 0802 and offset 0000. Each segment is a
        // single data record and must not cross a 64 KB boundary.
        const juce::uint8 upper[] = { (juce::uint8) (address >> 24), (juce::uint8) (address >> 16) };
        text << record (0, 4, { upper, 2 }) << record ((int) (address & 0xFFFF), 0, bytes);
    }
    return text + ":00000001FF\r\n";
}

// The shell's printf repeats its format for each quoted argument, giving one line apiece.
// Alternate setting 1 comes before 0, so a setting's place in the list is not its number.
const char* listing = "printf '%s\\n' 'Opening DFU capable USB device...' "
                      "'Found DFU: [0483:df11] ver=2200, devnum=5, cfg=1, intf=0, path=\"1-1\", alt=1, "
                      "name=\"@Option Bytes  /0x1FFF0000/01*040 e\", serial=\"STM32FxSTM32\"' "
                      "'Found DFU: [0483:df11] ver=2200, devnum=5, cfg=1, intf=0, path=\"1-1\", alt=0, "
                      "name=\"@Internal Flash  /0x08000000/04*016Kg\", serial=\"STM32FxSTM32\"'";

/** A stand-in dfu-util: lists one chip (or what it is told), answers a read
    with 44 option bytes, and succeeds. */
juce::String dfuBody (const juce::String& list)
{
    // In the updater's calls the options -d, -a and -s with their values fill $1 to $6, which puts
    // -U or -D in $7 and the file in $8. A change to that order would leave the read unanswered.
    // Writes fall through to the last exit.
    return "if [ \"$1\" = -l ]; then " + list +
           "; exit 0; fi\n"
           "if [ \"$7\" = -U ]; then head -c 44 /dev/zero > \"$8\"; fi\n"
           "exit 0";
}

struct DfuUpdaterUtilityTest : ::testing::Test
{
    // Declared first because the paths below are built from it; the folder itself is created by
    // each test.
    TemporaryHome home;
    juce::File folder = home.getFolder().getChildFile ("update");
    juce::File hex = folder.getChildFile ("stm32.hex");
    juce::StringArray errors, logged;

    void prepare (DfuUpdaterUtility& updater, const StandInTool& tool)
    {
        updater.updaterFile = tool.getFile();
        updater.onError = [this] (const juce::String& e) { errors.add (e); };
        updater.onLog = [this] (const juce::String& l) { logged.add (l); };
    }
};
} // namespace

TEST_F (DfuUpdaterUtilityTest, SendsEverySegmentWithTheStartOfFlashLast)
{
    const juce::MemoryBlock start ("0123456789abcdef", 16), high ("HIGH", 4);
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (hex.replaceWithText (
        hexImage ({ { 0x08000000, start },
                    { DfuUpdaterUtility::signatureAddress, word (DfuUpdaterUtility::firmwareSignature) },
                    { 0x08020000, high } })));
    // A folder left from an earlier update is emptied first.
    ASSERT_TRUE (folder.getChildFile ("firmware/stale.bin").create().wasOk());

    StandInTool tool (home.getFolder().getChildFile ("tools/dfu-util"), dfuBody (listing));
    // Outlives the updater, so that the folder can be looked for once the updater is gone.
    juce::File firmwareFolder;
    {
        DfuUpdaterUtility updater;
        prepare (updater, tool);
        ASSERT_TRUE (updater.performUpdate ("/dev/ttyACM0", hex, nullptr)) << errors.joinIntoString ("\n");
        EXPECT_TRUE (errors.isEmpty());

        firmwareFolder = updater.firmwareFolder;
        EXPECT_EQ (folder.getChildFile ("firmware"), firmwareFolder);
        const auto f = [&] (const char* name) { return firmwareFolder.getChildFile (name).getFullPathName(); };
        // The option bytes are read and written back before any flash is sent. The segments then
        // go in ascending order, except that 0x8000000 is held to the end and carries leave, which
        // makes the chip quit DFU mode and so can only be on the last command. Addresses lose
        // their leading zero in both commands and file names.
        const std::vector<juce::StringArray> expected {
            { "-l" },
            { "-d", "0483:df11", "-a", "1", "-s", "0x1fff0000:44:force", "-U", f ("option_bytes.bin") },
            { "-d", "0483:df11", "-a", "1", "-s", "0x1fff0000:will-reset:force", "-D", f ("option_bytes.bin") },
            { "-d", "0483:df11", "-a", "0", "-s", "0x800fff0:force", "-D", f ("0x800fff0.bin") },
            { "-d", "0483:df11", "-a", "0", "-s", "0x8020000:force", "-D", f ("0x8020000.bin") },
            { "-d", "0483:df11", "-a", "0", "-s", "0x8000000:force:leave", "-D", f ("0x8000000.bin") },
        };
        EXPECT_EQ (expected, tool.runs());

        EXPECT_FALSE (firmwareFolder.getChildFile ("stale.bin").exists());
        juce::MemoryBlock written;
        ASSERT_TRUE (firmwareFolder.getChildFile ("0x8000000.bin").loadFileAsData (written));
        EXPECT_EQ (start, written);
        juce::MemoryBlock options;
        ASSERT_TRUE (firmwareFolder.getChildFile ("option_bytes.bin").loadFileAsData (options));
        ASSERT_EQ (44u, options.getSize());
        // The script answered with zeros, so the 0x40 in bytes 16 and 24 was put there by the
        // updater.
        for (const auto offset : { 16, 24 })
        {
            EXPECT_EQ (0x40, (juce::uint8) options[(size_t) offset]);
            EXPECT_EQ (0x00, (juce::uint8) options[(size_t) offset + 1]);
        }
        EXPECT_EQ (2000, updater.minTimeBetweenCommands);
        EXPECT_EQ (0, updater.internalFlashAlt);
        EXPECT_EQ (1, updater.optionBytesAlt);
    }
    // The updater's destruction removes the folder, which is why its files are examined inside the
    // scope above.
    EXPECT_FALSE (firmwareFolder.exists());
}

TEST_F (DfuUpdaterUtilityTest, AnImageWithoutItsSignatureIsRefusedBeforeAnyToolRuns)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    StandInTool tool (home.getFolder().getChildFile ("tools/dfu-util"), dfuBody (listing));
    const auto signature = word (DfuUpdaterUtility::firmwareSignature);

    // The second case has the right word at the wrong address, so finding the signature anywhere
    // in the image is not enough. The first has only two of its four bytes.
    const struct
    {
        const char* what;
        juce::String text;
        const char* error;
    } cases[] = {
        { "two signature bytes", hexImage ({ { DfuUpdaterUtility::signatureAddress, { signature.getData(), 2 } } }),
          "Invalid Firmware file found. Signature not found - DFU" },
        { "no data at the signature address", hexImage ({ { 0x08000000, signature } }),
          "Invalid Firmware file found. Signature not found - DFU" },
        { "another word there", hexImage ({ { DfuUpdaterUtility::signatureAddress, word (0x12345678) } }),
          "Invalid Firmware file found. Signature not found - DFU" },
        { "not Intel HEX", "hello", "Invalid Firmware file found. Bad file format - DFU" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The fixture's list lasts across the cases, and each expects exactly one error.
        errors.clear();
        ASSERT_TRUE (hex.replaceWithText (c.text));
        DfuUpdaterUtility updater;
        prepare (updater, tool);
        EXPECT_FALSE (updater.performUpdate ({}, hex, nullptr));
        EXPECT_EQ ((juce::StringArray { c.error }), errors);
        EXPECT_TRUE (tool.runs().empty());
    }
}

TEST_F (DfuUpdaterUtilityTest, AnImageThatIsALinkIsNeitherReadNorHandedToTheTool)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    StandInTool tool (home.getFolder().getChildFile ("tools/dfu-util"), dfuBody (listing));
    const auto elsewhere = home.getFolder().getChildFile ("elsewhere.hex");
    ASSERT_TRUE (elsewhere.replaceWithText (
        hexImage ({ { DfuUpdaterUtility::signatureAddress, word (DfuUpdaterUtility::firmwareSignature) } })));
    // The first target is a valid image, so only the link can be the reason to refuse it. The
    // second never ends, so reading it to its end would hang the test.
    for (const auto& pointsTo : { elsewhere, juce::File ("/dev/zero") })
    {
        SCOPED_TRACE (pointsTo.getFullPathName());
        // The link is made at hex and points to pointsTo; true lets the second pass replace the
        // first link.
        ASSERT_TRUE (pointsTo.createSymbolicLink (hex, true));
        DfuUpdaterUtility updater;
        prepare (updater, tool);
        EXPECT_FALSE (updater.performUpdate ({}, hex, nullptr));
        EXPECT_TRUE (tool.runs().empty());
    }
}

TEST_F (DfuUpdaterUtilityTest, AChipIsFoundOnlyByItsSerialAndBothAlternateSettings)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (hex.replaceWithText (
        hexImage ({ { DfuUpdaterUtility::signatureAddress, word (DfuUpdaterUtility::firmwareSignature) } })));

    // Names and settings are as wanted and only the serial differs, so the update stops after the
    // listing.
    const juce::String otherSerial = "printf '%s\\n' 'Found DFU: [0483:df11] alt=1, name=\"@Option Bytes  /x\", "
                                     "serial=\"OTHER\"' 'Found DFU: [0483:df11] alt=0, name=\"@Internal Flash  /x\", "
                                     "serial=\"OTHER\"'";
    // The middle line has no device id or serial and starts in lower case; its alt=9 must not
    // replace the 7 that follows.
    const juce::String optionBytesLast = "printf '%s\\n' 'Found DFU: [1234:5678] alt=3, name=\"@Internal Flash  /x\", "
                                         "serial=\"STM32FxSTM32\"' 'found DFU: alt=9, name=\"@Option Bytes\"' "
                                         "'Found DFU: [1234:5678] alt=7, name=\"@Option Bytes  /x\", "
                                         "serial=\"STM32FxSTM32\"'";
    {
        StandInTool tool (home.getFolder().getChildFile ("tools/a"), dfuBody (otherSerial));
        DfuUpdaterUtility updater;
        prepare (updater, tool);
        EXPECT_FALSE (updater.performUpdate ({}, hex, nullptr));
        EXPECT_EQ ((juce::StringArray { "Unable to find device in DFU mode" }), errors);
        EXPECT_EQ (1u, tool.runs().size());
    }
    {
        // Option bytes listed after the flash still count; an answer too short
        // to hold both boot-address fields writes nothing to the chip.
        errors.clear();
        // Twenty bytes hold the field at 16 but not the one at 24, which needs at least 26.
        StandInTool tool (home.getFolder().getChildFile ("tools/b"),
                          dfuBody (optionBytesLast).replace ("head -c 44", "head -c 20"));
        DfuUpdaterUtility updater;
        prepare (updater, tool);
        EXPECT_FALSE (updater.performUpdate ({}, hex, nullptr));
        EXPECT_EQ (3, updater.internalFlashAlt);
        EXPECT_EQ (7, updater.optionBytesAlt);
        EXPECT_EQ (juce::String ("1234:5678"), updater.deviceId);
        EXPECT_EQ ((juce::StringArray { "Options bytes not read - " +
                                            updater.firmwareFolder.getChildFile ("option_bytes.bin").getFullPathName(),
                                        "Unable to read option bytes from device" }),
                   errors);
        // The listing and the read, with no write after them.
        EXPECT_EQ (2u, tool.runs().size());
    }
}
