/*
 * Turns typing in the search box and presses on the filter pills into one filter string for the
 * screen below, and places the header, the pill row and that screen's area. Input does not go
 * straight to the subclass: textChanged and updateFilters write into the tree, and the listener on
 * that tree joins both parts and calls onFilterChange. Layout runs from resized through
 * layOutPills to resizedDerived; pillsChanged repeats the whole of it when the pill row comes or
 * goes.
 */
#include "ui/library/LibraryView.h"

#include "ui/framework/UiHelpers.h"
#include "ui/library/LibraryGlyphs.h"

#include <algorithm>
#include <cmath>

namespace
{
// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3, where a plain cast would give 2 and
// -2.
int roundPx (float v)
{
    return (int) std::lround (v);
}
} // namespace

void LibraryView::BrenvikTextEditorLnF::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                                  juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 8.0f);
}

LibraryView::LibraryView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentTree,
                          const juce::ValueTree& runtimeTree)
    : BrenvikView (viewPropertiesTree, persistentTree, runtimeTree)
{
    uiProperties.wrap (runtimeDeviceTree);
    uiProperties.onlyOnChange = true;
    // Each callback receives its own new part and reads the other from the tree. onFilterChange
    // has no body in this class, so neither callback may fire while this constructor is still
    // running.
    uiProperties.onSearchText = [this] (const juce::String& search)
    { onFilterChange (LibraryFilter::join (search, uiProperties.getFilterText())); };
    uiProperties.onFilterText = [this] (const juce::String& filters)
    { onFilterChange (LibraryFilter::join (uiProperties.getSearchText(), filters)); };
    uiProperties.valueTree.addListener (&uiProperties);

    UiHelpers::setupTextEditor (
        *this, searchEditor, {}, [this] { textChanged(); }, juce::Justification::centredLeft);
    searchEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff323232));
    searchEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    searchEditor.setFont (BrenvikLookAndFeel::getRegularFont().withHeight (19.0f));
    searchEditor.setIndents (12, 0);
    searchEditor.setLookAndFeel (&textEditorLookAndFeel);
    searchEditor.setVisible (false);

    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setBorderSize (juce::BorderSize<int> (0));
    titleLabel.setFont (BrenvikLookAndFeel::getBoldFont().withHeight (24.0f));
    titleLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha ((juce::uint8) 0xbf));
    titleLabel.setText (getTitle(), juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    UiHelpers::setupButtonBase (*this, searchButton, "search", [this] { searchClicked(); });
    searchButton.setImages (&LibraryGlyphs::get ("Glyphs/Search"));
    searchButton.setEdgeIndent (4);
    searchButton.setClickingTogglesState (true);

    for (int i = 0; i < LibraryFilter::numPills; ++i)
    {
        // The index is the LibraryFilter::Pill value: the caption here, getPill and updateFilters
        // rely on the array having the enum's order.
        auto& pill = *pills[(size_t) i];
        UiHelpers::setupButton (*this, pill, LibraryFilter::getPillText ((LibraryFilter::Pill) i),
                                [this] { updateFilters(); });
        pill.setClickingTogglesState (true);
    }
}

LibraryView::~LibraryView()
{
    // A recount asked for by recountPillsSoon may still be waiting; it must not reach a view that
    // is being taken apart.
    cancelPendingUpdate();
    // The look-and-feel is declared after the editor and so is destroyed before it; the editor has
    // to let go of it first.
    searchEditor.setLookAndFeel (nullptr);
    uiProperties.valueTree.removeListener (&uiProperties);
}

void LibraryView::searchClicked()
{
    if (searchButton.getToggleState())
    {
        // Shown before the focus is asked for, as a hidden component cannot take it.
        searchEditor.setVisible (true);
        titleLabel.setVisible (false);
        searchEditor.grabKeyboardFocus();
    }
    else
    {
        searchEditor.setVisible (false);
        titleLabel.setVisible (true);
        // Cleared with the change message on, so that the search ends with the box; otherwise the
        // list would stay filtered by a text nobody sees.
        searchEditor.setText ({}, true);
    }
}

