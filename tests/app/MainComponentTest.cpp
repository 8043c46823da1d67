/*
 * Drives the root component through the value trees it shares with the connection and the buttons,
 * and reads the result from its view stack: a lost link closes a progress dialog, and a Bluetooth
 * request opens a single message. The Root fixture holds those trees and the link that tests write
 * to. The splash and the OpenGL report are checked without it, the splash by its bounds and
 * lifetime and the report by its exact text.
 */
#include "app/MainComponent.h"
#include "support/DialogTestSupport.h"
#include "support/MessageLoopWait.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/MessageDialogProperties.h"
#include "ui/home/LumoSplashScreen.h"
#include "ui/home/UniqueBluetoothMidiDevicePairingDialogue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace DialogTestSupport;

namespace
{
struct Root
{
    Root()
    {
        prepare (main);
        // The component is given nothing but the trees, so the link's node is created before init
        // hands the runtime tree over.
        link.wrapOrCreate (runtime);
        main.init (persistent, runtime);
    }

    /** Opens the screens, then the progress dialog when asked. */
    void stack (const juce::StringArray& names)
    {
        // The first name becomes the home view, and the others open on top of it in order.
        main.navigateHome (names[0]);
        for (int i = 1; i < names.size(); ++i)
            open (main, names[i], names[i] == "Progress Dialog");
    }

    /** Writes the status as the connection does, always as a change. */
    void status (CommProperties::ConnectionStatus s)
    {
        // A value tree tells its listeners about a property when its value differs, so another
        // status is written first: Connected before NotConnected or DfuMode, NotConnected before
        // Connected.
        link.setConnectionStatus (
            s == CommProperties::Connected ? CommProperties::NotConnected : CommProperties::Connected, false);
        settle (main);
        link.setConnectionStatus (s, false);
        settle (main);
    }

    // The component is declared last and so destroyed first, before the link and the trees it
    // works with.
    juce::ValueTree persistent { "PavonaType" }, runtime { "PavonaType" };
    CommProperties link;
    MainComponent main;
};
} // namespace

TEST (MainComponent, LinkDropTakesAProgressDialogAwayBackToHome)
{
    // In these cases a drop takes the dialog and the first view above home: A goes and leaves
    // Slider, while A and B leave B. DfuMode counts as a drop too. Nothing moves when the link is
    // up, when a firmware update is running or when no progress dialog is open.
    const struct
    {
        juce::StringArray before;
        CommProperties::ConnectionStatus status;
        bool updateRunning;
        juce::StringArray after;
    } cases[] = {
        { { "Slider", "A", "Progress Dialog" }, CommProperties::NotConnected, false, { "Slider" } },
        { { "Slider", "A", "B", "Progress Dialog" }, CommProperties::NotConnected, false, { "Slider", "B" } },
        { { "Slider", "Progress Dialog" }, CommProperties::DfuMode, false, { "Slider" } },
        { { "Slider", "A", "Progress Dialog" },
          CommProperties::Connected,
          false,
          { "Slider", "A", "Progress Dialog" } },
        { { "Slider", "A", "Progress Dialog" },
          CommProperties::NotConnected,
          true,
          { "Slider", "A", "Progress Dialog" } },
        { { "Slider", "A", "B" }, CommProperties::NotConnected, false, { "Slider", "A", "B" } },
    };

    for (const auto& c : cases)
    {
        Root root;
        root.main.isFirmwareUpdateRunning = [&c] { return c.updateRunning; };
        root.stack (c.before);
        // Three cases expect no change, so the starting stack has to be proved first or they could
        // pass without the dialog ever being open.
        ASSERT_EQ (stackNames (root.main), c.before);
        root.status (c.status);
        EXPECT_EQ (stackNames (root.main), c.after) << c.before.joinIntoString (",") << " status " << (int) c.status;
    }
}

TEST (MainComponent, LinkDropReportedOnAnotherThreadActsOnTheMessageThread)
{
    Root root;
    root.stack ({ "Slider", "A", "Progress Dialog" });
    // Set to Connected beforehand, so that the write on the other thread is a real change.
    root.link.setConnectionStatus (CommProperties::Connected, false);

    // The writer's thread may still be inside the write when the views have
    // changed: the test waits for it to leave before the records go. (A
    // thread of our own: a self-deleting framework thread may free its start
    // lock while its starter still holds it.)
    std::atomic<bool> written { false };
    std::thread writer (
        [&]
        {
            root.link.setConnectionStatus (CommProperties::NotConnected, false);
            written = true;
        });
    // A timeout is recorded without leaving the test, so the join below is still reached.
    EXPECT_TRUE (MessageLoopWait::until ([&] { return written.load(); }, 10000));
    writer.join();
    EXPECT_TRUE (MessageLoopWait::until (
        [&]
        {
            settle (root.main);
            return stackNames (root.main) == juce::StringArray ("Slider");
        },
        10000));
}

