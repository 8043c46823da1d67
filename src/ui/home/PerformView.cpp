/*
 * Lays out the play page and keeps its controls in step with the instrument. The active part and
 * the connection arrive as property changes, are posted to the message thread and end in
 * showActiveMode or setConnectedComponentStatus. A click on a part goes the other way, into the
 * device properties. The settings row has two resting places, which resized picks by the caret
 * button's toggle state, and animateSettings slides the row between them. The gesture parser,
 * registered for MIDI input, and the visualizer share one performance tree.
 */
#include "ui/home/PerformView.h"

#include "device/link/MidiIo.h"
#include "foundation/DebugLog.h"
#include "platform/AnimationEaseIn.h"
#include "ui/framework/GlyphSet.h"
#include "ui/framework/UiHelpers.h"
#include "ui/framework/ViewController.h"
#include "ui/home/GesturePerformance.h"

#include <cmath>

const juce::String PerformView::BrenvikViewName ("PLAY");
const juce::String PerformView::hardwareSettingsViewName ("Hardware Settings");
const juce::String PerformView::partSettingsViewName ("Part Settings");
const juce::String PerformView::songLibraryViewName ("SONGS");
const juce::String PerformView::deviceName ("Lumo 2");

namespace
{
const juce::Colour panelColour (0xff323232);
const juce::Colour connectedBlue (0xff1ebeff);

int roundedInt (float v)
{
    return juce::roundToInt (v);
}

void setupRowButton (juce::Component& row, juce::DrawableButton& button, const juce::String& text,
                     const juce::String& glyphName, int edgeIndent)
{
    const auto* glyph = GlyphSet::find (glyphName);
    UiHelpers::setupButton (row, button, text, glyph != nullptr ? glyph->data : nullptr,
                            glyph != nullptr ? (size_t) glyph->dataSize : 0, edgeIndent, {});
}
} // namespace

//==============================================================================
PerformView::SettingsRow::SettingsRow()
    : metronomeButton ("metronomeButton", juce::DrawableButton::ImageAboveTextLabel),
      tuningButton ("tuningButton", juce::DrawableButton::ImageAboveTextLabel),
      songDetailsButton ("songDetailsButton", juce::DrawableButton::ImageAboveTextLabel),
      shareButton ("shareButton", juce::DrawableButton::ImageAboveTextLabel),
      saveSongButton ("saveSongButton", juce::DrawableButton::ImageAboveTextLabel),
      songsButton ("songsButton", juce::DrawableButton::ImageAboveTextLabel)
{
}

void PerformView::SettingsRow::paint (juce::Graphics& g)
{
    // The page declares this row opaque, so it has to fill its whole area. Black stays visible in
    // the two bottom corners, the only ones the flags below round off.
    g.fillAll (juce::Colours::black);
    const auto area = getLocalBounds().toFloat();
    juce::Path shape;
    shape.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), 20.0f, 20.0f, false, false,
                               true, true);
    g.setColour (panelColour);
    g.fillPath (shape);
}

void PerformView::SettingsRow::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The margin centres five columns of 40 with four gaps between them; the three buttons take
    // the first three columns. At a width of 400 the gap is 40 and the margin (400 - 360) / 2 =
    // 20, so the buttons start at 20, 100 and 180.
    const float gap = w / 10.0f;
    const float buttonHeight = h - juce::jmin (h, 36.0f);
    const float margin = (w - (4.0f * gap + 200.0f)) / 2.0f;
    const float innerWidth = juce::jmax (0.0f, w - margin);
    metronomeButton.setBounds (roundedInt (margin), 0, roundedInt (juce::jmin (40.0f, innerWidth)),
                               roundedInt (buttonHeight));
    tuningButton.setBounds (roundedInt (margin + 40.0f + gap), 0, 40, roundedInt (buttonHeight));
    songsButton.setBounds (roundedInt (margin + 2.0f * (40.0f + gap)), 0, 40, roundedInt (buttonHeight));
}

void PerformView::FirstRowBackground::paint (juce::Graphics& g)
{
    g.fillAll (panelColour);
}

