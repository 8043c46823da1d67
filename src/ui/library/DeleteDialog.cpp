/*
 * Wraps the delete question in a dialog and describes it as a property tree. createKVP() packs the
 * item's id, type and name into that tree, and the content built by the constructor reads them
 * back. Confirming follows the navigation stored in the tree, while cancelling goes back one view.
 */
#include "ui/library/DeleteDialog.h"

#include "ui/framework/BrenvikViewProperties.h"
#include "ui/framework/ViewController.h"
#include "ui/library/DeleteDialogContent.h"

const juce::String DeleteDialog::BrenvikViewName ("Delete Dialog");

DeleteDialog::DeleteDialog (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentTree,
                            const juce::ValueTree& runtimeTree)
    : BrenvikDialog (viewPropertiesTree, persistentTree, runtimeTree)
{
    // The cancel function may outlive the dialog, so it holds a safe pointer and does nothing once
    // the dialog is gone.
    juce::Component::SafePointer<DeleteDialog> self (this);
    auto cancel = [self]
    {
        if (self == nullptr || ! self->canGoBack())
            return;
        if (auto* controller = self->findViewController())
            controller->goBack (false);
    };
    setDialogContent (std::make_unique<DeleteDialogContent> (viewPropertiesTree, persistentTree, runtimeTree,
                                                             extractNavigateOut(), std::move (cancel)));
}

DeleteDialog::~DeleteDialog() = default;

juce::ValueTree DeleteDialog::createKVP (const MediaEntry& entry)
{
    BrenvikViewProperties properties (BrenvikViewName);
    properties.setTransition (TransitionProperty::easeBottom, true);
    properties.setNavigateOut (NavigateOutProperty::goBackTwice, true);
    // Passing through juce::Uuid gives the same 32 hex digits whether or not the entry's text has
    // dashes.
    properties.setValue (juce::Uuid (entry.valueTree.getProperty (MediaEntry::uuidId).toString()).toString(),
                         BrenvikViewProperties::uuidId, true);
    // The content compares this type with the song entry's to tell songs from presets.
    properties.setValue (entry.valueTree.getType().toString(), BrenvikViewProperties::referenceTypeId, true);
    properties.setValue (entry.valueTree.getProperty (MediaEntry::nameId).toString(), DeleteDialogContent::nameId,
                         true);
    return properties.valueTree;
}
