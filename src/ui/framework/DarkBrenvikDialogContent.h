#pragma once

#include "ui/framework/BrenvikDialogContent.h"

/** A full-height black dialog content: its panel is the whole content, so
    only its close button closes it. */
class DarkBrenvikDialogContent : public BrenvikDialogContent
{
public:
    using BrenvikDialogContent::BrenvikDialogContent;

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff000000)); }
    float getHeightProportion() const override { return 1.0f; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DarkBrenvikDialogContent)
};
