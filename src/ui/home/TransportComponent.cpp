/*
 * Turns presses of a play and a record button into transport commands and shows the reported
 * transport state on them. A press reads the state from the device tree, picks a command for it
 * and writes that back to the tree; nothing changes on the buttons at that point. Their glyph and
 * blinking follow only when a new state arrives and passes through poster to applyState. init must
 * be called to bind the trees; until then both buttons stay disabled.
 */
#include "ui/home/TransportComponent.h"

#include "ui/framework/GlyphSet.h"

namespace
{
constexpr float disabledOpacity = 0.4f;
}

std::optional<int> TransportComponent::playCommandFor (int state, bool held)
{
    // Outside 0 to 4 no command is sent. Within it a hold wins over the state, so state 3 gives
    // the stop command on a click but the hold command on a hold.
    if (state < 0 || state >= 5)
        return std::nullopt;
    if (held)
        return (int) holdCommand;
    return state == 3 ? (int) stopCommand : (int) playCommand;
}

std::optional<int> TransportComponent::recordCommandFor (int state)
{
    // States 0 to 3 send the record command, state 4 sends the play command, and other values send
    // nothing.
    if (state >= 0 && state <= 3)
        return (int) recordCommand;
    if (state == 4)
        return (int) playCommand;
    return std::nullopt;
}

//==============================================================================
TransportComponent::PlayButton::PlayButton()
{
    glyphs[stopGlyph] = GlyphSet::createDrawable ("Glyphs/PlaybackStop");
    glyphs[playGlyph] = GlyphSet::createDrawable ("Glyphs/PlaybackPlay");
}

void TransportComponent::PlayButton::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;
    stopTimer();
    // Only the stop glyph arms the hold. Under the play glyph a press of any length ends as a
    // plain click.
    if (glyphIndex == stopGlyph)
        startTimer (holdDelayMs);
}

void TransportComponent::PlayButton::mouseUp (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;
    stopTimer();
    // The hold has already sent its command, so this release only clears the flag; otherwise one
    // press would send two commands.
    if (holdFired)
    {
        holdFired = false;
        return;
    }
    if (onClick)
        onClick();
}

void TransportComponent::PlayButton::timerCallback()
{
    // Must be set before onHold runs, because sendPlayCommand asks the button whether the hold has
    // fired. The timer is stopped since it would otherwise fire again and again during one press.
    holdFired = true;
    stopTimer();
    if (onHold)
        onHold();
}

void TransportComponent::PlayButton::paint (juce::Graphics& g)
{
    auto* glyph = glyphs[glyphIndex].get();
    if (glyph == nullptr)
        return;
    // A quarter of the height goes on every side: a button of 60 by 40 draws its glyph in 40 by
    // 20.
    const float inset = (float) getHeight() / 4.0f;
    auto area = getLocalBounds().toFloat().reduced (inset);
    area.setSize (juce::jmax (0.0f, area.getWidth()), juce::jmax (0.0f, area.getHeight()));
    glyph->drawWithin (g, area, juce::RectanglePlacement::centred, isEnabled() ? 1.0f : disabledOpacity);
}

void TransportComponent::PlayButton::setGlyphIndex (int index)
{
    // Any index other than stopGlyph counts as playGlyph, so the array lookup in paint stays in
    // range.
    glyphIndex = index == stopGlyph ? stopGlyph : playGlyph;
    repaint();
}

//==============================================================================
TransportComponent::RecordButton::RecordButton() : juce::Button ("RecordButton")
{
    glyph = GlyphSet::createDrawable ("Glyphs/Record");
}

void TransportComponent::RecordButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (glyph != nullptr)
        glyph->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred,
                           isEnabled() ? alpha : disabledOpacity);
}

void TransportComponent::RecordButton::blinkStep()
{
    // Fades up and down between 0 and 1, turning round at either end. With a step of 0.3, for
    // instance, 1.0 goes to 0.7, 0.4, 0.1 and then, clamped, to 0 before it rises again.
    alpha += fadingIn ? alphaStep : -alphaStep;
    if (alpha <= 0.0f || alpha >= 1.0f)
    {
        alpha = juce::jlimit (0.0f, 1.0f, alpha);
        fadingIn = ! fadingIn;
    }
    repaint();
}

