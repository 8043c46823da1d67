#pragma once

#include "content/library/SongEntry.h"
#include "foundation/MessageThreadPoster.h"
#include "ui/framework/BrenvikDialogContent.h"
#include "ui/framework/DrawableButtonNoBackground.h"
#include "ui/framework/PlusMinusButton.h"

/** The sheet that edits one song's tempo (40..208 beats per minute) as text
    and in steps of 1 and 10, and switches the metronome when the song is the
    instrument's current one. Every change is written at once. */
class TempoDialogContent : public BrenvikDialogContent, private juce::ValueTree::Listener
{
public:
    static constexpr float lowestTempo = 40.0f;
    static constexpr float highestTempo = 208.0f;

    /** The tempo text field; it reads, bounds and rewrites its own text. */
    class BrenvikTempoEditor : public juce::TextEditor
    {
    public:
        BrenvikTempoEditor() : juce::TextEditor ({}, 0) {}

        /** The text's leading number bounded to 40..208; the text becomes its
            whole part, the result keeps its fraction. */
        float getAndValidateTempo();

        /** The bounded number the text starts with (0 when none, so 40). */
        static float readTempo (const juce::String& text);
    };

    /** The unit label's look: the bold house font at 16. */
    class BpmLabelLnF : public BrenvikLookAndFeel
    {
    public:
        juce::Font getLabelFont (juce::Label&) override { return getBoldFont().withHeight (16.0f); }
    };

    TempoDialogContent (VoidFunction closeFunction, const juce::ValueTree& viewTree,
                        const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree);
    ~TempoDialogContent() override;

    void resizedDerived() override;
    juce::Rectangle<float> getOpaqueBounds() const override;

    /** Whether a "metronomeMode" value shows the metronome as on. */
    static bool showsMetronomeOn (int mode) { return mode == 1 || mode == 2; }

    SongEntry song;
    LumoDeviceProperties metronomeProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    juce::Label titleLabel;
    DrawableButtonNoBackground metronomeButton;
    BrenvikTempoEditor tempoEditor;
    PlusMinusButton plusButton;
    PlusMinusButton minusButton;
    PlusMinusButton plusTenButton;
    PlusMinusButton minusTenButton;
    BpmLabelLnF bpmLabelLookAndFeel;
    juce::Label bpmLabel;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void commit();
    void step (int amount);
    void refreshTempo();

    MessageThreadPoster poster; // last: updates still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoDialogContent)
};
