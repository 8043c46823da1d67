/*
 * Holds fixed colours as inline constants, written as alpha, red, green and blue bytes; alpha is
 * ff throughout, so they are all opaque.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colour palette shared by the views. */
struct LumoColors
{
    static inline const juce::Colour AppBlue { 0xff1dafe7 };
    static inline const juce::Colour AppPink { 0xfff959f1 };
    static inline const juce::Colour DarkModeBackground { 0xff202128 };
    static inline const juce::Colour LightModeBackground { 0xfff8f8fa };
    static inline const juce::Colour BrowserTileSelection { 0xffffffff };
    static inline const juce::Colour BrowserBackground { 0xff898c9b };
    static inline const juce::Colour BrowserBackgroundGradientTop { 0xff3e414f };
    static inline const juce::Colour BrowserBackgroundGradientBot { 0xff323440 };
    static inline const juce::Colour NewTileGradientBottom { 0xff1c1e27 };
    /* Derived from the bottom colour, which must stay declared above it so that it is initialised
       first. Brightening divides each channel's distance from 255 by 1.4: red 28 becomes 255 - 227
       / 1.4, about 93. */
    static inline const juce::Colour NewTileGradientTop { NewTileGradientBottom.brighter (0.4f) };
    static inline const juce::Colour HeaderBackground { 0xff202020 };
    static inline const juce::Colour DimGreyTextColor { 0xff7d7f90 };
    static inline const juce::Colour InputFieldBackground { 0xff3b3d49 };
    static inline const juce::Colour InfoDialogBackground { 0xff2c2e38 };
    static inline const juce::Colour popupMenuColor { 0xff29292a };
    /* Equal to InputFieldBackground but independent of it, so changing one leaves the other as it
       was. */
    static inline const juce::Colour EditorBg { 0xff3b3d49 };
    static inline const juce::Colour BrowserBackgroundTop { 0xff343743 };
    static inline const juce::Colour BrowserBackgroundBottom { 0xff2a2c36 };
};
