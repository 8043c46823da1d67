/*
 * Starts the application, connects its parts and takes them down again. The constructor prepares
 * the root component and its splash; appInit then runs the remaining steps in a fixed order, from
 * the MIDI port names to the audio device, the updater, the device manager and the window. The
 * device manager's callback brings device trees and views into the root component. The event
 * handlers are installed after the device has started, because they bind to its runtime tree and
 * copy its start time. Callbacks hold weak or safe pointers and test them before use.
 */
#include "app/BrenvikApplication.h"
#include "foundation/SafeXmlReader.h"

#include "BinaryData.h"
#include "app/DeviceEventHandlers.h"
#include "app/SoftwareUpdateHook.h"
#include "device/instances/PavonaDeviceInstance.h"
#include "device/link/MidiIo.h"
#include "export/SongExport.h"
#include "foundation/DebugLog.h"
#include "foundation/FileReplacement.h"
#include "foundation/NuvraLogger.h"
#include "foundation/Pathfinder.h"
#include "platform/HardwareGl.h"
#include "platform/SoftwareUpdater.h"
#include "platform/SystemDescription.h"
#include "ui/firmware/FirmwareUpdateLauncher.h"
#include "ui/flavours/LumoUiInstance.h"
#include "ui/flavours/PavonaUiInstance.h"

namespace
{
const juce::String logTag ("BrenvikApplication");

// Returns a null image when the SVG can't be parsed. Centred placement keeps the proportions: a
// drawing of 100 by 50 is scaled to 256 by 128, with 64 transparent rows above and below it.
juce::Image makeApplicationIcon()
{
    auto drawable = juce::Drawable::createFromImageData (BinaryData::AppIcon_svg, BinaryData::AppIcon_svgSize);
    if (drawable == nullptr)
        return {};

    // The last argument clears the pixels, so whatever the drawing leaves uncovered stays
    // transparent.
    juce::Image icon (juce::Image::ARGB, 256, 256, true);
    juce::Graphics g (icon);
    drawable->drawWithin (g, { 0.0f, 0.0f, 256.0f, 256.0f }, juce::RectanglePlacement::centred, 1.0f);
    return icon;
}
} // namespace

const juce::String BrenvikApplication::applicationId ("BrenvikApp");
const juce::String BrenvikApplication::instrumentMidiPortName ("Nuvrasol Lumo 2");
const juce::String BrenvikApplication::lumoAppDownloadUrl ("https://www.nuvrasol.com/lumo-app");

BrenvikApplication::BrenvikApplication() : NuvrasolApplication (applicationId)
{
    // Through a software rasterizer GL composites the whole window for every
    // repaint at great cost, and a display without GL must not get a
    // context at all: the window then paints in software.
    const bool hardwareGl = HardwareGl::isOffered();
    DebugLog (logTag, juce::String ("OpenGL drawn by a graphics processor: ") +
                          (hardwareGl ? "yes" : "no, painting in software"));
    if (hardwareGl && shouldAttachOpenGL (SystemDescription::getProcessorModel()))
    {
        auto& context = mainComponent.getOpenGLContext();
        // Component painting is switched on before attaching, so the context draws the component
        // tree from its first frame.
        context.setComponentPaintingEnabled (true);
        context.attachTo (mainComponent);
    }

    mainComponent.setOpaque (true);
    mainComponent.setSize (MainComponent::defaultWidth, MainComponent::defaultHeight);
    mainComponent.showSplash();
}

BrenvikApplication::~BrenvikApplication()
{
    // Clears the weak references before any member is destroyed, so a device callback that still
    // fires finds a null self instead of a half-destroyed application.
    masterReference.clear();
}