//==============================================================================
PerformView::PerformView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                          const juce::ValueTree& runtimeDeviceTree)
    : BrenvikFullView (viewPropertiesTree, persistentDeviceTree, runtimeDeviceTree),
      onRegularClickCb ([this] (const juce::String& partName) { onRegularClick (partName); }),
      onOptionalClickCb ([] (const juce::String&) {}), songActions (*this, settingsRow.shareButton),
      showSettingsRowButton ("showSettingsRowButton", GlyphSet::createDrawable ("Glyphs/CaretExpand"),
                             GlyphSet::createDrawable ("Glyphs/CaretMinimize")),
      hardwareSettingsButton ("hardwareSettingsButton", GlyphSet::createDrawable ("Glyphs/Device"),
                              GlyphSet::createDrawable ("Glyphs/Device", connectedBlue)),
      partSettingsButton ("partSettingsButton", GlyphSet::createDrawable ("Glyphs/Audio")),
      bleConnected ("bleConnected", GlyphSet::createDrawable ("Glyphs/Bluetooth", juce::Colours::black))
{
    // The mode ids double as indexes into the array of four, here and in the other loops over the
    // parts, so Drums to Lead must stay within it.
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
        partButtons[(size_t) part] =
            std::make_unique<ModeButtonWithLabel> ((LumoMode::ModeId) part, onRegularClickCb, onOptionalClickCb);

    setupRowButton (settingsRow, settingsRow.metronomeButton, "Tempo", "Glyphs/Tempo", 11);
    setupRowButton (settingsRow, settingsRow.tuningButton, "Key", "Glyphs/Key", 13);
    // The song library slides in over the home screen and goes back to it.
    setupRowButton (settingsRow, settingsRow.songsButton, "Songs", "Glyphs/Songs", 11);
    settingsRow.songsButton.onClick = [this] { navigateTo (songLibraryViewName, TransitionProperty::easeLeft); };

    initLumoDeviceProperties();

    // Has to precede updateShareEnabled below, which reads the trees bound here.
    songActions.init (persistentDeviceTree, runtimeDeviceTree);

    commProperties.wrap (runtimeDeviceTree);
    // Posted, not called directly, because setConnectedComponentStatus uses the visualizer and the
    // part buttons without null checks, and the visualizer is created only further down.
    commProperties.onConnectedStatus = [this] (CommProperties::ConnectionStatus status)
    { poster.post ([this, status] { setConnectedComponentStatus (status == CommProperties::Connected); }); };
    commProperties.valueTree.addListener (&commProperties);

    addAndMakeVisible (firstRowBackground);
    songActions.updateShareEnabled();

    songActions.wireButtons (settingsRow.metronomeButton, settingsRow.tuningButton, settingsRow.songDetailsButton,
                             settingsRow.shareButton, settingsRow.saveSongButton);
    addAndMakeVisible (settingsRow);
    // The row opens over the part buttons, which are added after it and would otherwise cover it.
    settingsRow.setAlwaysOnTop (true);
    settingsRow.setOpaque (true);

    Gesture::Performance performance;
    // There is nothing to wrap here, so a new tree is made. ValueTrees are reference counted, so
    // its data outlives this local wrapper.
    performance.wrapOrCreate (juce::ValueTree());
    performanceTree = performance.valueTree;

    visualizer = std::make_unique<VisualizerComponent> (runtimeDeviceTree, performanceTree);
    addAndMakeVisible (*visualizer);
    gestureParser = std::make_unique<MidiGestureParser> (performanceTree);
    // Without a MIDI instance the page still works, just with no gesture input; the flag tells the
    // destructor whether there is a listener to remove.
    if (auto* midi = MidiIo::getInstanceWithoutCreating())
    {
        midi->addInputListener (gestureParser.get());
        registeredWithMidi = true;
    }

    addAndMakeVisible (showSettingsRowButton);
    showSettingsRowButton.setClickingTogglesState (true);
    // juce flips the toggle state before it calls onClick, so this already reads the new state:
    // true means open.
    showSettingsRowButton.onClick = [this] { animateSettings (showSettingsRowButton.getToggleState()); };
    addAndMakeVisible (hardwareSettingsButton);
    hardwareSettingsButton.onClick = [this] { openDialog (hardwareSettingsViewName, false); };
    for (auto& button : partButtons)
        addAndMakeVisible (*button);
    addAndMakeVisible (transport);
    transport.init (persistentDeviceTree, runtimeDeviceTree);

    deviceLabel.setJustificationType (juce::Justification::centredLeft);
    deviceLabel.setBorderSize (juce::BorderSize<int> (0));
    deviceLabel.setText ({}, juce::dontSendNotification);
    addAndMakeVisible (deviceLabel);
    deviceLabel.setAlpha (1.0f);
    // Goes through the button instead of calling animateSettings, so that the toggle state, which
    // resized relies on, flips as well.
    deviceLabel.onClick = [this] { showSettingsRowButton.triggerClick(); };

    addAndMakeVisible (partSettingsButton);
    partSettingsButton.onClick = [this] { openDialog (partSettingsViewName, true); };
    addChildComponent (bleConnected);
    bleConnected.onClick = [this] { openDialog (hardwareSettingsViewName, false); };
    addChildComponent (usbLabel);
    usbLabel.setText ("USB", juce::dontSendNotification);
    usbLabel.setLookAndFeel (&usbConnectedLookAndFeel);
    usbLabel.onClick = [this] { openDialog (hardwareSettingsViewName, false); };

    // The listener reports only changes, so the state at opening has to be applied once by hand.
    poster.post ([this]
                 { setConnectedComponentStatus (commProperties.getConnectionStatus() == CommProperties::Connected); });
}