TEST (MainComponent, BluetoothButtonOpensOnePairingWindowOrOneMessageWhereThereIsNone)
{
    ASSERT_FALSE (UniqueBluetoothMidiDevicePairingDialogue::isPairingWindowAvailable())
        << "this system has no pairing window: the message stands in for it";
    Root root;
    root.main.registerView (MessageDialog::BrenvikViewName,
                            [] (const juce::ValueTree& p, const juce::ValueTree& a,
                                const juce::ValueTree& b) -> std::unique_ptr<BrenvikView>
                            { return std::make_unique<MessageDialog> (p, a, b); });
    root.stack ({ "Slider" });
    UiProperties button;
    // Nothing in this test creates the node that the button wraps; it has to be in the runtime
    // tree by now, and isBound confirms it before the requests rely on it.
    button.wrap (root.runtime);
    ASSERT_TRUE (button.isBound());

    // Two requests in a row: one message, saying where to pair.
    for (int i = 0; i < 2; ++i)
    {
        // The request is the change itself, not a value, so the property is flipped: writing the
        // same value twice would go unnoticed.
        button.toggleValue (UiProperties::BluetoothButtonClickedPropertyId, false);
        settle (root.main);
    }
    EXPECT_EQ (stackNames (root.main), juce::StringArray ({ "Slider", "MessageDialog" }));
    EXPECT_TRUE (UniqueBluetoothMidiDevicePairingDialogue::isOpen());
    MessageDialogProperties shown;
    shown.wrap (root.main.getTopView()->viewProperties.valueTree);
    EXPECT_EQ (shown.getMessage(), UniqueBluetoothMidiDevicePairingDialogue::getNotAvailableText());
    EXPECT_TRUE (shown.getMessage().contains ("Bluetooth settings"));
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0) << "no window of its own";

    // Once it is dismissed, the next request shows it again.
    root.main.goBack (false);
    settle (root.main);
    // Leaving the view is what ends the open state, and it must have ended before the next request
    // is made.
    EXPECT_FALSE (UniqueBluetoothMidiDevicePairingDialogue::isOpen());
    button.toggleValue (UiProperties::BluetoothButtonClickedPropertyId, false);
    settle (root.main);
    EXPECT_EQ (stackNames (root.main), juce::StringArray ({ "Slider", "MessageDialog" }));
}

TEST (MainComponent, SplashCoversTheComponentAndGoesWithIt)
{
    // Declared outside the block so that it outlives the component; a SafePointer turns null once
    // the splash is deleted.
    juce::Component::SafePointer<juce::Component> splash;
    {
        MainComponent main;
        main.setSize (975, 665);
        main.showSplash();
        splash = main.getSplash();
        ASSERT_NE (splash, nullptr);
        EXPECT_EQ (splash->getParentComponent(), &main);
        EXPECT_EQ (splash->getBounds(), main.getLocalBounds());
        // The logo is a square of 206 in the middle, rounded down to whole pixels: (975 - 206) / 2
        // = 384.5 gives 384, and (665 - 206) / 2 = 229.5 gives 229.
        EXPECT_EQ (main.getSplash()->getLogoArea(), juce::Rectangle<float> (384.0f, 229.0f, 206.0f, 206.0f));

        // The splash has to follow a resize by itself, and its logo moves to (500 - 206) / 2 = 147
        // and (700 - 206) / 2 = 247.
        main.setSize (500, 700);
        EXPECT_EQ (splash->getBounds(), juce::Rectangle<int> (0, 0, 500, 700));
        EXPECT_EQ (main.getSplash()->getLogoArea(), juce::Rectangle<float> (147.0f, 247.0f, 206.0f, 206.0f));
    }
    EXPECT_EQ (splash, nullptr);
}

TEST (MainComponent, OpenGLReportLines)
{
    // An empty renderer keeps its line, with the space after the colon, and the last line ends in
    // a line break like the others.
    EXPECT_EQ (MainComponent::makeOpenGLInfoText ("V", "", "4.5", 4, 5, "4.50"),
               "---------------------------\r\n"
               "=== OpenGL/GPU Information ===\r\n"
               "Vendor: V\r\n"
               "Renderer: \r\n"
               "OpenGL Version: 4.5\r\n"
               "OpenGL Major: 4\r\n"
               "OpenGL Minor: 5\r\n"
               "OpenGL Shading Language Version: 4.50\r\n"
               "---------------------------\r\n");
}
