/*
 * Builds the connect page and moves on from it, either by the arrow or when the instrument's
 * firmware version changes. The version callback only posts a step; that step checks the page and
 * the connection again on the message thread before it navigates. Both ways end in navigateToNext,
 * which picks the destination.
 */
#include "ui/home/ConnectDeviceView.h"

#include "ui/framework/GlyphSet.h"
#include "ui/framework/ViewController.h"
#include "ui/home/FirmwareUpdateView.h"

const juce::String ConnectDeviceView::BrenvikViewName ("ConnectDeviceView");
const juce::String ConnectDeviceView::text (
    "Tap the 'Connect Lumo' button below and select USB cable or Bluetooth Midi connection. For Bluetooth "
    "MIDI please allow the Lumo app access to Bluetooth.");

ConnectDeviceView::ConnectDeviceView (const juce::ValueTree& viewPropertiesTree,
                                      const juce::ValueTree& persistentDeviceTree,
                                      const juce::ValueTree& runtimeDeviceTree)
    : OnboardingViewCanGoBack (viewPropertiesTree, persistentDeviceTree, runtimeDeviceTree),
      image (GlyphSet::createDrawable ("Glyphs / HeroConnect"), juce::Colour (0x0d000000)),
      block (persistentDeviceTree, runtimeDeviceTree, juce::Colour (0x4c141414))
{
    // Heard on the thread that writes the record. The step always goes
    // through the queue, also from the message thread: moving on deletes
    // this page, which must not happen inside its own listener.
    commProperties.wrap (runtimeDeviceTree);
    commProperties.onFirmwareVersion = [this] (const juce::String&)
    { poster.post ([this] { firmwareVersionChanged(); }); };
    // The destructor makes the same check, so adding and removing the listener stay paired.
    if (commProperties.isBound())
        commProperties.valueTree.addListener (&commProperties);

    addAndMakeVisible (image);
    setupPrevArrow (juce::Colours::white);
    setupArrow (nextButton, "next", "Glyphs/PaginationRight", juce::Colours::white, [this] { navigateToNext(); });
    setupLabels ("02", "Connect Device", text, juce::Colours::white);
    addAndMakeVisible (block);
}

ConnectDeviceView::~ConnectDeviceView()
{
    // Queued steps capture this page, so they are dropped before anything they would use is torn
    // down. commProperties is itself the listener and has to leave the tree before it is destroyed
    // as a member.
    poster.cancelPending();
    if (commProperties.isBound())
        commProperties.valueTree.removeListener (&commProperties);
}

void ConnectDeviceView::resizedDerived()
{
    block.setBounds (blockArea.toNearestInt());
}

void ConnectDeviceView::firmwareVersionChanged()
{
    // Time passes between the post and this step, so the top view is looked up now: if another
    // view has come to the front, the page must not navigate from underneath it.
    auto* controller = findViewController();
    auto* top = controller != nullptr ? controller->getTopView() : nullptr;
    if (top == nullptr || top->viewProperties.getViewName() != BrenvikViewName)
        return;

    // The status is also read now, not when the version arrived; a version change without a
    // connection leaves the page where it is.
    if (commProperties.getConnectionStatus() == CommProperties::Connected)
        navigateToNext();
}

void ConnectDeviceView::navigateToNext()
{
    // The arrow comes here without a connection check, so the user can go on with no instrument
    // connected; the choice then rests on whatever version the record holds.
    if (FirmwareUpdateView::isUpdateAvailableFor (commProperties.getFirmwareVersion()))
        navigateTo (FirmwareUpdateView::BrenvikViewName, TransitionProperty::easeRight);
    else
        goHome();
}
