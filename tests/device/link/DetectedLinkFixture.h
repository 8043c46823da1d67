#pragma once

#include "device/link/CommProperties.h"
#include "platform/SerialPortLister.h"
#include "platform/VolumeRoots.h"
#include "support/BulkTestComm.h"
#include "support/MessageLoopWait.h"
#include "support/SimulatedSerialInstrument.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

/** A link found the way the application finds it: the simulated instrument
    on a pseudo-terminal behind a link named like an ACM device in a
    device folder and an empty volume root, both inside a temporary HOME. A record of its own on the connection node enables the link and
    records every "connectedStatus" it hears. */
struct DetectedLinkFixture : public ::testing::Test, private juce::ValueTree::Listener
{
    void SetUp() override
    {
        base = home.getFolder();
        devFolder = base.getChildFile ("dev");
        volumeRoot = base.getChildFile ("media");
        ASSERT_TRUE (devFolder.createDirectory().wasOk());
        ASSERT_TRUE (volumeRoot.createDirectory().wasOk());
        SerialPortLister::setDefaultFolders (devFolder, devFolder.getChildFile ("serial/by-id"));
        VolumeRoots::set ({ volumeRoot });

        ASSERT_TRUE (instrument.isReady());
        comm = std::make_unique<BulkTestComm>();
    }

    void TearDown() override
    {
        if (client->isBound())
            client->valueTree.removeListener (this);
        comm.reset();
        SerialPortLister::resetDefaultFolders();
        VolumeRoots::set ({});
    }

    /** A fresh connection object, fresh trees and these volumes under the
        volume root, for tests that walk a table of cases. */
    void restartWith (const juce::StringArray& volumes)
    {
        if (client->isBound())
            client->valueTree.removeListener (this);
        client = std::make_unique<CommProperties>();
        auto init = comm->onDerivedInit;
        comm = std::make_unique<BulkTestComm>();
        comm->onDerivedInit = init;
        trees = TestDeviceTrees();
        {
            std::lock_guard<std::mutex> l (statusLock);
            statuses.clear();
        }
        volumeRoot.deleteRecursively();
        volumeRoot.createDirectory();
        for (const auto& v : volumes)
            volumeRoot.getChildFile (v).createDirectory();
    }

    /** Starts the connection object and hears its connection node. */
    void start()
    {
        comm->init (trees.persistent, trees.runtime);
        client->wrap (trees.runtime);
        client->valueTree.addListener (this);
    }

    /** Puts the instrument on the device folder as ttyACM0. */
    void plugIn() { ASSERT_NE (juce::File(), instrument.createLink (devFolder, "ttyACM0")); }

    void enable (bool shouldBeEnabled) { client->setValue (shouldBeEnabled, CommProperties::EnabledPropertyId, false); }

    bool waitForStatus (int status, int timeoutMs = 10000)
    {
        return MessageLoopWait::until ([&] { return (int) client->getConnectionStatus() == status; }, timeoutMs);
    }

    /** Plugs in, enables and waits for the connection. */
    void connect()
    {
        plugIn();
        start();
        enable (true);
        ASSERT_TRUE (waitForStatus (CommProperties::Connected));
    }

    std::vector<int> heardStatuses()
    {
        std::lock_guard<std::mutex> l (statusLock);
        return statuses;
    }

    bool heard (int status)
    {
        const auto all = heardStatuses();
        return std::find (all.begin(), all.end(), status) != all.end();
    }

    static bool criticalErrorReported (const juce::String& text)
    {
        return CommProperties::getCriticalCommsErrors().contains (text);
    }

    TemporaryHome home;
    juce::File base, devFolder, volumeRoot;
    TestDeviceTrees trees;
    SimulatedSerialInstrument instrument;
    std::unique_ptr<BulkTestComm> comm;
    std::unique_ptr<CommProperties> client = std::make_unique<CommProperties>();

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        if (tree == client->valueTree && property == CommProperties::ConnectionStatusPropertyId)
        {
            std::lock_guard<std::mutex> l (statusLock);
            statuses.push_back ((int) tree.getProperty (property));
        }
    }

    std::mutex statusLock;
    std::vector<int> statuses;
};
