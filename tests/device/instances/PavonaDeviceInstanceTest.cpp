/*
 * Connects a device instance to a simulated serial instrument and follows the connection through
 * initComms, start and stop. The instrument is reached through a link in a temporary device
 * folder, which has to exist before the start. Connecting and sending take time, so their effects
 * are waited for, while the enabled flag is checked directly after each call.
 */
#include "device/instances/PavonaDeviceInstance.h"
#include "device/protocol/PavonaComm.h"
#include "support/LogLineRecorder.h"
#include "support/MessageLoopWait.h"
#include "support/ScopedDeviceFolders.h"
#include "support/SimulatedSerialInstrument.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
/** The instrument on a pseudo-terminal linked as an ACM device in a device
    folder of the temporary HOME, where the serial-port lister looks. */
struct PavonaDeviceInstanceTest : ::testing::Test
{
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs without
        // the folders or the instrument.
        ASSERT_TRUE (folders.ready);
        ASSERT_TRUE (instrument.isReady());
        instrument.setRepeatAnswersToResends (true);
        ASSERT_TRUE (instrument.createLink (folders.deviceFolder, "ttyACM0").exists());
    }

    // Destroys the device, and with it the connection, while the instrument and its folder still
    // exist.
    void TearDown() override { device.reset(); }

    static void settle()
    {
        // Keeps the message loop running for 300 ms, so that a request sent too early has time to
        // arrive before the test counts none.
        const auto until = juce::Time::getMillisecondCounter() + 300;
        MessageLoopWait::until ([until] { return juce::Time::getMillisecondCounter() >= until; }, 2000);
    }

    int connectedStatus() const
    {
        // A missing record or property also reads as 0, because an empty juce::var converts to 0.
        return (int) device->runtimeDeviceTree.getChildWithName ("CommProperties")["connectedStatus"];
    }

    // The order matters: the folders are made inside this home, and the device stands last so that
    // it is destroyed first.
    TemporaryHome home;
    ScopedDeviceFolders folders { home.getFolder() };
    SimulatedSerialInstrument instrument;
    juce::ValueTree persistentRoot { "PersistentRoot" }, runtimeRoot { "RuntimeRoot" };
    std::unique_ptr<PavonaDeviceInstance> device = std::make_unique<PavonaDeviceInstance>();
};
} // namespace

TEST_F (PavonaDeviceInstanceTest, InitCommsBuildsTheSecondGenerationConnectionThatStartConnectsAndStopEnds)
{
    LogLineRecorder log;
    device->init (persistentRoot, runtimeRoot);
    device->initAppData();
    device->initComms();

    auto* first = dynamic_cast<PavonaComm*> (device->comm.get());
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (device->runtimeDeviceTree.getChildWithName ("CommProperties").isValid());
    EXPECT_TRUE (device->runtimeDeviceTree.getChildWithName ("Lumo").isValid());
    EXPECT_FALSE (device->isConnectionEnabled()) << "no connection before start";
    settle();
    EXPECT_EQ (instrument.getRequestCount(), 0u);

    // A second initComms replaces the connection on the same trees.
    const auto records = device->runtimeDeviceTree.getNumChildren();
    // This destroys the connection that first points to, so first must not be used from here on.
    device->initComms();
    EXPECT_NE (dynamic_cast<PavonaComm*> (device->comm.get()), nullptr);
    EXPECT_EQ (device->runtimeDeviceTree.getNumChildren(), records) << "the records are reused, not added again";

    device->start();
    EXPECT_TRUE (device->isConnectionEnabled());
    ASSERT_TRUE (MessageLoopWait::until ([&] { return connectedStatus() == 1; }, 20000));
    EXPECT_TRUE (
        MessageLoopWait::until ([&] { return log.count ("(PavonaDeviceInstance) -> connectedStatus: 1") == 1; }, 5000));

    // Its file bindings reach the instrument.
    LumoDeviceProperties state (LumoDeviceProperties::LumoDevicePropertiesId);
    // A second wrapper on the device's own tree: the request travels to the connection through the
    // shared node, not through a direct call.
    state.wrap (device->runtimeDeviceTree);
    state.doFileCreateDirectory ("/SamplePools/User");
    EXPECT_TRUE (MessageLoopWait::until (
        [&]
        {
            // Other requests arrive as well, so the whole list is searched on each try instead of
            // only the latest one.
            for (const auto& r : instrument.getDistinctRequests())
                if (r.type() == SimulatedInstrument::typeSet && r.group() == 9 && r.parameter() == 8)
                    return true;
            return false;
        },
        10000));

    device->stop();
    EXPECT_FALSE (device->isConnectionEnabled());
    // The flag drops at once, but the status follows only when the connection has really ended.
    EXPECT_TRUE (MessageLoopWait::until ([&] { return connectedStatus() == 0; }, 20000));
}
