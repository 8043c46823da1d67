/*
 * Shows an onboarding page whose block starts the firmware update. The constructor binds two
 * property wrappers to the runtime device tree and routes the block's click to launchUpdate. That
 * method asks the updater service whether the installed version is out of date, and only then
 * launches the update with the view controller, the runtime tree and the serial port name.
 */
#include "ui/home/FirmwareUpdateView.h"

#include "firmware/FirmwareUpdaterService.h"
#include "ui/firmware/FirmwareUpdateLauncher.h"
#include "ui/framework/GlyphSet.h"
#include "ui/framework/ViewController.h"

const juce::String FirmwareUpdateView::BrenvikViewName ("FirmwareUpdateView");
const juce::String FirmwareUpdateView::text (
    "Update your device firmware to the latest version by connecting it to your computer using USB and "
    "following the steps in the Lumo desktop app.");

FirmwareUpdateView::FirmwareUpdateView (const juce::ValueTree& viewPropertiesTree,
                                        const juce::ValueTree& persistentDeviceTree,
                                        const juce::ValueTree& runtimeDeviceTree)
    : OnboardingViewCanGoBack (viewPropertiesTree, persistentDeviceTree, runtimeDeviceTree),
      image (GlyphSet::createDrawable ("Glyphs / HeroDownload", juce::Colours::black), juce::Colour (0x0d000000)),
      block (persistentDeviceTree, runtimeDeviceTree, juce::Colour (0x26141414))
{
    commProperties.wrap (runtimeDeviceTree);

    // Added before block, so block is drawn over it where they overlap.
    addAndMakeVisible (image);
    setupPrevArrow (juce::Colours::black);
    setupLabels ("03", "Update Available", text, juce::Colours::black);
    addAndMakeVisible (block);
    block.onUpdateClicked = [this] { launchUpdate(); };
    firmwareUpdateProperties.wrap (runtimeDeviceTree);
}

bool FirmwareUpdateView::isUpdateAvailableFor (const juce::String& installedVersion)
{
    // Asked, never created here: the service is built once, with its tool
    // folder, by the device instance at start.
    const auto* service = FirmwareUpdaterService::findInstance();
    // The null test has to come first, as findInstance returns null while no service exists.
    return service != nullptr && service->isUpdateAvailable (installedVersion);
}

void FirmwareUpdateView::resizedDerived()
{
    block.setBounds (blockArea.toNearestInt());
}

void FirmwareUpdateView::launchUpdate()
{
    // Version and port are read at the click, not at construction. Without a newer firmware the
    // click does nothing.
    if (! isUpdateAvailableFor (commProperties.getFirmwareVersion()))
        return;

    FirmwareUpdateLauncher::launch (findViewController(), runtimeDeviceTree,
                                    firmwareUpdateProperties.getSerialPortName(), nullptr);
}
