/*
 * Edits the levels of the active part with three knobs in one place, of which the tab row shows
 * one. A knob change triggers an async update that writes the levels and then the update command;
 * reported levels travel the other way, through the poster into the knobs. shownPart ties both
 * directions together, as it filters the reports and names the part that is written. Knobs set
 * from the tree send their change too, so such a change also leads to a write pass.
 */
#include "ui/settings/AudioSettingsDialogContent.h"

#include "ui/framework/GlyphSet.h"
#include "ui/framework/UiHelpers.h"

#include <iostream>

namespace
{
constexpr int tabRadioGroup = 535736523;

struct LevelInfo
{
    const char* tabText;
    const char* glyph;
    int edgeIndent;
    const char* logName;
};

// Rows are picked by Level value, so their order must match the enum.
const LevelInfo levelInfo[3] = {
    { "Volume", "Glyphs/AudioVolume", 17, "volume" },
    { "Reverb", "Glyphs/AudioReverb", 15, "reverb" },
    { "Delay", "Glyphs/AudioDelay", 16, "delay" },
};

// This table is in Level order as well; it holds addresses, so no Identifier is copied.
const juce::Identifier& propertyOf (int level)
{
    static const juce::Identifier* ids[3] = { &LumoDeviceProperties::VolumePropertyId,
                                              &LumoDeviceProperties::ReverbPropertyId,
                                              &LumoDeviceProperties::DelayPropertyId };
    return *ids[level];
}
} // namespace

AudioSettingsDialogContent::AudioSettingsDialogContent (VoidFunction closeFunction, const juce::ValueTree& viewTree,
                                                        const juce::ValueTree& persistentTree,
                                                        const juce::ValueTree& runtimeTree)
    : BrenvikDialogContent (std::move (closeFunction), viewTree, persistentTree, runtimeTree)
{
    levelProperties.wrap (runtimeTree);
    shownPart = (int) levelProperties.valueTree.getProperty (LumoDeviceProperties::ActiveModePropertyId, -1);

    levelProperties.onActiveMode = [this] (LumoMode::ModeId part)
    {
        poster.runOrPost (
            [this, part]
            {
                // Must be set before handleModeChange, which reads the levels of shownPart.
                shownPart = (int) part;
                handleModeChange();
            });
    };
    // Builds the handler for one level. The part is checked when the report arrives, the knob when
    // the posted call runs. A knob at 100.6 is written as 100; the report of 100 then equals its
    // whole part and does not move it.
    auto follow = [this] (Level level)
    {
        return [this, level] (LumoMode::ModeId part, juce::uint8 value)
        {
            if ((int) part != shownPart)
                return;
            poster.runOrPost (
                [this, level, value]
                {
                    // The echo of this dialog's own write (the knob's whole part)
                    // leaves a knob between two steps where the user put it.
                    if ((int) knobs[level].getValue() != (int) value)
                        knobs[level].setValue (value, juce::sendNotificationAsync);
                });
        };
    };
    levelProperties.onVolume = follow (volumeLevel);
    levelProperties.onReverb = follow (reverbLevel);
    levelProperties.onDelay = follow (delayLevel);
    if (levelProperties.isBound())
        levelProperties.valueTree.addListener (&levelProperties);

    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setBorderSize ({});
    addAndMakeVisible (titleLabel);

    tabLookAndFeel.dividerHeight = 40.0f;
    for (int i = 0; i < 3; ++i)
    {
        auto& tab = tabs[i];
        UiHelpers::setupRadioButton (
            *this, tab, tabRadioGroup, levelInfo[i].tabText, tabLookAndFeel, [this] { updateControlVisibility(); },
            i != volumeLevel);
        tab.setEdgeIndent (levelInfo[i].edgeIndent);
        auto normal = GlyphSet::createDrawable (levelInfo[i].glyph, juce::Colour (0x78ffffff));
        auto on = GlyphSet::createDrawable (levelInfo[i].glyph);
        tab.setImages (normal.get(), nullptr, nullptr, nullptr, on.get());
    }

    for (int i = 0; i < 3; ++i)
    {
        auto& knob = knobs[i];
        // Knobs and labels start hidden; updateControlVisibility shows the pair of the selected
        // tab.
        addChildComponent (knob);
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.addListener (&centreLabels[i]);
        knob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x33ffffff));
        knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff1ebeff));
        knob.setColour (juce::Slider::thumbColourId, juce::Colour (0xffffffff));
        // An interval of 0 lets the knob rest between whole numbers; the fraction is cut off only
        // on writing.
        knob.setRange (0.0, 255.0, 0.0);
        knob.onValueChange = [this] { triggerAsyncUpdate(); };
        // A slider tells its listeners about changes only, so the label is called once by hand for
        // the starting value.
        centreLabels[i].sliderValueChanged (&knob);
        addChildComponent (centreLabels[i]);
        centreLabels[i].setAlwaysOnTop (true);
    }

    // A tab has to be on before handleModeChange, which ends by showing the knob of the tab that
    // is on.
    tabs[volumeLevel].setToggleState (true, juce::sendNotificationSync);
    handleModeChange();
}

AudioSettingsDialogContent::~AudioSettingsDialogContent()
{
    // A pending write pass is cancelled, not run; call flushWrites beforehand if the last knob
    // changes must be kept.
    cancelPendingUpdate();
    if (levelProperties.isBound())
        levelProperties.valueTree.removeListener (&levelProperties);
    // The look and the labels are declared after the tabs and knobs that point to them, so they
    // are destroyed first and must be detached here.
    for (int i = 0; i < 3; ++i)
    {
        tabs[i].setLookAndFeel (nullptr);
        knobs[i].removeListener (&centreLabels[i]);
    }
}