void TransportComponent::RecordButton::startBlinking()
{
    // Starts by fading out, from whatever alpha is at the moment, so a repeated start causes no
    // jump in brightness.
    fadingIn = false;
    blinkClock.start();
}

void TransportComponent::RecordButton::stopBlinking()
{
    blinkClock.stop();
    alpha = 1.0f;
    repaint();
}

//==============================================================================
TransportComponent::TransportComponent()
{
    addAndMakeVisible (playButton);
    addAndMakeVisible (recordButton);
    playButton.setEnabled (false);
    // Click and hold share one handler, which tells them apart by the button's hold flag.
    playButton.onClick = [this] { sendPlayCommand(); };
    playButton.onHold = [this] { sendPlayCommand(); };
    recordButton.addListener (this);
    recordButton.setEnabled (false);
}

TransportComponent::~TransportComponent()
{
    recordButton.removeListener (this);
    deviceProperties.valueTree.removeListener (&deviceProperties);
    commProperties.valueTree.removeListener (&commProperties);
}

void TransportComponent::init (const juce::ValueTree&, const juce::ValueTree& runtimeDeviceTree)
{
    deviceProperties.wrap (runtimeDeviceTree);
    deviceProperties.onTransportState = [this] (juce::uint8 state)
    { poster.post ([this, state] { transportStateChanged (state); }); };
    deviceProperties.valueTree.addListener (&deviceProperties);

    commProperties.wrap (runtimeDeviceTree);
    commProperties.onConnectedStatus = [this] (CommProperties::ConnectionStatus status)
    {
        poster.post (
            [this, status]
            {
                setButtonsEnabled (status == CommProperties::Connected);
                repaint();
            });
    };
    commProperties.valueTree.addListener (&commProperties);

    // The callback reports later changes only, so the status already in the tree is read once
    // here.
    setButtonsEnabled (commProperties.getConnectionStatus() == CommProperties::Connected);
    repaint();
}

void TransportComponent::setButtonsEnabled (bool connected)
{
    playButton.setEnabled (connected);
    recordButton.setEnabled (connected);
}

void TransportComponent::buttonClicked (juce::Button* button)
{
    handleTransportButton (button);
}

void TransportComponent::handleTransportButton (juce::Component* component)
{
    // The play button does not come this way; it reports through onClick and onHold.
    if (component != &recordButton)
        return;
    if (const auto command = recordCommandFor (readState()))
        writeCommand (*command);
}

void TransportComponent::sendPlayCommand()
{
    if (const auto command = playCommandFor (readState(), playButton.isHoldFired()))
        writeCommand (*command);
}

int TransportComponent::readState() const
{
    // A tree without the property reads as state 0, for which a click on play sends the play
    // command.
    return (int) deviceProperties.valueTree.getProperty (LumoDeviceProperties::TransportStatePropertyId, 0);
}

void TransportComponent::writeCommand (int command)
{
    // The same command twice in a row must reach the instrument twice.
    ValueTreeWrapper::ScopedAnnounceUnchanged announce (deviceProperties);
    deviceProperties.setValue (command, LumoDeviceProperties::TransportCommandPropertyId, true);
}

void TransportComponent::transportStateChanged (int state)
{
    poster.post ([this, state] { applyState (state); });
}

void TransportComponent::applyState (int state)
{
    // These three states show the stop glyph, which also arms the hold. The record glyph is steady
    // in state 3 and blinks in 2 and 4; any other state brings back the play glyph and ends the
    // blinking.
    if (state == 2 || state == 3 || state == 4)
    {
        playButton.setGlyphIndex (PlayButton::stopGlyph);
        if (state == 3)
            recordButton.stopBlinking();
        else
            recordButton.startBlinking();
        return;
    }
    playButton.setGlyphIndex (PlayButton::playGlyph);
    recordButton.stopBlinking();
}

void TransportComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // At a width of 160, play covers x = 10 to 70 and record the right half from 80.
    playButton.setBounds (juce::jmin (w, 10), 0, juce::jmin (w - 10, 60), h);
    recordButton.setBounds (w / 2, 0, w - w / 2, h);
}
