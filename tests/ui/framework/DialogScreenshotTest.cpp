/*
 * Renders the dialogs and a gallery of buttons inside a real X window, writes each picture out and
 * checks a few pixels for the expected colours. ScreenshotFixture registers a factory per view
 * name and opens the home screen; the test then navigates by handing the controller a description
 * tree that carries the view's name and, for the message and confirmation dialogs, its texts.
 * Animations run only when settle() steps them, so a picture does not depend on timing. Each
 * dialog is closed before the next one opens, which keeps the home screen behind it.
 */
#include "BinaryData.h"
#include "device/state/LumoDeviceProperties.h"
#include "support/MessageLoopWait.h"
#include "support/ScreenshotFile.h"
#include "support/X11TestDisplay.h"
#include "ui/framework/BlueRoundedCornersButton.h"
#include "ui/framework/BrenvikFullView.h"
#include "ui/framework/BrenvikPillButton.h"
#include "ui/framework/DoubleTextButton.h"
#include "ui/framework/DrawableButtonNoBackground.h"
#include "ui/framework/HorizontalLine.h"
#include "ui/framework/IconAndTextButton.h"
#include "ui/framework/LumoColors.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/MessageDialogProperties.h"
#include "ui/framework/ModeButtonWithLabel.h"
#include "ui/framework/OkCancelDialogContext.h"
#include "ui/framework/OkCancelDialogWithContext.h"
#include "ui/framework/PlusMinusButton.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/framework/ProgressDialogContent.h"
#include "ui/framework/TagDisplayComponent.h"
#include "ui/framework/TextButtonWithDrawableOnRight.h"
#include "ui/framework/UiHelpers.h"
#include "ui/framework/ValueTreeImageButton.h"
#include "ui/framework/ViewController.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
/** A home screen with something to see through the dialogs' backdrop. */
class ScreenBehind : public BrenvikFullView
{
public:
    using BrenvikFullView::BrenvikFullView;

    void paintDerived (juce::Graphics& g) override
    {
        g.setGradientFill (juce::ColourGradient (LumoColors::BrowserBackgroundGradientTop, 0.0f, 0.0f,
                                                 LumoColors::BrowserBackgroundGradientBot, 0.0f, (float) getHeight(),
                                                 false));
        // Leaves a 20 px rim that this method does not fill, while the gradient still runs over
        // the full height.
        g.fillRect (getLocalBounds().reduced (20));
        g.setColour (juce::Colours::white);
        g.setFont (BrenvikLookAndFeel::getBoldFont().withHeight (40.0f));
        g.drawText ("PRESETS", getLocalBounds().removeFromTop (120), juce::Justification::centred);
    }
};

std::unique_ptr<juce::Drawable> plusGlyph()
{
    // Two bars of 12x2 and 2x12 cross at (14, 14). Paths use non-zero winding by default, so the
    // square where they overlap stays filled.
    juce::Path plus;
    plus.addRectangle (8.0f, 13.0f, 12.0f, 2.0f);
    plus.addRectangle (13.0f, 8.0f, 2.0f, 12.0f);
    auto d = std::make_unique<juce::DrawablePath>();
    d->setPath (plus);
    d->setFill (juce::Colours::white);
    return d;
}