PerformView::~PerformView()
{
    // The parser must be off the listener list before its unique_ptr frees it. The instance is
    // fetched again because it may have gone since the constructor ran.
    if (registeredWithMidi && gestureParser != nullptr)
        if (auto* midi = MidiIo::getInstanceWithoutCreating())
            midi->removeInputListener (gestureParser.get());
    // The look-and-feel is declared after the label and so is destroyed before it; the label must
    // let go of it first.
    usbLabel.setLookAndFeel (nullptr);
    commProperties.valueTree.removeListener (&commProperties);
    deviceProperties.valueTree.removeListener (&deviceProperties);
}

void PerformView::initLumoDeviceProperties()
{
    deviceProperties.wrap (runtimeDeviceTree);
    deviceProperties.onActiveMode = [this] (LumoMode::ModeId mode)
    { poster.post ([this, mode] { showActiveMode ((int) mode); }); };
    deviceProperties.valueTree.addListener (&deviceProperties);
}

void PerformView::onRegularClick (const juce::String& partName)
{
    // No button is lit here. The write comes back through onActiveMode, so a change made elsewhere
    // takes the same path to showActiveMode.
    deviceProperties.setValue ((int) LumoMode::getModeId (partName), LumoDeviceProperties::ActiveModePropertyId, true);
}

void PerformView::showActiveMode (int mode)
{
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
        partButtons[(size_t) part]->setToggleState (mode == part);
}

void PerformView::openDialog (const juce::String& viewName, bool transparent)
{
    navigateTo (viewName, TransitionProperty::easeBottom, transparent);
}

void PerformView::setConnectedComponentStatus (bool connected)
{
    // The hardware settings button is left out, so its dialog can be opened without a connection.
    for (juce::Component* c :
         std::initializer_list<juce::Component*> { &settingsRow, &showSettingsRowButton, visualizer.get(), &transport,
                                                   &partSettingsButton, &deviceLabel, &bleConnected, &usbLabel })
        c->setEnabled (connected);
    for (auto& button : partButtons)
        button->setEnabled (connected);

    deviceLabel.setText (deviceName, juce::dontSendNotification);
    showSettingsRowButton.setVisible (connected);
    deviceGlyphBlue = connected;
    hardwareSettingsButton.setToggleState (connected, juce::dontSendNotification);

    // A missing mode reads as -1, which matches no part and leaves all four buttons off.
    showActiveMode ((int) deviceProperties.valueTree.getProperty (LumoDeviceProperties::ActiveModePropertyId, -1));

    // While connected, exactly one of the two marks shows. A disconnect leaves their visibility as
    // it was and only disables them.
    if (connected)
    {
        const bool wired = commProperties.isWiredConnection (appProperties.getCommType());
        bleConnected.setVisible (! wired);
        usbLabel.setVisible (wired);
    }
    repaint();
    // The header depends on the label's text, set above, so it has to be laid out again.
    resized();
}

