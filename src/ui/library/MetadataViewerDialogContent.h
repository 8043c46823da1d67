#pragma once

#include "content/library/PresetLibraryInterface.h"
#include "content/records/TuningEntry.h"
#include "foundation/MessageThreadPoster.h"
#include "ui/framework/DoubleTextButton.h"
#include "ui/framework/FontLabelLookAndFeel.h"
#include "ui/framework/IconAndTextButton.h"
#include "ui/framework/RegularFontLabelLookAndFeel.h"
#include "ui/framework/TagDisplayComponent.h"
#include "ui/framework/ViewController.h"
#include "ui/library/MetadataContentBase.h"

#include <functional>
#include <memory>

/** The metadata viewer: the full-height sheet that shows one preset or song
    (cover with the title over it, artist line, description, tags, for a song
    its key and tempo) with one action button labelled from the item's
    transfer code. Details opens the editor; for songs a tab at the bottom
    deletes, duplicates or shares. It stands on the library's own tree. */
class MetadataViewerDialogContent : public MetadataContentBase
{
public:
    /** The preset play flow the action button of a preset runs, set by its
        owner: (viewer, part, preset UUID, the codes at the click). The viewer
        offers the flow's four steps as showProgress, hideProgress,
        navigateController and closeOnce. */
    using PresetActionHook = std::function<void (MetadataViewerDialogContent& viewer, LumoMode::ModeId part,
                                                 const juce::Uuid& uuid, MediaLocations::TransferCodeDirections codes)>;

    static constexpr const char* dialogViewName = viewerDialogName;

    MetadataViewerDialogContent (VoidFunction closeFunction, const juce::ValueTree& viewPropertiesTree,
                                 const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree);
    ~MetadataViewerDialogContent() override;

    /** Shows the item's values again; relayout lays the sheet out afterwards. */
    void update (bool relayout);

    void resizedDerived() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    /** The action button's text for a to-device code, upper-cased; empty for unknown codes. */
    static juce::String getActionText (MediaLocations::TransferCode toDevice);

    /** Codes that leave the action button disabled: no connection or missing files. */
    static bool isActionEnabled (MediaLocations::TransferCode toDevice);

    /** The cover's height for a sheet size. */
    static int getCoverHeight (int width, int height) { return juce::jmin (width, height, 315); }

    /** A number in its shortest general form: 120.0 gives "120", 92.5 "92.5". */
    static juce::String formatTempo (double tempo);

    void sendOrPlayPreset();
    void showProgress();
    void hideProgress();
    void navigateController (const juce::ValueTree& viewPropertiesTree);

    /** Scrolling column of artist, description, tags, buttons and action. */
    class Content : public juce::Component
    {
    public:
        explicit Content (MetadataViewerDialogContent& owner);
        void paint (juce::Graphics& g) override;

        /** Places the items for a width; the content's height follows them. */
        void layout (int width);

        MetadataViewerDialogContent& viewer;
        FontLabelLookAndFeel boldLookAndFeel;
        RegularFontLabelLookAndFeel regular27LookAndFeel, regular15LookAndFeel;
        juce::AttributedString description;
        juce::TextLayout descriptionLayout;
        juce::Rectangle<float> descriptionBounds;
        juce::Label artistLabel;
        juce::Grid grid;
        IconAndTextButton detailsButton;
        TagDisplayComponent tags;
        DoubleTextButton keyButton, bpmButton;
        juce::TextButton actionButton;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    /** The songs' bottom tab: Delete, Duplicate, Share. */
    class NavigationTab : public juce::Component
    {
    public:
        explicit NavigationTab (MetadataViewerDialogContent& owner);
        void paint (juce::Graphics& g) override;
        void resized() override;

        MetadataViewerDialogContent& viewer;
        juce::DrawableButton deleteButton { "Delete", juce::DrawableButton::ImageFitted };
        juce::DrawableButton duplicateButton { "Duplicate", juce::DrawableButton::ImageFitted };
        juce::DrawableButton shareButton { "Share", juce::DrawableButton::ImageFitted };
        juce::Grid grid;

    private:
        void setUpButton (juce::DrawableButton& button, const juce::String& glyph, juce::Colour colour);
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NavigationTab)
    };

    /** The preset play flow of this viewer's action button; while empty it
        is the flow of handlePlayPresetAction. */
    PresetActionHook presetAction;

    /** The view properties Delete opens for the item; Delete does nothing
        while empty. */
    std::function<juce::ValueTree (const juce::ValueTree& item)> deleteDialogProperties =
        [] (const juce::ValueTree& item) { return makeDeleteDialogProperties (item); };

    TuningEntry tuning;
    FontLabelLookAndFeel titleLookAndFeel;
    juce::ImageComponent cover;
    juce::Label titleLabel;
    juce::Viewport viewport;
    Content* content = nullptr; // owned by the viewport
    std::unique_ptr<NavigationTab> navigationTab;

private:
    static juce::ValueTree makeDeleteDialogProperties (const juce::ValueTree& item);
    void openDetails();
    void runAction();
    void duplicate();

    // The transfers of the preset play road; its queued work outlives a click.
    PresetLibraryInterface presetTransfers;
    ViewController::ProgressHandle progressHandle = 0; // the transfer's dialog, while shown
    MessageThreadPoster poster;                        // last: updates still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetadataViewerDialogContent)
};
