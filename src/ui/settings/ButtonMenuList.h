#pragma once

#include "content/library/SongEntry.h"
#include "content/records/TuningEntry.h"
#include "content/records/TuningLibrary.h"
#include "foundation/MessageThreadPoster.h"
#include "ui/framework/ButtonRowLookAndFeel.h"

#include <functional>
#include <memory>
#include <vector>

/** The row of note buttons of the key dialog. A click retunes the song to
    that note (with the scale the dialog shows); the selection follows the
    song's key whoever changes it. */
class ButtonMenuList : public juce::Component
{
public:
    static constexpr int buttonWidth = 62;

    ButtonMenuList (const juce::ValueTree& songTree, const juce::ValueTree& runtimeDeviceTree,
                    const juce::Array<juce::String>& noteNames, std::function<bool()> isMajorSelected);
    ~ButtonMenuList() override;

    void resized() override;

    /** Turns on the button of the song's key and records it as selected;
        a key it does not know changes nothing. */
    void selectCurrentKey();

    const juce::String& getSelectedNote() const { return selectedNote; }

    std::vector<std::unique_ptr<juce::TextButton>> noteButtons;

private:
    void noteClicked (const juce::String& note);

    TuningEntry tuning;
    SongEntry song;
    TuningLibrary tuningLibrary;
    juce::String selectedNote;
    ButtonRowLookAndFeel buttonLookAndFeel;
    juce::ValueTree runtimeDeviceTree;
    std::function<bool()> isMajorSelected;
    MessageThreadPoster poster; // last: selections still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonMenuList)
};
