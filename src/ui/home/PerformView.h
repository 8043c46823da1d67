#pragma once

#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"
#include "foundation/MessageThreadPoster.h"
#include "platform/Animator.h"
#include "ui/framework/BrenvikFullView.h"
#include "ui/framework/BrenvikLookAndFeel.h"
#include "ui/framework/DrawableButtonNoBackground.h"
#include "ui/framework/ModeButtonWithLabel.h"
#include "ui/home/MidiGestureParser.h"
#include "ui/home/PerformSongActions.h"
#include "ui/home/TransportComponent.h"
#include "ui/home/VisualizerComponent.h"

#include <array>
#include <functional>
#include <memory>

/** The play page: the instrument's name and connection in a header, a
    settings row that slides down over the four part buttons, the visualizers
    of the player's gestures and the transport strip. It changes the
    instrument only by writing "activeMode"; the transport, the gesture
    parser, the settings dialogs and the song actions do the rest. */
class PerformView : public BrenvikFullView
{
public:
    static const juce::String BrenvikViewName; // "PLAY"
    static const juce::String hardwareSettingsViewName;
    static const juce::String partSettingsViewName;
    static const juce::String songLibraryViewName; // "SONGS"
    static const juce::String deviceName;          // "Lumo 2"

    /** A label that reports every mouse-up. */
    class ClickableLabel : public juce::Label
    {
    public:
        void mouseUp (const juce::MouseEvent&) override
        {
            if (onClick)
                onClick();
        }
        std::function<void()> onClick;
    };

    /** The "USB" mark's font: the regular house font at height 14. */
    class UsbConnectedLookAndFeel : public BrenvikLookAndFeel
    {
    public:
        juce::Font getLabelFont (juce::Label&) override { return getRegularFont().withHeight (14.0f); }
    };

    /** The row of song settings: Tempo, Key and the way to the song
        library are placed in it; the three other buttons are wired but never
        shown. */
    class SettingsRow : public juce::Component
    {
    public:
        SettingsRow();
        void paint (juce::Graphics& g) override;
        void resized() override;

        juce::DrawableButton metronomeButton, tuningButton, songDetailsButton, shareButton, saveSongButton;
        juce::DrawableButton songsButton;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsRow)
    };

    /** The header's background, which slides with the settings row. */
    class FirstRowBackground : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;
    };

    PerformView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                 const juce::ValueTree& runtimeDeviceTree);
    ~PerformView() override;

    void resized() override;

    /** Applies the connection to every control; message thread only. */
    void setConnectedComponentStatus (bool connected);
    /** Slides the settings row open or closed. */
    void animateSettings (bool open);

    /** The content width of the part buttons and transport for a view width. */
    static int contentWidthFor (int viewWidth);

    // Reached by tests.
    ModeButtonWithLabel& getPartButton (int part) { return *partButtons[(size_t) part]; }
    SettingsRow& getSettingsRow() { return settingsRow; }
    FirstRowBackground& getFirstRowBackground() { return firstRowBackground; }
    DrawableButtonNoBackground& getShowSettingsRowButton() { return showSettingsRowButton; }
    DrawableButtonNoBackground& getHardwareSettingsButton() { return hardwareSettingsButton; }
    DrawableButtonNoBackground& getPartSettingsButton() { return partSettingsButton; }
    DrawableButtonNoBackground& getBleConnected() { return bleConnected; }
    ClickableLabel& getDeviceLabel() { return deviceLabel; }
    ClickableLabel& getUsbLabel() { return usbLabel; }
    TransportComponent& getTransport() { return transport; }
    VisualizerComponent& getVisualizer() { return *visualizer; }
    MidiGestureParser& getGestureParser() { return *gestureParser; }
    PerformSongActions& getSongActions() { return songActions; }
    Animator& getAnimator() { return animator; }
    bool isDeviceGlyphBlue() const { return deviceGlyphBlue; }

private:
    void onRegularClick (const juce::String& partName);
    void showActiveMode (int mode);
    void initLumoDeviceProperties();
    void openDialog (const juce::String& viewName, bool transparent);

    FirstRowBackground firstRowBackground;
    SettingsRow settingsRow;
    ModeButton::PressFunction onRegularClickCb, onOptionalClickCb;
    PerformSongActions songActions;
    std::array<std::unique_ptr<ModeButtonWithLabel>, 4> partButtons;
    DrawableButtonNoBackground showSettingsRowButton;
    DrawableButtonNoBackground hardwareSettingsButton;
    DrawableButtonNoBackground partSettingsButton;
    DrawableButtonNoBackground bleConnected;
    ClickableLabel deviceLabel;
    ClickableLabel usbLabel;
    UsbConnectedLookAndFeel usbConnectedLookAndFeel;
    TransportComponent transport;
    std::unique_ptr<VisualizerComponent> visualizer;
    std::unique_ptr<MidiGestureParser> gestureParser;
    juce::ValueTree performanceTree;
    Animator animator { 30 };

    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    CommProperties commProperties;
    bool deviceGlyphBlue = false;
    bool registeredWithMidi = false;
    MessageThreadPoster poster; // last: work still queued is dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformView)
};
