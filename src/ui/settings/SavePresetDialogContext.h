#pragma once

#include "foundation/CallableRegistry.h"
#include "ui/framework/OkCancelDialogContext.h"

#include <functional>

/** The OK/Cancel context of the save-preset dialog, with the opener's
    preview function (true: start playing, false: stop). Like the OK and
    Cancel functions it travels as a token of the process-local callable
    registry, never as an address: a missing, zero or stale token gives no
    preview. */
class SavePresetDialogContext : public OkCancelDialogContext
{
public:
    using PreviewFunction = std::function<void (bool)>;

    static const juce::Identifier PreviewFunctionPointerPropertyId; // "PreviewFunctionPointerProperty"

    /** One registered preview function; its token is valid while it lives.
        The opener keeps it until the navigation that builds the dialog has
        returned. */
    using PreviewEntry = CallableRegistry::EntryFor<PreviewFunction>;

    SavePresetDialogContext() = default;

    void setPreviewFunction (const PreviewEntry& entry);

    /** A copy of the registered preview function; empty when there is none. */
    PreviewFunction getPreviewFunction() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePresetDialogContext)
};
