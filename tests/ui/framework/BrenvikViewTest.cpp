/*
 * Builds a TestView straight from a description tree and two device trees and checks that it
 * ignores back input only when it cannot go back, and that binding refers to existing nodes
 * without creating new ones.
 */
#include "support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

using namespace frameworktest;

TEST (BrenvikViewTest, IgnoresBackInputExactlyWhenItCannotGoBack)
{
    for (bool mayGoBack : { true, false })
    {
        TestView v (BrenvikViewProperties ("V").valueTree, {}, {}, std::make_shared<ViewRecord>(), mayGoBack);
        EXPECT_EQ (v.shouldIgnoreGoBackInputEvent(), ! mayGoBack);
    }
}

TEST (BrenvikViewTest, BindsWhatTheDeviceTreesHoldAndAddsNothing)
{
    juce::ValueTree persistent ("PavonaType");
    juce::ValueTree runtime ("PavonaType");
    BrenvikViewProperties props ("V");

    {
        TestView v (props.valueTree, persistent, runtime, std::make_shared<ViewRecord>(), true);
        EXPECT_FALSE (v.appProperties.isBound());
        // juce::ValueTree compares by identity, not by content, so these checks fail if the view
        // holds an equal copy instead of the same node.
        EXPECT_EQ (v.viewProperties.valueTree, props.valueTree);
        EXPECT_EQ (v.persistentDeviceTree, persistent);
        EXPECT_EQ (v.runtimeDeviceTree, runtime);
    }
    EXPECT_EQ (persistent.getNumChildren(), 0);
    EXPECT_EQ (runtime.getNumChildren(), 0);

    // A second view is built because the settings child must already be in the persistent tree
    // when the constructor looks for it.
    juce::ValueTree settings ("LumoAppProperties");
    persistent.appendChild (settings, nullptr);
    TestView v (props.valueTree, persistent, runtime, std::make_shared<ViewRecord>(), true);
    EXPECT_EQ (v.appProperties.valueTree, settings);

    // The view hears its own description once it is built.
    bool home = false;
    v.viewProperties.onHome = [&] (bool h) { home = h; };
    props.valueTree.setProperty ("Home", true, nullptr);
    EXPECT_TRUE (home);
}