/** Every kind of button of the house set, in rows, inside the controller. */
class ButtonGallery : public BrenvikFullView
{
public:
    ButtonGallery (const juce::ValueTree& p, const juce::ValueTree& a, const juce::ValueTree& b)
        : BrenvikFullView (p, a, b), plusMinus ("plus", plusGlyph(), juce::DrawableButton::ImageFitted),
          noBackground ("close", juce::Drawable::createFromImageData (BinaryData::Glyphs_Back_svg,
                                                                      BinaryData::Glyphs_Back_svgSize))
    {
        UiHelpers::setupButton (*this, plusMinus, "+", nullptr);
        UiHelpers::setupButton (*this, listRow, "Export as MIDI", nullptr);
        listRow.setImages (plusGlyph().get());
        listRow.drawBottomLine = true;
        UiHelpers::setupButton (*this, blue, "SHARE", nullptr);
        UiHelpers::setupButton (*this, doubleText, {}, nullptr);
        doubleText.upperLabel.setText ("120", juce::dontSendNotification);
        doubleText.upperLabel.setFont (BrenvikLookAndFeel::getBoldFont().withHeight (24.0f));
        doubleText.lowerLabel.setText ("BPM", juce::dontSendNotification);
        doubleText.lowerLabel.setFont (BrenvikLookAndFeel::getRegularFont().withHeight (13.0f));
        doubleText.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff323232));
        UiHelpers::setupButton (*this, iconText, {}, nullptr);
        iconText.icon = plusGlyph();
        iconText.label.setText ("New", juce::dontSendNotification);
        iconText.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff323232));
        // The two pills differ in toggle state as well as text, so one picture shows both the off
        // and the on look.
        for (auto* pill : { &pillOff, &pillOn })
            UiHelpers::setupButton (*this, *pill, pill == &pillOn ? "Made by you" : "Templates", nullptr);
        pillOn.setToggleState (true, juce::dontSendNotification);
        UiHelpers::setupButton (*this, noBackground, "<", nullptr);

        // The inner scope ends the Graphics object before the image is handed to the button, so
        // the drawing is finished by then.
        juce::Image coverImage (juce::Image::RGB, 64, 64, true);
        {
            juce::Graphics g (coverImage);
            g.setGradientFill (juce::ColourGradient (LumoColors::AppPink, 0, 0, LumoColors::AppBlue, 64, 64, false));
            g.fillAll();
        }
        cover.roundedLookAndFeel.cornerSize = 6.0f;
        cover.roundedLookAndFeel.frameThickness = 1.3f;
        // The first flag keeps the button from resizing itself to the 64x64 image, because
        // resized() sets 76x76. The next two let the image scale with the button and keep its
        // proportions. The empty overlay colours are transparent and add no tint.
        cover.setImages (false, true, true, coverImage, 1.0f, {}, coverImage, 1.0f, {}, coverImage, 1.0f, {});
        addAndMakeVisible (cover);

        for (int i = 0; i < 4; ++i)
        {
            parts.add (new ModeButton ((LumoMode::ModeId) i));
            addAndMakeVisible (parts.getLast());
        }
        // The pixel check at the end of the test relies on part 1 being the selected one; choosing
        // another part here means moving that sample point.
        parts[1]->setToggleState (true, juce::dontSendNotification);
        addAndMakeVisible (labelled);
        labelled.setToggleState (true);

        // Group id 7 makes the three buttons exclusive, and i > 0 joins each one to its left
        // neighbour. Selecting row[1] afterwards lights "1/8".
        for (int i = 0; i < 3; ++i)
            UiHelpers::setupRadioButton (*this, row[i], 7, juce::StringArray ("Off", "1/8", "1/16")[i], rowLook,
                                         nullptr, i > 0);
        row[1].setToggleState (true, juce::dontSendNotification);

        addAndMakeVisible (tags);
        addAndMakeVisible (line);
    }

    ~ButtonGallery() override
    {
        // Detaches the buttons while rowLook still exists, since a LookAndFeel must not be
        // destroyed while a component uses it.
        for (auto& b : row)
            b.setLookAndFeel (nullptr);
    }

    void resized() override
    {
        plusMinus.setBounds (40, 40, 56, 56);
        blue.setBounds (120, 52, 128, 32);
        doubleText.setBounds (270, 30, 80, 76);
        iconText.setBounds (370, 30, 80, 76);
        pillOff.setBounds (480, 50, 110, 30);
        pillOn.setBounds (600, 50, 130, 30);
        noBackground.setBounds (760, 50, 28, 28);
        cover.setBounds (820, 30, 76, 76);
        listRow.setBounds (40, 140, 400, 50);
        // The parts start at x = 480, 570, 660 and 750, leaving 10 px between them. Part 1 thus
        // covers 570 to 650 and has its centre at (610, 170), which the test uses to find its
        // disc.
        for (int i = 0; i < 4; ++i)
            parts[i]->setBounds (480 + i * 90, 130, 80, 80);
        labelled.setBounds (40, 230, 80, 100);
        // A step equal to the button width puts the edges at 160, 260 and 360, so the connected
        // buttons touch and read as one strip.
        for (int i = 0; i < 3; ++i)
            row[i].setBounds (160 + i * 100, 250, 100, 40);
        line.setBounds (40, 340, 880, 10);
        tags.setBounds (480, 240, 440, 90);
        // Set after the bounds, so the component already has its 440 px width when the tags
        // arrive.
        tags.setTags ({ "#bass", "#deep", "#warm", "#night", "#analog" });
    }

    PlusMinusButton plusMinus;
    TextButtonWithDrawableOnRight listRow { "row", juce::Justification::centredLeft };
    BlueRoundedCornersButton blue;
    DoubleTextButton doubleText;
    IconAndTextButton iconText;
    BrenvikPillButton pillOff, pillOn;
    DrawableButtonNoBackground noBackground;
    ValueTreeImageButton cover;
    juce::OwnedArray<ModeButton> parts;
    ModeButtonWithLabel labelled { LumoMode::Lead, [] (const juce::String&) {}, [] (const juce::String&) {} };
    // Declared before row because members are destroyed in reverse order, so the look and feel
    // outlives the buttons that use it.
    ButtonRowLookAndFeel rowLook;
    juce::TextButton row[3];
    TagDisplayComponent tags;
    HorizontalLine line;
};

