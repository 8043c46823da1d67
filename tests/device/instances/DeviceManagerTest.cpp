/*
 * Takes a device manager from binding its root trees through building the device list and starting
 * devices to destroying its entries, and checks the order in which that happens. Recording
 * subclasses of the flavour, the device and the manager push words into one event list, which the
 * fixture owns and the tests compare with an expected sequence. They hold that list by reference,
 * so it has to outlive the manager and whatever the manager owns. The last test leaves the fixture
 * aside and checks the manager's own builders.
 */
#include "device/instances/DeviceManager.h"
#include "device/instances/LumoDeviceInstance.h"
#include "device/instances/PavonaDeviceInstance.h"
#include "support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Events = std::vector<juce::String>;

/** A UI flavour that records what the manager does with it. */
struct RecordingUi : UiInstance
{
    RecordingUi (const juce::Identifier& id, Events& e) : UiInstance (id), events (e) {}
    // Pushing from the destructor shows when the flavour dies in relation to its device, which
    // pushes into the same list.
    ~RecordingUi() override { events.push_back ("ui destroyed"); }
    void initDerived() override { events.push_back ("ui initDerived"); }
    juce::String getHomeViewName() override { return "Slider"; }
    void registerViews (ViewController*) override {}
    Events& events;
};

/** A Pavona instance that records its init calls and its destruction. */
struct RecordingDevice : PavonaDeviceInstance
{
    explicit RecordingDevice (Events& e) : events (e) {}
    ~RecordingDevice() override { events.push_back ("device destroyed"); }
    // Records before forwarding, so the list shows the order in which calls begin, even if the
    // base class makes further recorded calls.
    void init (const juce::ValueTree& p, const juce::ValueTree& r) override
    {
        events.push_back ("init");
        PavonaDeviceInstance::init (p, r);
    }
    void initAppData() override
    {
        events.push_back ("initAppData");
        PavonaDeviceInstance::initAppData();
    }
    void initComms() override
    {
        events.push_back ("initComms");
        PavonaDeviceInstance::initComms();
    }
    // This and initContent record without calling the base class, so no updater service is made
    // and no factory content is unpacked here. The other overrides forward, because the tests look
    // at the trees and the connection that they make.
    void initFwUpdater() override { events.push_back ("initFwUpdater"); }
    void initContent() override { events.push_back ("initContent"); }
    void start() override
    {
        events.push_back ("start");
        PavonaDeviceInstance::start();
    }
    Events& events;
};

struct RecordingManager : DeviceManager
{
    explicit RecordingManager (Events& e) : events (e) {}
    // Swaps in the recording device for one id and leaves the rest to the base class, so an
    // unknown id still gets the manager's own answer, which is null.
    std::unique_ptr<DeviceInstance> createDeviceInstance (const juce::Identifier& id) override
    {
        if (id == PavonaDeviceInstance::DeviceId)
            return std::make_unique<RecordingDevice> (events);
        return DeviceManager::createDeviceInstance (id);
    }
    Events& events;
};

struct DeviceManagerTest : ::testing::Test
{
    DeviceManagerTest()
    {
        // Binding comes before any device list: a manager without its trees logs an error and
        // builds no entries.
        manager.init (persistentRoot, runtimeRoot);
        // Captures the fixture, so flavours made for another manager through a copy of this
        // factory still push into the same list.
        manager.uiInstanceFactory = [this] (const juce::Identifier& id) -> std::unique_ptr<UiInstance>
        {
            if (id == PavonaDeviceInstance::DeviceId || id == LumoDeviceInstance::DeviceId)
                return std::make_unique<RecordingUi> (id, events);
            return nullptr;
        };
        manager.onUiInstanceReady = [this] (UiInstance* ui)
        {
            events.push_back ("ready " + ui->deviceTypeId.toString());
            readyUi = ui;
        };
    }

    // Members are destroyed in reverse order. The list stands before the manager because the
    // destructors of the manager's devices and flavours still push into it.
    Events events;
    juce::ValueTree persistentRoot { "PersistentRoot" };
    juce::ValueTree runtimeRoot { "RuntimeRoot" };
    // Not owned: it points at a flavour that belongs to the manager, and it stays null until the
    // ready callback has run.
    UiInstance* readyUi = nullptr;
    RecordingManager manager { events };
};
} // namespace

