#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The glyphs of the house set that every tile and sheet draws ("Glyphs/More",
    "Glyphs/Device", "Glyphs/ Pad / 1", ...), in white, each parsed once and
    shared, so that building a tile parses no drawing. */
class LibraryGlyphs
{
public:
    /** A copy of the named glyph; never null. */
    static std::unique_ptr<juce::Drawable> create (const juce::String& name);

    /** The shared drawing of the named glyph; never null. */
    static const juce::Drawable& get (const juce::String& name);
};
