#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The two layers of a dialog that the view controller animates: the black
    backdrop whose opacity it fades and the content panel that it slides. A
    dialog view implements this next to BrenvikView. */
class BrenvikDialogLayers
{
public:
    virtual ~BrenvikDialogLayers() = default;

    virtual juce::Component& getBackdrop() = 0;
    virtual juce::Component& getContent() = 0;
};