/** A real window on the X display holding the view controller. */
struct ScreenshotFixture
{
    ScreenshotFixture()
    {
        controller.setSize (975, 665);
        // Must be on before the first navigation, otherwise transitions would advance by
        // themselves between the steps that settle() makes.
        controller.getAnimator().setManualFrameStep (true);
        device.wrapOrCreate (runtimeTree);
        // A ValueTree is a handle to a shared node, so the device wrapper, the controller and the
        // test see the same runtime state.
        controller.runtimeDeviceTree = runtimeTree;
        controller.registerView ("Slider",
                                 [] (auto& p, auto& a, auto& b) -> std::unique_ptr<BrenvikView>
                                 { return std::make_unique<ScreenBehind> (p, a, b); });
        controller.registerView ("Buttons",
                                 [] (auto& p, auto& a, auto& b) -> std::unique_ptr<BrenvikView>
                                 { return std::make_unique<ButtonGallery> (p, a, b); });
        controller.registerView (MessageDialog::BrenvikViewName,
                                 [] (auto& p, auto& a, auto& b) -> std::unique_ptr<BrenvikView>
                                 { return std::make_unique<MessageDialog> (p, a, b); });
        controller.registerView (OkCancelDialogWithContext::BrenvikViewName,
                                 [] (auto& p, auto& a, auto& b) -> std::unique_ptr<BrenvikView>
                                 { return std::make_unique<OkCancelDialogWithContext> (p, a, b); });
        controller.registerView (ProgressDialog::BrenvikViewName,
                                 [] (auto& p, auto& a, auto& b) -> std::unique_ptr<BrenvikView>
                                 { return std::make_unique<ProgressDialog> (p, a, b); });
        controller.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        controller.setVisible (true);
        controller.navigateHome ("Slider");
    }

    ~ScreenshotFixture() { controller.removeFromDesktop(); }

    // Steps the animator until it is idle, then delivers posted messages. The limit of 1000 frames
    // keeps an animation that never ends from hanging the test.
    void settle()
    {
        for (int i = 0; i < 1000 && controller.getAnimator().isAnimating(); ++i)
            controller.getAnimator().stepFrame();
        MessageLoopWait::runPostedMessages (5000);
    }

    juce::Image shoot (const juce::String& name)
    {
        settle();
        // Draws the component tree into an image instead of grabbing the window. With a scale of
        // 1.0, image pixels match controller coordinates, so sample points can be worked out from
        // the layout.
        auto image = controller.createComponentSnapshot (controller.getLocalBounds(), true, 1.0f);
        ScreenshotFile::write ("framework", name, image);
        return image;
    }

    // The controller is declared last and therefore destroyed first, while the runtime tree and
    // the device wrapper are still there.
    juce::ValueTree runtimeTree { "PavonaType" };
    LumoDeviceProperties device { LumoDeviceProperties::LumoDevicePropertiesId };
    ViewController controller;
};

bool near (juce::Colour a, juce::Colour b)
{
    // Tolerates a difference of 3 per channel and ignores alpha: for 0x32, which is 50, values
    // from 47 to 53 pass. The channels are promoted to int, so a negative difference does not wrap
    // round.
    return std::abs (a.getRed() - b.getRed()) <= 3 && std::abs (a.getGreen() - b.getGreen()) <= 3 &&
           std::abs (a.getBlue() - b.getBlue()) <= 3;
}
} // namespace

