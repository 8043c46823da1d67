#pragma once

#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"
#include "foundation/MessageThreadPoster.h"
#include "platform/DisplayFrameClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

/** The play and record strip of the play page. A press writes a transport
    command into the instrument's state, which the link sends on; the buttons
    show the transport state the instrument reports back. Holding play for
    half a second while the loop runs sends the hold command instead. */
class TransportComponent : public juce::Component, public juce::Button::Listener
{
public:
    /** Commands written as "transportCommand". */
    enum Command
    {
        recordCommand = 1,
        playCommand = 5,
        stopCommand = 6,
        holdCommand = 7
    };

    /** The command the play button writes in a reported state, held or not;
        nothing in states of 5 and more. */
    static std::optional<int> playCommandFor (int state, bool held);
    /** The command the record button writes in a reported state. */
    static std::optional<int> recordCommandFor (int state);

    /** The play button: a click sends play or stop, a hold of holdDelayMs
        while the stop glyph shows sends the hold command on its own. */
    class PlayButton : public juce::Component, public juce::Timer
    {
    public:
        static constexpr int holdDelayMs = 500;
        static constexpr int stopGlyph = 0, playGlyph = 1;

        PlayButton();

        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void timerCallback() override;
        void paint (juce::Graphics& g) override;

        void setGlyphIndex (int index);
        int getGlyphIndex() const { return glyphIndex; }
        bool isHoldFired() const { return holdFired; }

        std::function<void()> onClick, onHold;

    private:
        std::unique_ptr<juce::Drawable> glyphs[2];
        int glyphIndex = playGlyph;
        bool holdFired = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayButton)
    };

    /** The record button; blinks while the loop records or overdubs, on a
        clock that stands still while the button is not on screen. */
    class RecordButton : public juce::Button
    {
    public:
        static constexpr int blinkRate = 30; // steps per second
        static constexpr float alphaStep = 1.0f / 24.0f;

        RecordButton();

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
        /** One step of the blink (the clock's tick). */
        void blinkStep();

        void startBlinking();
        void stopBlinking();
        bool isBlinking() const { return blinkClock.isStarted(); }
        float getAlpha() const { return alpha; }
        bool isFadingIn() const { return fadingIn; }

    private:
        std::unique_ptr<juce::Drawable> glyph;
        float alpha = 1.0f;
        bool fadingIn = false;
        DisplayFrameClock blinkClock { *this, blinkRate, [this] { blinkStep(); } };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordButton)
    };

    TransportComponent();
    ~TransportComponent() override;

    /** Binds to the instrument state and the connection; called once the
        page holding the strip is built. */
    void init (const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree);

    void buttonClicked (juce::Button*) override;
    void resized() override;

    /** Posts the glyph and blink update for a reported state. */
    void transportStateChanged (int state);

    PlayButton& getPlayButton() { return playButton; }
    RecordButton& getRecordButton() { return recordButton; }

private:
    void handleTransportButton (juce::Component*);
    void sendPlayCommand();
    void writeCommand (int command);
    void applyState (int state);
    void setButtonsEnabled (bool connected);
    int readState() const;

    CommProperties commProperties;
    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    PlayButton playButton;
    RecordButton recordButton;
    MessageThreadPoster poster; // last: updates still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportComponent)
};
