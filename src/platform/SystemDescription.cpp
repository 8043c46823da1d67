/*
 * Reads model and maker from the kernel's DMI files and takes the system and processor texts from
 * JUCE.
 */
#include "platform/SystemDescription.h"

namespace
{
juce::String readDmi (const char* name)
{
    const juce::File f (juce::String ("/sys/class/dmi/id/") + name);
    // A missing file gives an empty text; trim drops the newline that ends the file's content.
    return f.existsAsFile() ? f.loadFileAsString().trim() : juce::String();
}
} // namespace

namespace SystemDescription
{
juce::String getMachineModel()
{
    return readDmi ("product_name");
}

juce::String getMachineVendor()
{
    return readDmi ("sys_vendor");
}

juce::String getOperatingSystemDescription()
{
    return juce::SystemStats::getOperatingSystemName();
}

juce::String getProcessorModel()
{
    return juce::SystemStats::getCpuModel();
}
} // namespace SystemDescription