bool BrenvikApplication::hasUsbMidiArgument (const juce::String& commandLine)
{
    // Splits at white space but keeps quoted text together with its quotes, which is why each
    // token is unquoted before the comparison. Thus a quoted "a b" stays one argument and can't
    // match by one of its halves. Repeated blanks give empty tokens, which are dropped.
    juce::StringArray arguments;
    arguments.addTokens (commandLine, " \t\r\n", "\"");
    arguments.trim();
    arguments.removeEmptyStrings();

    for (auto& argument : arguments)
        if (argument.unquoted() == CommProperties::allowUsbMidi4AllAppArg)
            return true;

    return false;
}

bool BrenvikApplication::shouldAttachOpenGL (const juce::String& processorModel)
{
    // Compares the whole text, ignoring case: "apple m1" gets no context, while "Apple M1 Pro"
    // does.
    return ! processorModel.equalsIgnoreCase ("Apple M1");
}

bool BrenvikApplication::backButtonPressed()
{
    mainComponent.goBack (true);
    // True tells the framework that the press has been handled, whether or not there was a view to
    // go back to.
    return true;
}

void BrenvikApplication::appInit (const juce::String& commandLine)
{
    if (hasUsbMidiArgument (commandLine))
    {
        // Only remembered here, because the connection record isn't bound until
        // installDeviceEventHandlers, which writes the flag into it.
        allowUsbMidi4All = true;
        DebugLog (logTag, "Enabling usb midi on this platform because we got the argument: ");
    }

    juce::Desktop::setScreenSaverEnabled (false);

    if (auto* midi = MidiIo::getInstance())
    {
        // The port names are set before polling begins, so the first poll already knows which
        // ports to look for. The empty name asks for no thru port.
        midi->setWantedInputName (instrumentMidiPortName);
        midi->setWantedOutputName (instrumentMidiPortName);
        midi->setWantedThruName ({});
        midi->beginPolling();
    }

    removeLeftoversOfEarlierRuns();
    restoreAudioDevice();
    initSwUpdater();
    initDeviceManager();
    installDeviceEventHandlers();
    openMainWindow();
    // Dereferences the window, so it has to follow openMainWindow. The pump is declared after the
    // window and is therefore destroyed before it.
    displayEventPump = std::make_unique<DisplayEventPump> (*mainWindow);
}

void BrenvikApplication::removeLeftoversOfEarlierRuns()
{
    SongExport::removeLeftovers();
    FileReplacement::removeLeftovers();
}

void BrenvikApplication::restoreAudioDevice()
{
    const auto file = Pathfinder::getAudioPropertiesFile();
    const auto saved = file.existsAsFile() ? SafeXmlReader::parse (file) : nullptr;

    // A missing file, unreadable XML or a different root tag all leave state null, and initialise
    // then opens the default device with up to two inputs and two outputs. The final true also
    // falls back to a default when the saved device can't be opened. The pointer borrows from
    // saved, which has to live until the call returns.
    const auto* state =
        (saved != nullptr && saved->getTagName().equalsIgnoreCase ("DEVICESETUP")) ? saved.get() : nullptr;
    const auto error = audioDeviceManager->initialise (2, 2, state, true);

    if (error.isNotEmpty())
        DebugLog (logTag, "ERROR --- Failed to restore audio: " + error);
}

void BrenvikApplication::initSwUpdater()
{
    SoftwareUpdateHook::initSwUpdater (SoftwareUpdater::getInstance(), SoftwareUpdateHook::getSoftwareUpdateHost());
}

void BrenvikApplication::initDeviceManager()
{
    juce::Component::SafePointer<MainComponent> root (&mainComponent);

    // The root trees go in first and both callbacks are set before startDevice, so a UI instance
    // that becomes ready during the start finds its handler.
    deviceManager.init (persistentRoot.valueTree, runtimeRoot.valueTree);

    deviceManager.uiInstanceFactory = [] (const juce::Identifier& id) -> std::unique_ptr<UiInstance>
    {
        if (id == LumoDeviceInstance::DeviceId)
            return std::make_unique<LumoUiInstance> (id);
        if (id == PavonaDeviceInstance::DeviceId)
            return std::make_unique<PavonaUiInstance> (id);
        return nullptr;
    };

    deviceManager.onUiInstanceReady = [root] (UiInstance* ui) { handleUiInstanceReady (root, ui); };

    deviceManager.initDeviceList ({ PavonaDeviceInstance::DeviceId });
    deviceManager.startDevice (PavonaDeviceInstance::DeviceId);

    // Taken once startDevice has returned, so the time spent in that call doesn't count towards
    // the home navigation window.
    startTimeMs = juce::Time::getMillisecondCounter();
}

