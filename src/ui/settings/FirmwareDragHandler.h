#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Decides which dragged paths may be firmware for the instrument (a folder,
    or a file whose extension, case as written, is one the update service
    takes) and turns a drop into the list of all dropped files for the owner. */
template <typename Owner>
class FirmwareDragHandler
{
public:
    using FilesCallback = std::function<void (const juce::Array<juce::File>&)>;

    FirmwareDragHandler() = default;

    /** True when one path is enough: an existing folder or an accepted file. */
    bool isInterestedInFileDrag (const juce::StringArray& paths) const
    {
        for (const auto& path : paths)
        {
            const juce::File file (path);
            if (file.isDirectory() || isAcceptedExtension (file.getFileExtension()))
                return true;
        }
        return false;
    }

    /** Hands every dropped path, accepted or not, to the callback in order. */
    void filesDropped (const juce::StringArray& paths, int /*x*/, int /*y*/) const
    {
        juce::Array<juce::File> files;
        for (const auto& path : paths)
            files.add (juce::File (path));
        if (onFilesDropped)
            onFilesDropped (files);
    }

    /** The firmware kinds the update service takes, compared case-sensitively. */
    static bool isAcceptedExtension (const juce::String& extension)
    {
        return juce::StringArray { ".zip", ".cyacd", ".hex", ".bin" }.contains (extension, false);
    }

    FilesCallback onFilesDropped;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareDragHandler)
};
