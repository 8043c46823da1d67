#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

/** Where the screenshot tests put their pictures: build/screenshots/<area>,
    found from the built application's place, one PNG per name. */
namespace ScreenshotFile
{
inline juce::File folder (const juce::String& area)
{
    auto build = juce::File (LUMO2_APP_PATH).getParentDirectory();
    while (! build.getChildFile ("CMakeCache.txt").existsAsFile() && build != build.getParentDirectory())
        build = build.getParentDirectory();
    return build.getChildFile ("screenshots/" + area);
}

/** Writes the image as <name>.png in the area's folder and says where. */
inline juce::File write (const juce::String& area, const juce::String& name, const juce::Image& image)
{
    const auto dir = folder (area);
    dir.createDirectory();
    const auto file = dir.getChildFile (name + ".png");
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    std::cout << "Screenshot: " << file.getFullPathName() << std::endl;
    return file;
}
} // namespace ScreenshotFile
