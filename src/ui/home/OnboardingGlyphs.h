#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The embedded glyphs the home and onboarding pages draw, found by the
    names the views use ("Glyphs/Close", "Glyphs / HeroPower" or "Close"),
    white strokes recoloured to the colour asked for. */
namespace OnboardingGlyphs
{
/** The glyph's embedded SVG data, or nullptr (size 0) when it is not there. */
const void* findData (const juce::String& name, size_t& size);

/** The glyph as a drawable in the colour (white is its own colour); nullptr
    when there is no such glyph. */
std::unique_ptr<juce::Drawable> create (const juce::String& name, juce::Colour colour = juce::Colours::white);
} // namespace OnboardingGlyphs
