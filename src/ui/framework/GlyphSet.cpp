/*
 * Turns a glyph's title into a drawable made from embedded SVG data. A request goes from
 * createDrawable to find, which normalises the title and walks the table behind all() until a name
 * matches; the bytes of that entry are then parsed. The table is the only shared state: it is
 * built on first use and not changed afterwards, so pointers to its entries stay valid until
 * static objects are destroyed at exit.
 */
#include "ui/framework/GlyphSet.h"

#include "BinaryData.h"

namespace
{
// Bridges the embedded data's unsigned bytes and size_t length to the types GlyphInfo holds. The
// cast changes only the pointer type and no bytes are copied, so the entry refers to the embedded
// array itself. The length has to fit in an int.
GlyphInfo glyph (const char* name, const unsigned char* data, std::size_t size, int width, int height)
{
    return { name, reinterpret_cast<const char*> (data), (int) size, width, height };
}

// Each name must be written the way normaliseName leaves it, because only the requested title is
// normalised: an entry called "Pad / 1" could not be found, while "Pad1" can. If two entries had
// the same name, the earlier one would win. The last two numbers are width, then height, so "More"
// is 12 wide and 28 high; createDrawable does not apply them, and a caller that needs them reads
// them from the entry.
std::vector<GlyphInfo> makeTable()
{
    // The size is the one the views draw the glyph at, which is also its viewBox.
    return {
        // framework
        glyph ("Back", BinaryData::Glyphs_Back_svg, BinaryData::Glyphs_Back_svgSize, 28, 28),
        glyph ("Close", BinaryData::Glyphs_Close_svg, BinaryData::Glyphs_Close_svgSize, 28, 28),
        glyph ("CloseCircle", BinaryData::Glyphs_CloseCircle_svg, BinaryData::Glyphs_CloseCircle_svgSize, 72, 72),
        // parts
        glyph ("ModeDrumActive", BinaryData::Mode_Drum_Active_svg, BinaryData::Mode_Drum_Active_svgSize, 28, 28),
        glyph ("ModeDrumInactive", BinaryData::Mode_Drum_Inactive_svg, BinaryData::Mode_Drum_Inactive_svgSize, 28, 28),
        glyph ("ModeBassActive", BinaryData::Mode_Bass_Active_svg, BinaryData::Mode_Bass_Active_svgSize, 28, 28),
        glyph ("ModeBassInactive", BinaryData::Mode_Bass_Inactive_svg, BinaryData::Mode_Bass_Inactive_svgSize, 28, 28),
        glyph ("ModeChordActive", BinaryData::Mode_Chord_Active_svg, BinaryData::Mode_Chord_Active_svgSize, 28, 28),
        glyph ("ModeChordInactive", BinaryData::Mode_Chord_Inactive_svg, BinaryData::Mode_Chord_Inactive_svgSize, 28,
               28),
        glyph ("ModeLeadActive", BinaryData::Mode_Lead_Active_svg, BinaryData::Mode_Lead_Active_svgSize, 28, 28),
        glyph ("ModeLeadInactive", BinaryData::Mode_Lead_Inactive_svg, BinaryData::Mode_Lead_Inactive_svgSize, 28, 28),
        // library
        glyph ("Details", BinaryData::Glyphs_Details_svg, BinaryData::Glyphs_Details_svgSize, 28, 28),
        glyph ("Load", BinaryData::Glyphs_Load_svg, BinaryData::Glyphs_Load_svgSize, 28, 28),
        glyph ("Copy", BinaryData::Glyphs_Copy_svg, BinaryData::Glyphs_Copy_svgSize, 28, 28),
        glyph ("Duplicate", BinaryData::Glyphs_Duplicate_svg, BinaryData::Glyphs_Duplicate_svgSize, 28, 28),
        glyph ("Share", BinaryData::Glyphs_Share_svg, BinaryData::Glyphs_Share_svgSize, 28, 28),
        glyph ("Songs", BinaryData::Glyphs_Songs_svg, BinaryData::Glyphs_Songs_svgSize, 28, 28),
        glyph ("Delete", BinaryData::Glyphs_Delete_svg, BinaryData::Glyphs_Delete_svgSize, 28, 28),
        glyph ("Edit", BinaryData::Glyphs_Edit_svg, BinaryData::Glyphs_Edit_svgSize, 28, 28),
        glyph ("Device", BinaryData::Glyphs_Device_svg, BinaryData::Glyphs_Device_svgSize, 28, 28),
        glyph ("Pad1", BinaryData::Glyphs_Pad1_svg, BinaryData::Glyphs_Pad1_svgSize, 29, 29),
        glyph ("More", BinaryData::Glyphs_More_svg, BinaryData::Glyphs_More_svgSize, 12, 28),
        glyph ("New", BinaryData::Glyphs_New_svg, BinaryData::Glyphs_New_svgSize, 28, 28),
        glyph ("Search", BinaryData::Glyphs_Search_svg, BinaryData::Glyphs_Search_svgSize, 28, 28),
        // play page and onboarding
        glyph ("CaretExpand", BinaryData::Glyphs_CaretExpand_svg, BinaryData::Glyphs_CaretExpand_svgSize, 13, 13),
        glyph ("CaretMinimize", BinaryData::Glyphs_CaretMinimize_svg, BinaryData::Glyphs_CaretMinimize_svgSize, 13, 13),
        glyph ("PlaybackPlay", BinaryData::Glyphs_PlaybackPlay_svg, BinaryData::Glyphs_PlaybackPlay_svgSize, 28, 28),
        glyph ("PlaybackStop", BinaryData::Glyphs_PlaybackStop_svg, BinaryData::Glyphs_PlaybackStop_svgSize, 28, 28),
        glyph ("Record", BinaryData::Glyphs_Record_svg, BinaryData::Glyphs_Record_svgSize, 75, 75),
        glyph ("Key", BinaryData::Glyphs_Key_svg, BinaryData::Glyphs_Key_svgSize, 28, 28),
        glyph ("Audio", BinaryData::Glyphs_Audio_svg, BinaryData::Glyphs_Audio_svgSize, 28, 28),
        glyph ("Bluetooth", BinaryData::Glyphs_Bluetooth_svg, BinaryData::Glyphs_Bluetooth_svgSize, 127, 135),
        glyph ("PaginationLeft", BinaryData::Glyphs_PaginationLeft_svg, BinaryData::Glyphs_PaginationLeft_svgSize, 28,
               28),
        glyph ("PaginationRight", BinaryData::Glyphs_PaginationRight_svg, BinaryData::Glyphs_PaginationRight_svgSize,
               28, 28),
        glyph ("Link", BinaryData::Glyphs_Link_svg, BinaryData::Glyphs_Link_svgSize, 28, 28),
        glyph ("Update", BinaryData::Glyphs_Update_svg, BinaryData::Glyphs_Update_svgSize, 28, 28),
        glyph ("HeroPower", BinaryData::Glyphs_HeroPower_svg, BinaryData::Glyphs_HeroPower_svgSize, 127, 135),
        glyph ("HeroConnect", BinaryData::Glyphs_HeroConnect_svg, BinaryData::Glyphs_HeroConnect_svgSize, 127, 135),
        glyph ("HeroDownload", BinaryData::Glyphs_HeroDownload_svg, BinaryData::Glyphs_HeroDownload_svgSize, 127, 135),
        // sample page
        glyph ("SampleImport", BinaryData::Glyphs_SampleImport_svg, BinaryData::Glyphs_SampleImport_svgSize, 150, 32),
        glyph ("SampleRecord", BinaryData::Glyphs_SampleRecord_svg, BinaryData::Glyphs_SampleRecord_svgSize, 143, 143),
        glyph ("SampleStop", BinaryData::Glyphs_SampleStop_svg, BinaryData::Glyphs_SampleStop_svgSize, 143, 143),
        // settings
        glyph ("BatteryFull", BinaryData::Glyphs_BatteryFull_svg, BinaryData::Glyphs_BatteryFull_svgSize, 28, 28),
        glyph ("BatteryMid", BinaryData::Glyphs_BatteryMid_svg, BinaryData::Glyphs_BatteryMid_svgSize, 28, 28),
        glyph ("BatteryLow", BinaryData::Glyphs_BatteryLow_svg, BinaryData::Glyphs_BatteryLow_svgSize, 28, 28),
        glyph ("ToggleOn", BinaryData::Glyphs_ToggleOn_svg, BinaryData::Glyphs_ToggleOn_svgSize, 62, 41),
        glyph ("ToggleOff", BinaryData::Glyphs_ToggleOff_svg, BinaryData::Glyphs_ToggleOff_svgSize, 62, 41),
        glyph ("Quantization", BinaryData::Glyphs_Quantization_svg, BinaryData::Glyphs_Quantization_svgSize, 28, 28),
        glyph ("Effects", BinaryData::Glyphs_Effects_svg, BinaryData::Glyphs_Effects_svgSize, 28, 28),
        glyph ("QuantizeRecorded", BinaryData::Glyphs_QuantizeRecorded_svg, BinaryData::Glyphs_QuantizeRecorded_svgSize,
               28, 28),
        glyph ("QuantizeGrid", BinaryData::Glyphs_QuantizeGrid_svg, BinaryData::Glyphs_QuantizeGrid_svgSize, 28, 28),
        glyph ("QuantizeGroove", BinaryData::Glyphs_QuantizeGroove_svg, BinaryData::Glyphs_QuantizeGroove_svgSize, 28,
               28),
        glyph ("AudioVolume", BinaryData::Glyphs_AudioVolume_svg, BinaryData::Glyphs_AudioVolume_svgSize, 28, 28),
        glyph ("AudioReverb", BinaryData::Glyphs_AudioReverb_svg, BinaryData::Glyphs_AudioReverb_svgSize, 28, 28),
        glyph ("AudioDelay", BinaryData::Glyphs_AudioDelay_svg, BinaryData::Glyphs_AudioDelay_svgSize, 28, 28),
        glyph ("Tempo", BinaryData::Glyphs_Tempo_svg, BinaryData::Glyphs_Tempo_svgSize, 28, 28),
        glyph ("TempoActive", BinaryData::Glyphs_TempoActive_svg, BinaryData::Glyphs_TempoActive_svgSize, 28, 28),
        glyph ("Add", BinaryData::Glyphs_Add_svg, BinaryData::Glyphs_Add_svgSize, 28, 28),
        glyph ("Minus", BinaryData::Glyphs_Minus_svg, BinaryData::Glyphs_Minus_svgSize, 28, 28),
    };
}
} // namespace