void LibraryView::textChanged()
{
    uiProperties.setValue (searchEditor.getText(), UiProperties::SearchTextPropertyId, true);
}

void LibraryView::updateFilters()
{
    // Built afresh from the toggle states, so the order of clicks does not matter. A pill that is
    // on but hidden still counts.
    std::array<bool, LibraryFilter::numPills> on {};
    for (size_t i = 0; i < on.size(); ++i)
        on[i] = pills[i]->getToggleState();
    uiProperties.setValue (LibraryFilter::makeFilterText (on), UiProperties::FilterTextPropertyId, true);
}

void LibraryView::resized()
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    // At a width of 400 the title starts at 15, inner is 375 and titleW 347, so the button stands
    // at 362 to 390 with 10 free at the right. The limits keep the widths from going negative in a
    // very small view.
    const float hh = juce::jmin (h, (float) headerHeight);
    const float titleX = juce::jmin (w, 15.0f);
    const float inner = juce::jmax (0.0f, w - titleX - 10.0f);
    const float column = juce::jmin (inner, 28.0f);
    const float titleW = inner - column;
    const float columnX = titleX + titleW;

    searchButton.setBounds (roundPx (columnX + (column - 28.0f) / 2.0f), roundPx ((hh - 28.0f) / 2.0f), 28, 28);
    titleLabel.setBounds (roundPx (titleX), 0, roundPx (titleW), roundPx (hh));
    searchEditor.setBounds (roundPx (titleX), 7, roundPx (juce::jmax (titleW - 7.0f, 0.0f)),
                            roundPx (juce::jmax (hh - 14.0f, 0.0f)));

    const float rowH = layOutPills();
    pillRowShown = rowH > 0.0f;

    const float top = hh + rowH;
    resizedDerived ({ 0, roundPx (top), getWidth(), roundPx (juce::jmax (0.0f, h - top)) });
}

// Places the visible pills and returns the height their row takes, 0 when none is visible or the
// header fills the view.
float LibraryView::layOutPills()
{
    const bool anyPill = std::any_of (pills.begin(), pills.end(), [] (auto* p) { return p->isVisible(); });
    if (! anyPill)
        return 0.0f;

    const float h = (float) getHeight();
    const float hh = juce::jmin (h, (float) headerHeight);
    const float rowH = juce::jmin (h - hh, (float) pillRowHeight);
    // A full row of 62 leaves 32 for the pills, with 15 above and 15 below; in a view 100 high the
    // row shrinks to 44 and the pills to 14.
    const int pillH = roundPx (juce::jmax (rowH - 30.0f, 0.0f));
    int x = 15;
    const int y = roundPx (hh + 15.0f);
    for (auto* pill : pills)
    {
        if (! pill->isVisible())
            continue;
        // Placed at once: every change of a shown component's bounds asks
        // the display whether the window is minimised.
        pill->setBounds (x, y, pill->getBestWidthForHeight (pillH), pillH);
        x = pill->getRight() + 7;
    }
    return rowH;
}

void LibraryView::pillsChanged()
{
    // Only a row that appears or goes moves the list; else the list, and
    // where the user has scrolled it to, stay as they are.
    const bool rowShown = layOutPills() > 0.0f;
    // The pills are already in place here, so an unchanged row needs nothing more. resized stores
    // the new state in pillRowShown.
    if (rowShown != pillRowShown)
        resized();
}

void LibraryView::recountPillsSoon()
{
    triggerAsyncUpdate();
}

void LibraryView::handleAsyncUpdate()
{
    updateFilterButtons();
}

void LibraryView::keepScrollWhileSizing (juce::Viewport& viewport, juce::Component& list,
                                         juce::Rectangle<int> listBounds)
{
    // The list sizes itself to its content as its width is set, before the
    // viewport clamps the position; the position set back is the user's.
    const auto scrolled = viewport.getViewPosition();
    // A list scrolled down by 200 stands at y -200 in its viewport; taking the y of listBounds
    // instead would move it as if the user had scrolled.
    list.setBounds (listBounds.withY (list.getY()));
    viewport.setViewPosition (scrolled);
}
