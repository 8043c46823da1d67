#pragma once

#include <juce_core/juce_core.h>

/** One drawn glyph: the name views use, its embedded SVG and the size the views draw it at. */
struct GlyphInfo
{
    juce::String name;
    const char* data;
    int dataSize;
    int width;
    int height;
};