TEST (DialogScreenshots, EachDialogAndEveryButtonKindInTheHouseLook)
{
    // Checked before the fixture exists, because its constructor opens a window. Without a display
    // the test stops here with the hint.
    ASSERT_TRUE (X11TestDisplay::internWindowManagerAtoms()) << "needs an X display (run under xvfb-run)";
    X11TestDisplay::ignoreErrorsForTheWholeProcess();
    ScreenshotFixture f;

    {
        BrenvikViewProperties view (MessageDialog::BrenvikViewName, TransitionProperty::easeBottom, true);
        MessageDialogProperties record;
        // Wraps the description's own tree, so the header and message travel with the tree given
        // to navigateTo().
        record.wrapOrCreate (view.valueTree);
        record.setHeaderText ("Lumo 1 Connected");
        record.setMessage ("This instrument is a first-generation Lumo. Please use its own application to "
                           "update and manage it. Its contents cannot be shown here, and the text of this "
                           "message is long enough to scroll.");
        f.controller.navigateTo (view.valueTree);
        const auto shot = f.shoot ("message-dialog");
        // The card in the panel colour, the screen behind darkened by the backdrop.
        EXPECT_TRUE (near (shot.getPixelAt (600, 222), juce::Colour (0xff323232)));
        // Brightness is the largest channel, so each channel must stay below about 26 of 255. The
        // point lies inside the gradient area of the home screen, clear of its 20 px rim.
        EXPECT_LT (shot.getPixelAt (100, 600).getBrightness(), 0.1f);
        f.controller.goBack (false);
    }
    {
        BrenvikViewProperties view (OkCancelDialogWithContext::BrenvikViewName, TransitionProperty::easeBottom, true);
        OkCancelDialogContext context;
        context.wrapOrCreate (view.valueTree);
        context.setTitle ("Delete Preset");
        context.setDescription ("Delete \"Deep Bass\" from this computer?");
        context.setOkButtonText ("DELETE");
        // These entries live until the end of the block, so they are still registered while the
        // dialog is shown and when it is closed.
        CallableRegistry::Entry ok ([] {}), cancel ([] {});
        context.setOkFunction (ok);
        context.setCancelFunction (cancel);
        f.controller.navigateTo (view.valueTree);
        // The version-4 look and feel multiplies saturation by 0.9 for a button without keyboard
        // focus and by 1.3 for one with it, so the comparison below expects an unfocused button.
        const auto shot = f.shoot ("ok-cancel-dialog");
        // The blue of the button, as the version-4 background draws it.
        EXPECT_TRUE (near (shot.getPixelAt (505, 369), BlueRoundedCornersButton::blue.withMultipliedSaturation (0.9f)))
            << shot.getPixelAt (505, 369).toDisplayString (true);
        f.controller.goBack (false);
    }
    {
        // The handle identifies this showing of the dialog and is needed again by
        // hideProgressDialog().
        const auto handle = ProgressDialog::showProgressDialog (
            &f.controller, f.runtimeTree, "Sending Deep Bass to Lumo", NavigateOutProperty::goBackOnce);
        f.settle();
        auto* dialog = dynamic_cast<ProgressDialog*> (f.controller.getTopView());
        ASSERT_NE (dialog, nullptr);
        auto* content = dynamic_cast<ProgressDialogContent*> (dialog->getDialogContent());
        // Ticking both the content and its waiting animation by hand brings them to the same step
        // in each run, instead of leaving it to a timer.
        for (int i = 0; i < 60; ++i)
        {
            content->tick();
            content->getWaitingAnimation().tick();
        }
        f.shoot ("progress-dialog");
        ProgressDialog::hideProgressDialog (&f.controller, f.runtimeTree, handle);
        f.settle();
    }
    {
        BrenvikViewProperties view ("Buttons");
        // The gallery appears without a transition, as a full view and not a dialog over the home
        // screen.
        view.setTransition (TransitionProperty::noTransition, false);
        f.controller.navigateTo (view.valueTree);
        const auto shot = f.shoot ("buttons");
        // The selected part's disc in its light colour behind its glyph.
        EXPECT_TRUE (near (shot.getPixelAt (610 - 26, 170), juce::Colour (0xff5028f5)));
    }
}
