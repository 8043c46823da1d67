/*
 * Resolves a view's glyph name to embedded SVG data and parses it into a drawable that the caller
 * owns.
 */
#include "ui/home/OnboardingGlyphs.h"

#include "BinaryData.h"

namespace OnboardingGlyphs
{
const void* findData (const juce::String& name, size_t& size)
{
    // Without a slash the whole name is kept. "Glyphs / HeroPower" becomes "HeroPower" and is
    // looked up as "Glyphs_HeroPower_svg".
    const auto bare = name.fromLastOccurrenceOf ("/", false, false).trim();
    int bytes = 0;
    const auto* data = BinaryData::getNamedResource (("Glyphs_" + bare + "_svg").toRawUTF8(), bytes);
    size = data != nullptr ? (size_t) bytes : 0;
    return data;
}

std::unique_ptr<juce::Drawable> create (const juce::String& name, juce::Colour colour)
{
    size_t size = 0;
    const auto* data = findData (name, size);
    if (data == nullptr)
        return nullptr;

    auto drawable = juce::Drawable::createFromImageData (data, size);
    if (drawable != nullptr && colour != juce::Colours::white)
        drawable->replaceColour (juce::Colours::white, colour);
    return drawable;
}
} // namespace OnboardingGlyphs
