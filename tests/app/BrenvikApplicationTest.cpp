#include "app/BrenvikApplication.h"

#include <gtest/gtest.h>

TEST (BrenvikApplication, UsbMidiIsABareCaseSensitiveWord)
{
    const struct
    {
        const char* commandLine;
        bool allowed;
    } cases[] = {
        { "usbmidi", true },
        { "  usbmidi\t", true },
        { "\"usbmidi\"", true },
        { "-psn_0_1234 usbmidi other", true },
        { "a\r\nusbmidi", true },
        { "", false },
        { "--usbmidi", false },
        { "-usbmidi", false },
        { "USBMIDI", false },
        { "UsbMidi", false },
        { "usbmidi2", false },
        { "\"usbmidi other\"", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BrenvikApplication::hasUsbMidiArgument (c.commandLine), c.allowed) << c.commandLine;
}

TEST (BrenvikApplication, OpenGLUnlessTheProcessorIsExactlyAppleM1)
{
    const struct
    {
        const char* model;
        bool attach;
    } cases[] = {
        { "Apple M1", false }, { "apple m1", false }, { "APPLE m1", false }, { "Apple M1 Pro", true },
        { "Apple M1 ", true }, { "Apple M2", true },  { "", true },          { "AMD EPYC", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BrenvikApplication::shouldAttachOpenGL (c.model), c.attach) << c.model;
}
