/*
 * Lays out a panel of action rows near the right edge and works out which actions an item allows.
 * The constructor sets up the row for details, and resizedDerived stacks the buttons from
 * getButtons inside the area that getOpaqueBounds computes from their number. updateLocations
 * compares the local copy with the one on the instrument, and its results decide which buttons can
 * be used.
 */
#include "ui/library/LibraryTileListActionsDialogContent.h"

#include "ui/framework/UiHelpers.h"
#include "ui/library/LibraryGlyphs.h"

#include <cmath>

LibraryTileListActionsDialogContent::LibraryTileListActionsDialogContent (VoidFunction closeFunction,
                                                                          const juce::ValueTree& viewPropertiesTree,
                                                                          const juce::ValueTree& persistentTree,
                                                                          const juce::ValueTree& runtimeTree)
    : BrenvikDialogContent (std::move (closeFunction), viewPropertiesTree, persistentTree, runtimeTree)
{
    uiProperties.wrap (runtimeDeviceTree);

    UiHelpers::setupButtonBase (*this, detailsButton, TRANS ("View details"), [this] { goToMetaData(); });
    detailsButton.setImages (&LibraryGlyphs::get ("Glyphs/Details"));
    detailsButton.setEdgeIndent (2);
    detailsButton.drawBottomLine = true;

    closeButton.setVisible (false);
    roundBottomCorners = true;
    cornerRadius = 10.0f;
}

LibraryTileListActionsDialogContent::~LibraryTileListActionsDialogContent() = default;

juce::Rectangle<float> LibraryTileListActionsDialogContent::getOpaqueBounds() const
{
    // Without a parent the size counts as zero, so the call is valid before the panel is added to
    // one.
    const auto parent =
        getParentComponent() != nullptr ? getParentComponent()->getBounds().toFloat() : juce::Rectangle<float>();
    // The height follows the number of buttons: 4 rows of 45 make 180 px, which in a parent 768 px
    // high at y 0 start at 294.
    const float height = rowHeight * (float) getNumButtons();
    return { parent.getWidth() - panelWidth - rightMargin, parent.getY() + (parent.getHeight() - height) / 2.0f,
             panelWidth, height };
}

void LibraryTileListActionsDialogContent::resizedDerived()
{
    auto panel = getOpaqueBounds();
    for (auto* button : getButtons())
    {
        // A null button takes up no row; the next one moves up into its place.
        if (button == nullptr)
            continue;
        const auto row = panel.removeFromTop (juce::jmin (panel.getHeight(), rowHeight));
        // Halves round the same way for every row, so the rows stay 45 apart.
        button->setBounds ((int) std::lround (row.getX()), (int) std::lround (row.getY()),
                           (int) std::lround (row.getWidth()), (int) std::lround (row.getHeight()));
    }
}

void LibraryTileListActionsDialogContent::updateLocations (const juce::Uuid& uuid, const MediaLocations& locations)
{
    const auto serialNumber = commProperties.getHardwareSerialNumber();

    const auto localFile = locations.getLocalFile (uuid);
    // A recorded path is not enough: the file must still exist on disk.
    isLocal = localFile != juce::File() && localFile.existsAsFile();
    isOnDevice = locations.getDeviceUrl (uuid, serialNumber).toString (true).isNotEmpty();
    // Checksums are compared only when both copies exist. Otherwise crcsMatch keeps its earlier
    // value, which the next line does not use.
    if (isLocal && isOnDevice)
        crcsMatch = locations.doLocalAndDeviceCrcsMatch (uuid, serialNumber);
    // An item found only on the instrument counts as different, one found only locally does not,
    // and with both copies the checksums decide.
    deviceCopyDiffers = isOnDevice && (! isLocal || ! crcsMatch);

    // Both actions need the local file, so they are disabled for an item that exists only on the
    // instrument.
    duplicateButton.setEnabled (isLocal);
    deleteButton.setEnabled (isLocal);
}