void BrenvikApplication::handleUiInstanceReady (juce::Component::SafePointer<MainComponent> root, UiInstance* ui)
{
    if (root == nullptr || ui == nullptr)
        return;

    // The root component receives the device trees before the flavour registers views with it, and
    // navigation follows once those views are known.
    root->init (ui->persistentDeviceTree, ui->runtimeDeviceTree);
    ui->registerViews (root.getComponent());

    // When the front of the stack is already home, the navigation state is kept, so a repeated
    // ready call doesn't throw the user out of an open view.
    const auto& stack = root->getViewStack();
    if (! stack.empty() && stack.front()->viewProperties.isHome())
        return;

    root->navigateHome (ui->getHomeViewName());
}

void BrenvikApplication::installDeviceEventHandlers()
{
    // Without an active device, or a runtime child named after it, no handler is installed.
    if (deviceManager.activeDevices.empty())
        return;

    const auto deviceId = deviceManager.activeDevices.front()->deviceInstance->getDeviceId();
    commProperties.wrap (runtimeRoot.valueTree.getChildWithName (deviceId));

    if (! commProperties.isBound())
        return;

    // Written before the record starts listening to its tree, so this change doesn't come back
    // through its own listener.
    if (allowUsbMidi4All)
        commProperties.setValue (true, CommProperties::allowUsbMidi4AllId, false);

    juce::WeakReference<BrenvikApplication> self (this);
    juce::Component::SafePointer<ViewController> root (&mainComponent);
    const auto startedAt = startTimeMs;

    commProperties.onHardwareSerialNumber = [self, root, startedAt] (const juce::String& serialNumber)
    {
        if (self == nullptr)
            return;

        // Unsigned subtraction stays correct when the millisecond counter wraps: a start at
        // 4294967000 and a current value of 704 give 1000 ms.
        DeviceEventHandlers::handleHardwareSerialNumber (serialNumber, self->commProperties.getDeviceModel(),
                                                         juce::Time::getMillisecondCounter() - startedAt, root,
                                                         lumoAppDownloadUrl);
    };

    commProperties.onReportCommsError = [self]
    {
        if (self != nullptr)
            self->displayCommsErrorDialog (DeviceEventHandlers::joinCommsErrors());
    };

    // The listener is added last, when both callbacks are in place, so no change reaches the
    // record while a handler is still empty.
    commProperties.valueTree.addListener (&commProperties);
}

void BrenvikApplication::displayCommsErrorDialog (const juce::String& joinedErrors)
{
    DeviceEventHandlers::displayCommsErrorDialog (joinedErrors, &mainComponent);
}

void BrenvikApplication::openMainWindow()
{
    mainWindow = std::make_unique<NuvrasolMainWindow> (persistentRoot.valueTree, runtimeRoot.valueTree, mainComponent);
    mainWindow->setUsingNativeTitleBar (true);
    mainWindow->setName (getApplicationName());
    mainWindow->setIcon (makeApplicationIcon());
}

void BrenvikApplication::shutdown()
{
    NuvraLogger::setCurrentLogger (nullptr);
#if JUCE_MAC
    juce::MenuBarModel::setMacMainMenu (nullptr);
#endif

    // Asks for an existing instance only, so that shutting down doesn't create the MIDI object
    // just to close its ports.
    if (auto* midi = MidiIo::getInstanceWithoutCreating())
        midi->closePortsImpl();

    // The pending firmware request holds device trees: it must not outlive
    // the framework until static destruction.
    FirmwareUpdateLauncher::release();
}
