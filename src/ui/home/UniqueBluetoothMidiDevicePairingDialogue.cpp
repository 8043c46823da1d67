#include "ui/home/UniqueBluetoothMidiDevicePairingDialogue.h"

bool UniqueBluetoothMidiDevicePairingDialogue::bleDialogOpened = false;
UniqueBluetoothMidiDevicePairingDialogue::WindowHelper*
    UniqueBluetoothMidiDevicePairingDialogue::windowHelper = nullptr;

namespace
{
/** The pairing window itself: a small window with one line of text. Closing
    it runs the closed function its holder gave it. */
class PairingWindow : public juce::DocumentWindow
{
public:
    PairingWindow (std::function<void()> onClosedToUse)
        : juce::DocumentWindow (TRANS ("Bluetooth MIDI"),
                                juce::LookAndFeel::getDefaultLookAndFeel().findColour (
                                    juce::ResizableWindow::backgroundColourId),
                                juce::DocumentWindow::closeButton, true),
          onClosed (std::move (onClosedToUse))
    {
        label.setText (UniqueBluetoothMidiDevicePairingDialogue::getNotAvailableText(),
                       juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setSize (360, 120);
        setContentNonOwned (&label, true);
        setUsingNativeTitleBar (true);
        setResizable (false, false);
    }

    ~PairingWindow() override { clearContentComponent(); }

    void closeButtonPressed() override
    {
        if (onClosed)
            onClosed();
    }

private:
    juce::Label label;
    std::function<void()> onClosed;
};
} // namespace

/** Holds the one open window; deleted when the window closes, or at shut-down
    when it is still open then. */
class UniqueBluetoothMidiDevicePairingDialogue::WindowHelper : public juce::DeletedAtShutdown
{
public:
    WindowHelper (std::function<void()> onExit, const juce::Rectangle<int>* bounds)
        : exitCallback (std::move (onExit))
    {
        juce::WeakReference<WindowHelper> weakThis (this);
        window = std::make_unique<PairingWindow> (
            [this, weakThis]
            {
                if (exitCallback)
                    exitCallback();

                // The holder owns the window whose button is being handled, so it
                // goes once that call has returned.
                juce::MessageManager::callAsync (
                    [weakThis]
                    {
                        if (auto* helper = weakThis.get())
                            delete helper;
                    });
            });

        if (bounds != nullptr)
            window->setBounds (*bounds);
        else
            window->centreWithSize (window->getWidth(), window->getHeight());

        window->setVisible (true);
    }

    ~WindowHelper() override
    {
        if (UniqueBluetoothMidiDevicePairingDialogue::windowHelper == this)
        {
            UniqueBluetoothMidiDevicePairingDialogue::windowHelper = nullptr;
            UniqueBluetoothMidiDevicePairingDialogue::bleDialogOpened = false;
        }
    }

    void orderFront() { window->toFront (true); }
    juce::DocumentWindow* getWindow() const { return window.get(); }

private:
    std::function<void()> exitCallback;
    std::unique_ptr<PairingWindow> window;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WindowHelper)
};

void UniqueBluetoothMidiDevicePairingDialogue::open (const juce::Rectangle<int>* bounds)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (bleDialogOpened && windowHelper != nullptr)
    {
        windowHelper->orderFront();
        return;
    }

    auto exitCallback = [] { bleDialogOpened = false; };
    windowHelper = new WindowHelper (exitCallback, bounds);
    bleDialogOpened = true;
}

juce::DocumentWindow* UniqueBluetoothMidiDevicePairingDialogue::getOpenWindow()
{
    return bleDialogOpened && windowHelper != nullptr ? windowHelper->getWindow() : nullptr;
}

juce::String UniqueBluetoothMidiDevicePairingDialogue::getNotAvailableText()
{
    return TRANS ("Bluetooth MIDI pairing is not available on this system.");
}
