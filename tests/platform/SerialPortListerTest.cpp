/*
 * Builds an imitation device folder in a temporary directory and checks which entries the lister
 * reports, in what order and under which path. Links to one pseudo-terminal play the ACM devices,
 * empty files the other kinds.
 */
#include "platform/SerialPortLister.h"
#include "support/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST (SerialPortListerTest, ListsAcmEntriesByTheirOwnNamesAndResolvesById)
{
    PseudoTerminal pty;
    ASSERT_TRUE (pty.open());

    juce::TemporaryFile holder;
    const auto root = holder.getFile();
    const auto dev = root.getChildFile ("dev");
    const auto byId = dev.getChildFile ("serial/by-id");
    ASSERT_TRUE (byId.createDirectory());

    // Created first but expected last: the numbers are compared as numbers, where plain text order
    // would put ttyACM10 before ttyACM2.
    ASSERT_TRUE (pty.createLink (dev, "ttyACM10").exists());
    ASSERT_TRUE (pty.createLink (dev, "ttyACM2").exists());
    ASSERT_TRUE (dev.getChildFile ("ttyS0").create());
    ASSERT_TRUE (dev.getChildFile ("ttyUSB0").create());
    // by-id links point at ACM names (listed once) or at other devices (ignored).
    ASSERT_EQ (symlink ("../../ttyACM2", byId.getChildFile ("usb-Maker_Lumo-if00").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("../../ttyUSB0", byId.getChildFile ("usb-Other-if00").getFullPathName().toRawUTF8()), 0);
    // Dangles, since no ttyACM7 exists, and so adds no port although its target has an ACM name.
    ASSERT_EQ (symlink ("../../ttyACM7", byId.getChildFile ("usb-Gone-if00").getFullPathName().toRawUTF8()), 0);

    SerialPortLister lister (dev, byId);
    EXPECT_EQ (lister.getPortPaths(), (juce::StringArray { dev.getChildFile ("ttyACM2").getFullPathName(),
                                                           dev.getChildFile ("ttyACM10").getFullPathName() }));
    for (auto& path : lister.getPortPaths())
        EXPECT_TRUE (path.contains (SerialPortLister::usbSerialMarker));

    // Static state that outlives the lister using it, so the reset below must follow before other
    // code builds a lister without folders.
    SerialPortLister::setDefaultFolders (dev, byId);
    EXPECT_EQ (SerialPortLister().getPortPaths().size(), 2);
    SerialPortLister::resetDefaultFolders();

    EXPECT_TRUE (
        SerialPortLister (root.getChildFile ("missing"), root.getChildFile ("missing/by-id")).getPortPaths().isEmpty());
    root.deleteRecursively();
}
