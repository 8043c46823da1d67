#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The glyphs the library frame draws ("Glyphs/Search", "Glyphs/More",
    "Glyphs/Details", "Glyphs/Device", "Glyphs/ Pad / 1"), in white, each
    made once and copied for every user. */
class LibraryGlyphs
{
public:
    /** A copy of the named glyph; never null. */
    static std::unique_ptr<juce::Drawable> create (const juce::String& name);

    /** The shared drawing of the named glyph; never null. */
    static const juce::Drawable& get (const juce::String& name);
};