TEST_F (DeviceManagerTest, StartUpBuildsTheTypeListTheDeviceTreesAndStartsTheDevice)
{
    LogLineRecorder log;
    manager.initDeviceList ({ "PavonaType" });

    const auto list = runtimeRoot.getChildWithName ("DeviceTypeList");
    ASSERT_TRUE (list.isValid());
    ASSERT_EQ (list.getNumChildren(), 1);
    EXPECT_EQ (list.getChild (0).getType().toString(), "DeviceType");
    EXPECT_EQ (list.getChild (0)["Name"].toString(), "PavonaType");

    // Copies of a juce::ValueTree share one node, so these handles also show what later calls
    // write.
    const auto persistentDevice = persistentRoot.getChildWithName ("PavonaType");
    const auto runtimeDevice = runtimeRoot.getChildWithName ("PavonaType");
    ASSERT_TRUE (persistentDevice.isValid());
    ASSERT_TRUE (runtimeDevice.isValid());
    EXPECT_TRUE (persistentDevice.getChildWithName ("LumoAppProperties").isValid())
        << "initAppData creates the settings";
    // No flavour event appears yet: its initDerived runs in startDevice, after the device's own
    // start.
    EXPECT_EQ (events, (Events { "init", "initAppData", "initComms", "initFwUpdater", "initContent" }));
    EXPECT_TRUE (manager.activeDevices.empty());
    ASSERT_EQ (manager.deviceInfos.size(), 1u);
    EXPECT_EQ (log.count ("(BrenvikApplication) -> Instantiating UI and Device Instances for: PavonaType"), 1);

    // start writes "enabled" into the connection record, heard by its other listeners.
    struct EnabledListener : juce::ValueTree::Listener
    {
        // JUCE reports changes of other properties and of child nodes here too, so only "enabled"
        // is kept, as the value it has at that moment.
        void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override
        {
            if (id.toString() == "enabled")
                heard.push_back ((bool) t[id]);
        }
        std::vector<bool> heard;
    } listener;
    // initComms builds the connection, which makes its record; a second call replaces it.
    manager.deviceInfos[0]->deviceInstance->initComms();
    auto comm = runtimeDevice.getChildWithName ("CommProperties");
    ASSERT_TRUE (comm.isValid());
    EXPECT_NE (manager.deviceInfos[0]->deviceInstance->comm, nullptr);
    // JUCE ties a listener to this ValueTree object and not to the shared node, so comm must stay
    // in scope for as long as changes are to be heard.
    comm.addListener (&listener);
    // Drops the set-up events, including the extra "initComms" from the call above, so the next
    // comparison begins with the start.
    events.clear();

    manager.startDevice ("PavonaType");
    EXPECT_EQ (events, (Events { "start", "ui initDerived", "ready PavonaType" }));
    EXPECT_TRUE ((bool) comm["enabled"]);
    ASSERT_EQ (manager.activeDevices.size(), 1u);
    EXPECT_EQ (manager.activeDevices[0], manager.deviceInfos[0].get());
    ASSERT_NE (readyUi, nullptr);
    // Equality of two ValueTrees means the same node, not equal content, so the flavour is shown
    // to work on the device's own trees and not on copies.
    EXPECT_EQ (readyUi->persistentDeviceTree, persistentDevice);
    EXPECT_EQ (readyUi->runtimeDeviceTree, runtimeDevice);
    EXPECT_EQ (readyUi->runtimeRoot.valueTree, runtimeRoot);

    manager.deviceInfos[0]->deviceInstance->stop();
    EXPECT_FALSE ((bool) comm["enabled"]);
    // JUCE sends no message when a property is set to the value it already has, so one true and
    // one false mean one real switch each way.
    EXPECT_EQ (listener.heard, (std::vector<bool> { true, false }));
    comm.removeListener (&listener);

    // Starting again keeps exactly one active entry.
    manager.startDevice ("PavonaType");
    EXPECT_EQ (manager.activeDevices.size(), 1u);
}