int PerformView::contentWidthFor (int viewWidth)
{
    // Leaves 35 on either side, up to a limit of 550: a view of 400 gives 330, 600 gives 530, and
    // 620 or more gives 550.
    return viewWidth >= 600 ? juce::jmin (550, viewWidth - 70) : viewWidth - 70;
}

void PerformView::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();

    // Header.
    const float rowH = juce::jmin (H, 56.0f);
    const float innerW = juce::jmax (W - 32.0f, 0.0f);
    const float innerH = juce::jmax (rowH - 32.0f, 0.0f);
    const float textWidth = std::ceil (
        deviceLabel.getFont().withHeight ((float) deviceLabel.getHeight()).getStringWidthFloat (deviceLabel.getText()));
    const float labelW = juce::jmax (0.0f, juce::jmin (textWidth + 10.0f, W - 168.0f, innerW));
    deviceLabel.setBounds (16, 16, roundedInt (labelW), roundedInt (innerH));

    float cursor = 16.0f + labelW;
    float remaining = juce::jmax (innerW - labelW, 0.0f);
    // Hands out header width until none is left. In a narrow view the later items shrink, down to
    // 0, instead of overlapping.
    const auto take = [&remaining] (float length)
    {
        const float taken = juce::jmin (length, remaining);
        remaining = juce::jmax (remaining - taken, 0.0f);
        return taken;
    };
    cursor += take (6.0f);
    const float caretW = take (26.0f);
    showSettingsRowButton.setBounds (roundedInt (cursor), 16, roundedInt (caretW), roundedInt (innerH));
    cursor += caretW;

    // The right-hand items are placed back from this edge, which is W - 16 when there is room.
    // With W = 400 and a label of 100, the caret starts at 122, the edge is 384, the hardware
    // button starts at 356 and the connection mark at 326.
    const float rightEdge = cursor + remaining;
    const float hardwareW = take (28.0f);
    hardwareSettingsButton.setBounds (roundedInt (rightEdge - hardwareW), 16, roundedInt (hardwareW),
                                      roundedInt (innerH));
    const float slotW = take (30.0f);
    const float slotX = rightEdge - hardwareW - slotW;
    const juce::Rectangle<int> slot (roundedInt (slotX + (slotW - 30.0f) / 2.0f),
                                     roundedInt ((innerH - 22.0f) / 2.0f + 16.0f), 30, 22);
    bleConnected.setBounds (slot);
    usbLabel.setBounds (slot);

    // Settings row, open below the header or parked above the view.
    const float srH = juce::jmin (H - rowH, 100.0f);
    // With H = 600 the row is 100 high: open it sits at 56, closed at 56 - 200 = -144, wholly out
    // of sight. The distance of two row heights must match the one in animateSettings.
    if (showSettingsRowButton.getToggleState())
    {
        settingsRow.setBounds (0, roundedInt (rowH), roundedInt (W), roundedInt (srH));
        firstRowBackground.setBounds (0, 0, roundedInt (W), roundedInt (rowH));
    }
    else
    {
        settingsRow.setBounds (0, roundedInt (rowH - 2.0f * srH), roundedInt (W), roundedInt (srH));
        firstRowBackground.setBounds (0, roundedInt (-rowH), roundedInt (W), roundedInt (rowH));
    }

    // Part buttons.
    const float contentW = (float) contentWidthFor (getWidth());
    // Four buttons of 56 make 224, and three gaps share the rest. A content width of 330 gives
    // gaps of about 35.3. Below 224 the gap turns negative and the buttons overlap evenly: at 200
    // they start 48 apart and still end at 200.
    const float gap = (contentW - 224.0f) / 3.0f;
    const float x0 = (W - contentW) / 2.0f;
    // The buttons stand in the same band the open settings row covers, up to 23 below its top.
    const float top = juce::jmin (srH, 23.0f);
    const float btnH = srH - top;
    const float y0 = rowH + top;
    float x = x0;
    float contentLeft = juce::jmax (contentW, 0.0f);
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
    {
        // The last button takes what is left, so the row ends at the content's right edge.
        const float width = part < LumoMode::Lead ? juce::jmin (56.0f, contentLeft) : contentLeft;
        partButtons[(size_t) part]->setBounds (roundedInt (x), roundedInt (y0), roundedInt (width), roundedInt (btnH));
        const float step = juce::jmin (width + gap, contentLeft);
        x += step;
        contentLeft = juce::jmax (contentLeft - step, 0.0f);
    }

    // Lower area: transport strip above a bottom margin, visualizers above it.
    const float lowerTop = rowH + srH;
    // With H = 600, 444 remain under the header and row. The bottom margin takes 41 and the
    // transport 75, which leaves 328 for the visualizers, from 156 to 484.
    const float H3 = H - rowH - srH;
    float lowerRemaining = juce::jmax (H3 - juce::jmin (H3, 41.0f), 0.0f);
    const float tH = juce::jmin (lowerRemaining, 75.0f);
    lowerRemaining -= tH;
    const float stripTop = lowerTop + lowerRemaining;
    // The transport keeps its height of 75 even when the strip is shorter, and is then centred on
    // it.
    const float yT = stripTop + (tH - 75.0f) / 2.0f;
    const float transportW = 2.0f * contentW / 3.0f;
    transport.setBounds (roundedInt (x0), roundedInt (yT), roundedInt (transportW), 75);

    // The 26 stays free to the right of the part settings button, not between it and the
    // transport.
    const float rightOfTransport = juce::jmax (contentW - transportW - 26.0f, 0.0f);
    const float partSettingsW = juce::jmin (28.0f, rightOfTransport);
    const float partSettingsRight = x0 + transportW + rightOfTransport;
    partSettingsButton.setBounds (roundedInt (partSettingsRight - partSettingsW), roundedInt (yT),
                                  roundedInt (partSettingsW), 75);

    visualizer->setBounds (0, roundedInt (lowerTop), roundedInt (W), roundedInt (juce::jmax (lowerRemaining, 0.0f)));
}