int AudioSettingsDialogContent::defaultLevel (int part, Level level)
{
    if (level == volumeLevel)
        return 200;
    static const int reverbs[4] = { 255, 100, 100, 129 };
    static const int delays[4] = { 0, 50, 50, 100 };
    // The tables are indexed by part, so this check has to come before the lookup. A part outside
    // the range gets 0 for reverb and delay but still 200 for volume, which is answered above.
    if (part < LumoMode::Drums || part > LumoMode::Lead)
        return 0;
    return level == reverbLevel ? reverbs[part] : delays[part];
}

int AudioSettingsDialogContent::readLevel (Level level) const
{
    const auto child = levelProperties.getModeChild ((LumoMode::ModeId) shownPart);
    if (! child.isValid())
        return defaultLevel (shownPart, level);
    // The defaults apply only when the whole child is absent; a child without this property reads
    // as 0. The mask keeps the low byte, so 300 would become 44.
    return ((int) child.getProperty (propertyOf (level))) & 0xff;
}

void AudioSettingsDialogContent::handleModeChange()
{
    const int active = (int) levelProperties.valueTree.getProperty (LumoDeviceProperties::ActiveModePropertyId, -1);
    titleLabel.setText (LumoMode::getShortName (active) + " Settings", juce::dontSendNotification);
    // For drums the hidden delay knob keeps its previous value, which handleAsyncUpdate does not
    // write either.
    if (shownPart != LumoMode::Drums)
        knobs[delayLevel].setValue (readLevel (delayLevel), juce::sendNotificationAsync);
    knobs[reverbLevel].setValue (readLevel (reverbLevel), juce::sendNotificationAsync);
    knobs[volumeLevel].setValue (readLevel (volumeLevel), juce::sendNotificationAsync);
    updateControlVisibility();
}

void AudioSettingsDialogContent::updateControlVisibility()
{
    const bool drums = shownPart == LumoMode::Drums;
    // Drums offer no delay, so a selected delay tab hands over to reverb. This comes before the
    // loop because the loop reads the toggle states.
    if (drums && tabs[delayLevel].getToggleState())
        tabs[reverbLevel].setToggleState (true, juce::sendNotificationSync);

    for (int i = 0; i < 3; ++i)
    {
        const bool shown = tabs[i].getToggleState() && ! (i == delayLevel && drums);
        knobs[i].setVisible (shown);
        centreLabels[i].setVisible (shown);
    }
    tabs[delayLevel].setVisible (! drums);
}

void AudioSettingsDialogContent::handleAsyncUpdate()
{
    const auto part = (LumoMode::ModeId) shownPart;
    auto write = [this, part] (Level level)
    {
        // Cuts the fraction off instead of rounding: 100.9 is written as 100. The log line shows
        // the uncut value.
        const auto value = (juce::uint8) (((int) knobs[level].getValue()) & 0xff);
        std::cerr << LumoMode::getName (shownPart) << " " << levelInfo[level].logName
                  << " being updated: " << knobs[level].getValue() << std::endl;
        if (level == delayLevel)
            levelProperties.setDelay (part, value);
        else if (level == reverbLevel)
            levelProperties.setReverb (part, value);
        else
            levelProperties.setVolume (part, value);
    };
    if (shownPart != LumoMode::Drums)
        write (delayLevel);
    write (reverbLevel);
    write (volumeLevel);

    // A ValueTree reports nothing when a property is set to the value it already holds, and after
    // the first pass the command may still be 4. The guard is created after the level writes so
    // that it covers the command alone.
    ValueTreeWrapper::ScopedAnnounceUnchanged announce (levelProperties);
    levelProperties.setValue (4, LumoDeviceProperties::UpdateCommandPropertyId, false);
}

juce::Rectangle<float> AudioSettingsDialogContent::getOpaqueBounds() const
{
    auto area = getLocalBounds().toFloat();
    // The sheet is the bottom 475 pixels, or the full height if there is less: at a height of 800
    // it starts at y = 325.
    return area.removeFromBottom (juce::jmin (475.0f, area.getHeight()));
}

void AudioSettingsDialogContent::resizedDerived()
{
    const auto sheet = getOpaqueBounds();
    auto panel = sheet;
    // Cuts a strip off the top, limited to what is left, so on a short sheet the lower rows shrink
    // to nothing instead of getting a negative height.
    auto take = [&panel] (float amount) { return panel.removeFromTop (juce::jmin (amount, panel.getHeight())); };
    auto place = [] (juce::Component& c, juce::Rectangle<float> r)
    { c.setBounds (roundToIntBounds (r.getX(), r.getY(), r.getWidth(), r.getHeight())); };

    take (16.0f);
    place (titleLabel, take (25.0f));
    take (30.0f);
    const auto knobArea = take (250.0f);
    // All three knobs share one place, which works because at most one is visible.
    for (auto& knob : knobs)
        place (knob, juce::Rectangle<float> (250.0f, knobArea.getHeight()).withCentre (knobArea.getCentre()));
    take (15.0f);
    auto tabRow = take (70.0f).reduced (juce::jmin (19.0f, panel.getWidth() / 2.0f), 0.0f);
    const float third = tabRow.getWidth() / 3.0f;
    for (auto& tab : tabs)
        place (tab, tabRow.removeFromLeft (third));

    // Placed from the sheet, not from the remaining panel. On a full sheet the knobs span 71 to
    // 321 with their centre at 196, and the labels centre at 190.
    for (auto& label : centreLabels)
        place (label, { sheet.getCentreX() - 60.0f, sheet.getY() + 160.0f, 120.0f, 60.0f });
}
