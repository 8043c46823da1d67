#pragma once

#include "foundation/UiProperties.h"
#include "ui/framework/BrenvikPillButton.h"
#include "ui/framework/BrenvikView.h"
#include "ui/library/LibraryFilter.h"

#include <array>

class LibraryTileListBase;

/** Base of the library screens. Above the screen's own content it shows a
    header with a title and a search box that hides behind a magnifier, and a
    row of four filter pills. The search text and the pills are written into
    the runtime "UI" tree, which every library view shares; on any change of
    either the view joins them (search text first) and hands the string to
    its subclass through onFilterChange. */
class LibraryView : public BrenvikView, private juce::AsyncUpdater
{
public:
    /** The search box: a rounded field in its background colour, no outline. */
    class BrenvikTextEditorLnF : public juce::LookAndFeel_V4
    {
    public:
        void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
        void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
    };

    static constexpr int headerHeight = 56;
    static constexpr int pillRowHeight = 62;

    LibraryView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                 const juce::ValueTree& runtimeDeviceTree);
    ~LibraryView() override;

    /** A library screen is never left by going back. */
    bool canGoBack() override { return false; }

    /** The description with which the screen opens a view about one item:
        as a bottom sheet when asDialog, else sliding in from the side. */
    virtual juce::ValueTree getBrenvikViewPropertyVT (const juce::String& viewName, const juce::ValueTree& item,
                                                      bool asDialog) const = 0;

    /** The tile list that shows the library now. */
    virtual LibraryTileListBase* getLibraryTileList() = 0;

    /** The viewport that scrolls that list. */
    virtual juce::Viewport* getLibraryViewPort() = 0;

    /** The joined search-and-filter string, at every change of either part. */
    virtual void onFilterChange (const juce::String& filterString) = 0;

    /** Lays out the screen's content in the area below the header and pills. */
    virtual void resizedDerived (juce::Rectangle<int> area) = 0;

    void resized() override;

    /** Rewrites the "UI" tree's filter text from the pills that are on. */
    void updateFilters();

    /** Counts the library's kinds of entries and shows the pills that apply. */
    virtual void updateFilterButtons() {}

    /** Runs updateFilterButtons once on the next turn of the message loop,
        however many entries arrive before it. */
    void recountPillsSoon();

    BrenvikPillButton& getPill (LibraryFilter::Pill pill) { return *pills[(size_t) pill]; }

    UiProperties uiProperties;
    juce::Label titleLabel;
    juce::DrawableButton searchButton { "searchButton", juce::DrawableButton::ImageFitted };
    juce::TextEditor searchEditor;
    BrenvikPillButton madeByYouPill, templatesPill, devicePill, offlinePill;
    BrenvikTextEditorLnF textEditorLookAndFeel;

protected:
    /** Lays out the pills after a change of which ones show; the list below
        moves only when the whole row comes or goes. */
    void pillsChanged();

    /** Gives the scrolled list its bounds but keeps its scroll position. */
    static void keepScrollWhileSizing (juce::Viewport& viewport, juce::Component& list,
                                       juce::Rectangle<int> listBounds);

private:
    void searchClicked();
    void textChanged();
    float layOutPills();
    void handleAsyncUpdate() override;

    bool pillRowShown = false;

    const std::array<BrenvikPillButton*, LibraryFilter::numPills> pills { &madeByYouPill, &templatesPill, &devicePill,
                                                                          &offlinePill };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryView)
};
