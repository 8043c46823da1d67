#pragma once

#include "foundation/RuntimeRootProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The application's one window. Its content is the root component, which it
    never owns. It keeps its bounds in the persisted root's "GUI" child, so it
    reopens where the user left it, and reports minimise, maximise and move
    events on the runtime root. */
class NuvrasolMainWindow : public juce::DocumentWindow
{
public:
    static const juce::Identifier GuiId;
    static const juce::Identifier GuiBoundsXPropertyId;
    static const juce::Identifier GuiBoundsYPropertyId;
    static const juce::Identifier GuiBoundsWidthPropertyId;
    static const juce::Identifier GuiBoundsHeightPropertyId;

    static constexpr int minimumWidth = 375;
    static constexpr int minimumHeight = 667;
    static constexpr int maximumWidth = 1024;
    static constexpr int maximumHeight = 1366;

    /** Builds the window around content, shows it, and restores the saved
        bounds from persistentRoot's "GUI" child when they have a size and lie
        wholly on the displays; otherwise the window is centred and its bounds
        are saved. */
    NuvrasolMainWindow (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot, juce::Component& content);
    ~NuvrasolMainWindow() override;

    void resized() override;
    void moved() override;
    void parentSizeChanged() override;
    void closeButtonPressed() override;
    void minimiseButtonPressed() override;
    void maximiseButtonPressed() override;

    /** Whether r lies wholly inside the bounding rectangle of all displays'
        user areas. */
    static bool liesOnDisplays (juce::Rectangle<int> r);

    const juce::ValueTree& getGuiTree() const { return guiTree; }

private:
    void restoreBounds (juce::ValueTree persistentRoot);
    void writeAllBounds();

    juce::ValueTree guiTree;
    RuntimeRootProperties runtimeRoot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NuvrasolMainWindow)
};
