#pragma once

#include "foundation/MessageThreadPoster.h"
#include "ui/framework/BrenvikDialogContent.h"
#include "ui/settings/ButtonMenuViewport.h"
#include "ui/settings/MajorMinorButtons.h"

/** The sheet that sets one song's key: a row of the twelve note names and
    the Major/Minor pair. Every choice retunes the song and the edit buffer's
    presets at once. */
class TuningDialogContent : public BrenvikDialogContent
{
public:
    TuningDialogContent (VoidFunction closeFunction, const juce::ValueTree& viewTree,
                         const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree);
    ~TuningDialogContent() override;

    void resizedDerived() override;
    juce::Rectangle<float> getOpaqueBounds() const override;

    TuningEntry tuning;
    SongEntry song;
    TuningLibrary tuningLibrary;
    juce::Label titleLabel;
    ButtonMenuViewport noteMenu;
    MajorMinorButtons scaleButtons;

private:
    void scaleClicked (juce::int8 scale);
    void showScale();

    MessageThreadPoster poster; // last: updates still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuningDialogContent)
};
