#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** Asks the user where an export goes. The default opens the platform's save
    dialog asynchronously, which asks before an existing file is chosen;
    tests derive from it and answer themselves. The
    result arrives on the message thread: the chosen file, or the empty file
    when the user dismissed the dialog. */
class ExportDestinationChooser
{
public:
    ExportDestinationChooser() = default;
    virtual ~ExportDestinationChooser() = default;

    virtual void choose (const juce::String& title, const juce::File& initialFile, const juce::String& pattern,
                         std::function<void (const juce::File&)> onResult);

private:
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportDestinationChooser)
};