TEST_F (DeviceManagerTest, ExistingDeviceTreesAreReusedAndTheFirstOfTwoWins)
{
    juce::ValueTree saved ("PavonaType");
    // A marker property: finding 42 again at the end shows that the saved node was neither
    // replaced nor reset.
    saved.setProperty ("kept", 42, nullptr);
    juce::ValueTree settings ("LumoAppProperties");
    settings.setProperty ("CommType", "MidiCommType", nullptr);
    saved.appendChild (settings, nullptr);
    persistentRoot.appendChild (saved, nullptr);
    // An empty node of the same type behind the saved one. Taking it instead would lose the saved
    // settings without any error.
    persistentRoot.appendChild (juce::ValueTree ("PavonaType"), nullptr);

    juce::ValueTree runtimeFirst ("PavonaType"), runtimeSecond ("PavonaType");
    runtimeRoot.appendChild (runtimeFirst, nullptr);
    runtimeRoot.appendChild (runtimeSecond, nullptr);

    manager.initDeviceList ({ "PavonaType" });
    manager.startDevice ("PavonaType");

    // Still the two nodes added above; a third would mean that the manager had created a tree
    // although one existed.
    EXPECT_EQ (persistentRoot.getNumChildren(), 2);
    auto& device = *manager.deviceInfos[0]->deviceInstance;
    EXPECT_EQ (device.persistentDeviceTree, saved);
    EXPECT_EQ (device.runtimeDeviceTree, runtimeFirst);
    EXPECT_EQ ((int) saved["kept"], 42);
    int settingsNodes = 0;
    for (const auto& child : saved)
        settingsNodes += child.hasType ("LumoAppProperties") ? 1 : 0;
    EXPECT_EQ (settingsNodes, 1) << "the saved settings are kept, not doubled";
    // The value set before the start has to survive initAppData, which creates the settings only
    // where they are missing.
    EXPECT_EQ (saved.getChild (0)["CommType"].toString(), "MidiCommType");
    ASSERT_NE (readyUi, nullptr);
    EXPECT_EQ (readyUi->persistentDeviceTree, saved);
    EXPECT_EQ (readyUi->runtimeDeviceTree, runtimeFirst);
}

TEST_F (DeviceManagerTest, UnknownAndRepeatedIdsAndAnEmptyList)
{
    {
        LogLineRecorder log;
        // An empty list is valid input: no entry is built, and the start that follows finds
        // nothing to activate.
        manager.initDeviceList ({});
        manager.startDevice ("PavonaType");
        EXPECT_TRUE (manager.deviceInfos.empty());
        EXPECT_TRUE (manager.activeDevices.empty());
        EXPECT_EQ (runtimeRoot.getChildWithName ("DeviceTypeList").getNumChildren(), 0);
        EXPECT_EQ (log.count ("Instantiating"), 0);
    }

    LogLineRecorder log;
    manager.initDeviceList ({ "FooType", "PavonaType", "PavonaType" });
    // The type list mirrors the ids as given, unknown and repeated ones included: three ids make
    // three nodes but only two device entries.
    EXPECT_EQ (runtimeRoot.getChildWithName ("DeviceTypeList").getNumChildren(), 3);
    EXPECT_EQ (log.count ("Instantiating UI and Device Instances for: FooType"), 1);
    EXPECT_EQ (log.count ("Instantiating UI and Device Instances for: PavonaType"), 2);
    ASSERT_EQ (manager.deviceInfos.size(), 2u) << "the unknown id makes no entry";
    EXPECT_FALSE (persistentRoot.getChildWithName ("FooType").isValid());

    manager.startDevice ("FooType");
    EXPECT_TRUE (manager.activeDevices.empty());

    // Both Pavona entries were set up above, so their events are cleared before the starts are
    // counted.
    events.clear();
    manager.startDevice ("PavonaType");
    EXPECT_EQ (std::count (events.begin(), events.end(), "start"), 1) << "only the first entry starts";
    ASSERT_EQ (manager.activeDevices.size(), 1u);
    EXPECT_EQ (manager.activeDevices[0], manager.deviceInfos[0].get());
}

