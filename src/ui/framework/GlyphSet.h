#pragma once

#include "ui/framework/GlyphInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** Every glyph and picture the views draw, in one table: views ask for a
    glyph by the name its title carries ("Glyphs/Delete") instead of reaching
    into the embedded data themselves. The single-colour glyphs are drawn in
    white so that a view can show them in any colour. */
class GlyphSet
{
public:
    /** The glyph of this name: "Delete", "Glyphs/Delete" and "Glyphs / Delete" all find the same one; nullptr when unknown. */
    static const GlyphInfo* find (const juce::String& name);

    /** A new drawable of the glyph (nullptr when unknown), optionally recoloured from white. */
    static std::unique_ptr<juce::Drawable> createDrawable (const juce::String& name,
                                                           juce::Colour colour = juce::Colours::white);

    /** Every glyph, in the table's order. */
    static const std::vector<GlyphInfo>& all();

    /** The table's name for a title: spaces dropped, a leading "Glyphs/" taken off and the
        remaining slashes removed ("Glyphs/ Pad / 1" gives "Pad1"). */
    static juce::String normaliseName (const juce::String& name);

private:
    GlyphSet() = delete;
};
