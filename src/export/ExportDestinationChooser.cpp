#include "export/ExportDestinationChooser.h"

void ExportDestinationChooser::choose (const juce::String& title, const juce::File& initialFile,
                                       const juce::String& pattern, std::function<void (const juce::File&)> onResult)
{
    // A new request replaces (and closes) an earlier dialog.
    fileChooser = std::make_unique<juce::FileChooser> (title, initialFile, pattern, true, false, nullptr);
    // An existing file is replaced only when the user says so.
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                              [callback = std::move (onResult)] (const juce::FileChooser& chooser)
                              {
                                  if (callback)
                                      callback (chooser.getResult());
                              });
}
