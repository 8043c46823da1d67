/*
 * Exercises the records kept on the runtime root and the persistent root of the property trees.
 * One test pins the defaults of a newly created root; the other binds several record instances to
 * one shared node and fires events through one of them. Triggers travel as property changes on
 * that node, so the other instance hears them while the firing one stays silent, whereas a quit
 * state reaches both.
 */
#include "foundation/RuntimeRootProperties.h"
#include "foundation/PersistentRootProperties.h"

#include <gtest/gtest.h>

TEST (RuntimeRootPropertiesTest, NewRootHoldsItsDefaults)
{
    RuntimeRootProperties root;
    // An invalid tree makes wrapOrCreate build a node of its own, which then holds nothing but the
    // defaults.
    root.wrapOrCreate ({});
    const auto& n = root.valueTree;
    ASSERT_EQ (n.getType().toString(), "RuntimeRoot");
    EXPECT_EQ (n["appVersion"].toString(), "0.0.0");
    EXPECT_TRUE (n["quitState"].isInt());
    EXPECT_EQ ((int) n["quitState"], 0);
    EXPECT_FALSE (n.hasProperty ("preferredQuitState"));
    for (const char* trigger : { "appSuspended", "appResumed", "minimisedButtonPressed", "maximiseButtonPressed",
                                 "systemRequestedQuit", "windowMoved" })
        EXPECT_TRUE (n[trigger].isBool() && (bool) n[trigger]) << trigger;
    // appVersion, quitState and the six triggers make 8, so a default added without a matching
    // check here fails the test.
    EXPECT_EQ (n.getNumProperties(), 8);

    PersistentRootProperties persisted;
    persisted.wrapOrCreate ({});
    EXPECT_EQ (persisted.valueTree.getType().toString(), "PersistentRoot");
    EXPECT_EQ (persisted.valueTree.getNumProperties(), 0);
}

TEST (RuntimeRootPropertiesTest, TriggersReachOtherInstancesOnly)
{
    RuntimeRootProperties owner;
    owner.wrapOrCreate ({});

    struct Listener
    {
        RuntimeRootProperties record;
        std::map<std::string, int> calls;
        std::vector<int> quitStates;
    };
    Listener firing, listening;
    // Both records wrap the same node, and their callbacks keep pointers into their Listener, so
    // the two objects must stay where they are until the test ends.
    for (auto* l : { &firing, &listening })
    {
        l->record.wrap (owner.valueTree);
        auto& c = l->calls;
        l->record.onAppSuspended = [&c] { ++c["appSuspended"]; };
        l->record.onAppResumed = [&c] { ++c["appResumed"]; };
        l->record.onMinimiseButtonPressed = [&c] { ++c["minimise"]; };
        l->record.onMaximiseButtonPressed = [&c] { ++c["maximise"]; };
        l->record.onSystemRequestedQuit = [&c] { ++c["quit"]; };
        l->record.onWindowMoved = [&c] { ++c["moved"]; };
        l->record.onQuitState = [l] (RuntimeRootProperties::QuitState s) { l->quitStates.push_back ((int) s); };
        l->record.valueTree.addListener (&l->record);
    }

    struct Row
    {
        const char* name;
        void (RuntimeRootProperties::*trigger)();
    };
    const Row rows[] = {
        { "appSuspended", &RuntimeRootProperties::triggerAppSuspended },
        { "appResumed", &RuntimeRootProperties::triggerAppResumed },
        { "minimise", &RuntimeRootProperties::triggerMinimiseButtonPressed },
        { "maximise", &RuntimeRootProperties::triggerMaximiseButtonPressed },
        { "quit", &RuntimeRootProperties::triggerSystemRequestedQuit },
        { "moved", &RuntimeRootProperties::triggerWindowMoved },
    };
    // Firing twice shows that a repeated trigger is announced again and not dropped as an
    // unchanged value: the listener counts 2, the firing record 0.
    for (const auto& row : rows)
    {
        (firing.record.*row.trigger)();
        (firing.record.*row.trigger)();
        EXPECT_EQ (listening.calls[row.name], 2) << row.name;
        EXPECT_EQ (firing.calls[row.name], 0) << row.name;
    }

    // Unlike a trigger, the quit state is also reported to the record that set it. MayQuit arrives
    // as 1 on both sides.
    firing.record.setQuitState (RuntimeRootProperties::MayQuit);
    EXPECT_EQ (firing.quitStates, std::vector<int> { 1 });
    EXPECT_EQ (listening.quitStates, std::vector<int> { 1 });

    // A change elsewhere in the runtime tree with an unrelated name calls nothing.
    juce::ValueTree child ("PavonaType");
    owner.valueTree.appendChild (child, nullptr);
    child.setProperty ("something", 1, nullptr);
    // Still the 2 from the pair of quit triggers fired in the loop.
    EXPECT_EQ (listening.calls["quit"], 2);
}
