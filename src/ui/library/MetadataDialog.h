#pragma once

#include "ui/framework/BrenvikDialog.h"

#include <memory>

/** The metadata sheet: a dialog whose content is a ContentType (the viewer
    or the editor), built with the close function of the sheet's
    "NavigateOut". Registered under its content's dialogViewName
    ("27MetadataViewerDialogContent", "27MetadataEditorDialogContent"),
    which the screens navigate to; fixed names, as the compiler's type
    names differ from one compiler to the next. */
template <typename ContentType>
class MetadataDialog : public BrenvikDialog
{
public:
    static const juce::String BrenvikViewName;

    MetadataDialog (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                    const juce::ValueTree& runtimeDeviceTree)
        : BrenvikDialog (viewPropertiesTree, persistentDeviceTree, runtimeDeviceTree)
    {
        setDialogContent (std::make_unique<ContentType> (extractNavigateOut(), viewPropertiesTree, persistentDeviceTree,
                                                         runtimeDeviceTree));
    }

    ContentType* getMetadataContent() const { return dynamic_cast<ContentType*> (getDialogContent()); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetadataDialog)
};

template <typename ContentType>
const juce::String MetadataDialog<ContentType>::BrenvikViewName (ContentType::dialogViewName);