TEST_F (DeviceManagerTest, DeviceWithoutUiFlavourSkipsContentAndReadyCall)
{
    // A factory that is set but answers null is a different case from having no factory, which is
    // tried further down.
    manager.uiInstanceFactory = [] (const juce::Identifier&) { return std::unique_ptr<UiInstance>(); };
    manager.initDeviceList ({ "PavonaType" });
    // initContent is missing compared with the first test, because the manager runs it only for a
    // device that has a flavour.
    EXPECT_EQ (events, (Events { "init", "initAppData", "initComms", "initFwUpdater" }));
    manager.startDevice ("PavonaType");
    EXPECT_EQ (readyUi, nullptr);
    EXPECT_EQ (manager.activeDevices.size(), 1u);

    // Without any factory the device still runs, and the omission is logged.
    juce::ValueTree otherPersistent ("PersistentRoot"), otherRuntime ("RuntimeRoot");
    // A second manager on fresh roots, so it cannot pick up the device trees made above. It is
    // deliberately given no factory.
    RecordingManager bare (events);
    bare.init (otherPersistent, otherRuntime);
    LogLineRecorder log;
    bare.initDeviceList ({ "PavonaType" });
    EXPECT_EQ (bare.deviceInfos.size(), 1u);
    EXPECT_EQ (log.count ("(DeviceManager) -> ERROR --- no UI factory set"), 1);
}

TEST_F (DeviceManagerTest, ADeviceListBeforeTheTreesBuildsNothingAndSaysSoUnderItsOwnTag)
{
    RecordingManager unbound (events);
    LogLineRecorder log;
    unbound.initDeviceList ({ "PavonaType" });
    EXPECT_TRUE (unbound.deviceInfos.empty());
    // The recording device would push "init" if it were set up, so an empty list shows that the
    // manager stopped before that.
    EXPECT_TRUE (events.empty());
    EXPECT_EQ (
        log.count ("(DeviceManager) -> ERROR --- device list built before the device manager was bound to its trees"),
        1);
}

TEST_F (DeviceManagerTest, EntriesDieLastFirstWithTheFlavourBeforeItsDevice)
{
    {
        // The block ends this manager's life, so its entries are destroyed while the event list
        // can still be read.
        RecordingManager local (events);
        local.init (persistentRoot, runtimeRoot);
        local.uiInstanceFactory = manager.uiInstanceFactory;
        local.initDeviceList ({ "PavonaType", "PavonaType" });
        // Leaves only the destructors to be recorded: two entries give two pairs, four events in
        // all.
        events.clear();
    }
    EXPECT_EQ (events, (Events { "ui destroyed", "device destroyed", "ui destroyed", "device destroyed" }));
}

TEST (DeviceInstanceTest, BuildersAndIdsOfBothGenerations)
{
    // The builders need neither trees nor a UI factory, so the manager is used without init.
    DeviceManager manager;
    const auto lumo = manager.createDeviceInstance ("LumoType");
    const auto pavona = manager.createDeviceInstance ("PavonaType");
    ASSERT_NE (dynamic_cast<LumoDeviceInstance*> (lumo.get()), nullptr);
    ASSERT_NE (dynamic_cast<PavonaDeviceInstance*> (pavona.get()), nullptr);
    EXPECT_EQ (lumo->getDeviceId().toString(), "LumoType");
    EXPECT_EQ (pavona->getDeviceId().toString(), "PavonaType");
    EXPECT_EQ (manager.createDeviceInstance ("Other"), nullptr);

    // Each generation finds or creates its own device trees.
    juce::ValueTree p ("PersistentRoot"), r ("RuntimeRoot");
    lumo->init (p, r);
    pavona->init (p, r);
    EXPECT_EQ (lumo->runtimeDeviceTree.getType().toString(), "LumoType");
    EXPECT_EQ (pavona->runtimeDeviceTree.getType().toString(), "PavonaType");
    // Both devices share the same two roots, so each root ends up with one child per generation.
    EXPECT_EQ (p.getNumChildren(), 2);
    EXPECT_EQ (r.getNumChildren(), 2);

    // initComms builds the connection, which makes the connection record and
    // the instrument's state tree; start and stop switch it on and off.
    pavona->initComms();
    auto connection = pavona->runtimeDeviceTree.getChildWithName ("CommProperties");
    ASSERT_TRUE (connection.isValid());
    EXPECT_TRUE (pavona->runtimeDeviceTree.getChildWithName ("Lumo").isValid());
    pavona->start();
    EXPECT_TRUE ((bool) connection["enabled"]);
    pavona->stop();
    EXPECT_FALSE ((bool) connection["enabled"]);
}