// Reduces a title to a table name in three steps whose order matters. "Glyphs / Mode / Drum
// Active" becomes "Glyphs/Mode/DrumActive", then "Mode/DrumActive", then "ModeDrumActive". Letter
// case is kept, so "delete" does not match "Delete". A name already in table form passes through
// unchanged.
juce::String GlyphSet::normaliseName (const juce::String& name)
{
    // Blanks go first, since "Glyphs / Delete" would otherwise not start with the prefix tested
    // next.
    auto key = name.removeCharacters (" \t");
    if (key.startsWith ("Glyphs/"))
        key = key.substring (7);
    // Slashes go last; removed earlier, they would turn the prefix into "Glyphs" without its slash
    // and it would stay in the name.
    return key.removeCharacters ("/");
}

const std::vector<GlyphInfo>& GlyphSet::all()
{
    // A local static is built on the first call, even when calls come from several threads, so no
    // start-up order has to be arranged with other static objects.
    static const std::vector<GlyphInfo> table = makeTable();
    return table;
}

// Compares the normalised title with each entry in turn and stops at the first match. The pointer
// leads into the shared table, so the caller must not delete it. An empty title matches nothing,
// as no entry has an empty name.
const GlyphInfo* GlyphSet::find (const juce::String& name)
{
    const auto key = normaliseName (name);
    for (const auto& info : all())
        if (info.name == key)
            return &info;
    return nullptr;
}

// Parses the SVG anew on each call, so the caller owns the result and can recolour or change it
// without affecting other views. Callers have to check for nullptr, which comes back for an
// unknown name and also when the data cannot be parsed.
std::unique_ptr<juce::Drawable> GlyphSet::createDrawable (const juce::String& name, juce::Colour colour)
{
    const auto* info = find (name);
    if (info == nullptr)
        return nullptr;

    auto drawable = juce::Drawable::createFromImageData (info->data, (size_t) info->dataSize);
    // Only fills and strokes of exactly opaque white are replaced, so other colours in a picture
    // survive. For white itself the step is skipped, since it would change nothing.
    if (drawable != nullptr && colour != juce::Colours::white)
        drawable->replaceColour (juce::Colours::white, colour);
    return drawable;
}
