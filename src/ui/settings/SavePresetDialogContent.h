#pragma once

#include "foundation/MessageThreadPoster.h"
#include "ui/framework/ModeButton.h"
#include "ui/framework/OkCancelDialogWithContextContent.h"
#include "ui/framework/TextButtonWithDrawableOnRight.h"
#include "ui/settings/SavePresetDialogContext.h"

#include <memory>

/** The card of the save-preset dialog: a name field in place of the
    message, a "Preview" button that plays the sample while it is held, and
    the Bass, Chords and Lead buttons that choose the part (never Drums). The
    name lands in the context's "description", the part in "activeMode". */
class SavePresetDialogContent : public OkCancelDialogWithContextContent
{
public:
    /** The name field's look: a rounded fill and no outline. */
    class TextEditorLookAndFeel : public BrenvikLookAndFeel
    {
    public:
        void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
        void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
    };

    SavePresetDialogContent (const juce::ValueTree& viewTree, const juce::ValueTree& persistentDeviceTree,
                             const juce::ValueTree& runtimeDeviceTree, VoidFunction okClose, VoidFunction cancelClose);
    ~SavePresetDialogContent() override;

    void resizedDerived() override;
    float getDragScrollableTextHeight() const override { return 100.0f; }

    TextButtonWithDrawableOnRight previewButton { "previewButton", juce::Justification::centredLeft };
    SavePresetDialogContext::PreviewFunction previewFunction;
    TextEditorLookAndFeel textEditorLookAndFeel;
    juce::TextEditor nameEditor;
    std::unique_ptr<ModeButton> partButtons[4];

private:
    void showPart (int part);
    /** Writes the field's text as the name the dialog saves. */
    void takeName();

    SavePresetDialogContext context;
    LumoDeviceProperties partProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    CommProperties linkProperties;
    MessageThreadPoster poster; // last: updates still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePresetDialogContent)
};