void PerformView::animateSettings (bool open)
{
    const float distance = 2.0f * (float) settingsRow.getHeight() * (open ? 1.0f : -1.0f);
    // Both start positions are captured once and each update adds the total offset to them, so
    // rounding errors don't build up from frame to frame.
    const int ys = settingsRow.getY();
    const int yb = firstRowBackground.getY();

    auto sequence = std::make_unique<AnimationSequence>();
    sequence->then (std::make_unique<AnimatedValue> (0.0f, distance, 0.1f, std::make_unique<AnimationEaseIn> (0.5f)));
    juce::Component::SafePointer<PerformView> self (this);
    sequence->onUpdate (
        [self, ys, yb] (int, float v)
        {
            if (self == nullptr)
                return;
            self->settingsRow.setTopLeftPosition (self->settingsRow.getX(), roundedInt ((float) ys + v));
            // The background travels less far than the row. For a row of 100 it moves 200 / 3.4,
            // about 59, where 56 would be exact; resized puts it right at the end.
            self->firstRowBackground.setTopLeftPosition (self->firstRowBackground.getX(),
                                                         roundedInt ((float) yb + v / 3.4f));
        });
    sequence->onCompletion (
        [self, open] (int)
        {
            // Follows the button's toggle state and not the captured flag, so the row ends where
            // the button says even after another click during the slide.
            if (self != nullptr)
                self->resized();
            DebugLog ("PerformView", open ? "settings row opened" : "settings row closed");
        });
    animator.addAnimation (std::move (sequence));
}
