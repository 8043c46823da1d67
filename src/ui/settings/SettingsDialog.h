#pragma once

#include "ui/framework/BrenvikDialog.h"

#include <memory>

/** A dialog whose whole content is one Content, built from the dialog's
    trees and its way out: the settings dialogs differ only in that content
    and their view name. */
template <typename Content>
class SettingsDialog : public BrenvikDialog
{
public:
    SettingsDialog (const juce::ValueTree& viewTree, const juce::ValueTree& persistentDeviceTree,
                    const juce::ValueTree& runtimeDeviceTree)
        : BrenvikDialog (viewTree, persistentDeviceTree, runtimeDeviceTree)
    {
        auto close = extractNavigateOut();
        setDialogContent (std::make_unique<Content> (close, viewTree, persistentDeviceTree, runtimeDeviceTree));
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsDialog)
};
