// The PLAY page of the running application against the simulated instrument:
// the part buttons, the transport, the settings row and the dialogs the page
// opens, each reached by clicks at the places the views' own layout gives
// for the window's size, and each change seen where the instrument receives it.

#include "AppEndToEnd.h"

#include "device/protocol/LumoCommandSet.h"
#include "support/PartDialogsTestSupport.h"
#include "ui/home/PerformView.h"
#include "ui/settings/AudioSettingsDialog.h"
#include "ui/settings/AudioSettingsDialogContent.h"
#include "ui/settings/HardwareSettingsDialog.h"
#include "ui/settings/HardwareSettingsDialogContent.h"
#include "ui/settings/PartSettingsDialog.h"
#include "ui/settings/PartSettingsDialogContent.h"
#include "ui/settings/QuantizationSettingsDialog.h"
#include "ui/settings/QuantizationSettingsDialogContent.h"
#include "ui/settings/TempoDialog.h"
#include "ui/settings/TempoDialogContent.h"
#include "ui/settings/TuningDialog.h"
#include "ui/settings/TuningDialogContent.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using C = LumoCommandSet;
using Bytes = std::vector<uint8_t>;

/** An instrument that keeps what it is set to: its polls then answer the
    values the application chose, as the instrument does. A SET of the
    sound engine carries one field's byte and then further fields, each as
    its two address bytes and its byte. A part's sound is reloaded at once. */
void keepWhatIsSet (SimulatedInstrument& instrument)
{
    instrument.setHandler (
        SimulatedInstrument::typeSet, -1, -1,
        [] (SimulatedInstrument& self, const SimulatedInstrument::Request& r)
        {
            const auto data = r.data();
            if (r.group() == LumoCommandSet::kGroupSystem && r.parameter() == LumoCommandSet::kSystemReloadSynthPart)
            {
                self.setGetValue ((uint8_t) r.group(), (uint16_t) r.parameter(), { 0 }); // reloaded at once
            }
            else if (r.group() == LumoCommandSet::kGroupAudioEngine && ! data.empty())
            {
                self.setGetValue ((uint8_t) r.group(), (uint16_t) r.parameter(), { data[0] });
                for (size_t i = 1; i + 2 < data.size(); i += 3)
                    self.setGetValue ((uint8_t) r.group(), (uint16_t) ((data[i] << 8) | data[i + 1]), { data[i + 2] });
            }
            else
            {
                self.setGetValue ((uint8_t) r.group(), (uint16_t) r.parameter(), data);
            }
            self.sendAck (r, SimulatedInstrument::errorNone);
        });
}

/** Where a part of the play page is: the page fills the window above the home screen's tab bar. */
juce::Rectangle<int> pageAreaOf (juce::Rectangle<int> window, const std::function<std::unique_ptr<PerformView>()>& make,
                                 const std::function<juce::Component&(PerformView&)>& part)
{
    auto view = make();
    view->setSize (window.getWidth(), SliderView::tabBarBoundsFor (window.getWidth(), window.getHeight(), 1).getY());
    auto& c = part (*view);
    return view->getLocalArea (&c, c.getLocalBounds());
}

std::unique_ptr<PerformView> closedPlayPage()
{
    juce::ValueTree none ("PavonaType");
    return std::make_unique<PerformView> (juce::ValueTree ("BrenvikViewProperties"), none, none);
}

std::unique_ptr<PerformView> openPlayPage()
{
    auto page = closedPlayPage();
    page->getShowSettingsRowButton().setToggleState (true, juce::dontSendNotification);
    return page;
}

template <typename Content>
std::unique_ptr<Content> makeContent (PartDialogTrees& trees, juce::Rectangle<int> window)
{
    return trees.make<Content> (window.getWidth(), window.getHeight());
}

/** The part menu, over a Bass loop as the simulated instrument reports it
    (checksum 0: a recorded loop), so with its "Clear Bass Loop" row. */
template <>
std::unique_ptr<PartSettingsDialogContent> makeContent (PartDialogTrees& trees, juce::Rectangle<int> window)
{
    trees.state.bassLoopData.setEventDataCrc (0);
    auto content = std::make_unique<PartSettingsDialogContent> ([] {}, juce::ValueTree ("ViewProperties"),
                                                                trees.persistent, trees.runtime, [] {}, [] {});
    content->setBounds (window);
    return content;
}

/** Reads a dialog's content laid out as when the dialog fills the window:
    the content is built on a connected instrument's trees with Bass active,
    in a parent of the window's size, and then given arrange. */
template <typename Content, typename Result>
Result readDialog (juce::Rectangle<int> window, const std::function<Result (Content&)>& read,
                   const std::function<void (Content&)>& arrange = {})
{
    PartDialogTrees trees;
    auto content = makeContent<Content> (trees, window);
    // A content without a panel of its own fills its dialog, as in the application.
    juce::Component dialog;
    dialog.setBounds (window);
    dialog.addAndMakeVisible (*content);
    content->resized();
    if (arrange)
        arrange (*content);
    return read (*content);
}

/** Where a part of a dialog's content is when the dialog fills the window. */
template <typename Content>
juce::Rectangle<int> dialogAreaOf (juce::Rectangle<int> window, const std::function<juce::Component&(Content&)>& part,
                                   const std::function<void (Content&)>& arrange = {})
{
    return readDialog<Content, juce::Rectangle<int>> (
        window,
        [&part] (Content& content)
        {
            auto& c = part (content);
            return content.getLocalArea (&c, c.getLocalBounds());
        },
        arrange);
}

/** Where a dialog draws its panel when it fills the window. */
template <typename Content>
juce::Rectangle<int> panelOf (juce::Rectangle<int> window)
{
    return readDialog<Content, juce::Rectangle<int>> (
        window, [] (Content& content) { return content.getOpaqueBounds().getSmallestIntegerContainer(); });
}

/** True when the two pictures agree on a grid of points. */
bool samePicture (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;
    for (int y = 1; y < a.getHeight(); y += 5)
        for (int x = 1; x < a.getWidth(); x += 5)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** How many pixels of the area are lighter than the black page behind text. */
int lightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.25f)
                ++n;
    return n;
}

/** The steps of a walk over the PLAY page: clicks that open and close
    views, waits for their transitions and for what the instrument receives. */
struct PlayWalk
{
    using ClickAndWaitFor = std::function<bool (juce::Point<int>, const juce::String&)>;

    /** Starts watching a walk whose instrument from now on keeps what it is
        set to; clickAndWaitFor clicks once and waits for the log line. */
    PlayWalk (AppWindow& w, SimulatedInstrument& i, ClickAndWaitFor click)
        : window (w), instrument (i), clickAndWaitFor (std::move (click)), size (w.bounds.withZeroOrigin())
    {
        keepWhatIsSet (instrument);
    }

    AppWindow& window;
    SimulatedInstrument& instrument;
    const ClickAndWaitFor clickAndWaitFor;
    const juce::Rectangle<int> size;

    /** Opens the view and waits until it has come in. */
    bool open (juce::Point<int> where, const juce::String& viewName)
    {
        return clickAndWaitFor (where, "shown " + viewName);
    }

    /** Closes the view and waits until it has left. */
    bool close (juce::Point<int> where, const juce::String& viewName)
    {
        return clickAndWaitFor (where, "gone back from " + viewName);
    }

    /** Where a part of the play page is, with its settings row open or closed. */
    juce::Rectangle<int> onPage (const std::function<juce::Component&(PerformView&)>& part, bool rowOpen = false) const
    {
        return pageAreaOf (size, rowOpen ? openPlayPage : closedPlayPage, part);
    }

    /** The data of every distinct SET of one setting, in order. */
    std::vector<Bytes> setsOf (int group, int parameter) const
    {
        std::vector<Bytes> found;
        for (const auto& r : instrument.getDistinctRequests())
            if (r.type() == SimulatedInstrument::typeSet && r.group() == group && r.parameter() == parameter)
                found.push_back (r.data());
        return found;
    }

    /** The SETs the instrument received, for a failure message. */
    juce::String receivedSets() const
    {
        juce::String text ("SETs received:");
        for (const auto& r : instrument.getDistinctRequests())
            if (r.type() == SimulatedInstrument::typeSet)
            {
                text << " (" << r.group() << "," << r.parameter() << ":";
                for (auto b : r.data())
                    text << " " << (int) b;
                text << ")";
            }
        return text;
    }

    /** The bytes the instrument was sent for one field of the sound engine,
        in order: its SETs carry a field in their header and more in their data. */
    Bytes engineWrites (uint16_t field) const
    {
        Bytes values;
        for (const auto& r : instrument.getDistinctRequests())
        {
            if (r.type() != SimulatedInstrument::typeSet || r.group() != C::kGroupAudioEngine)
                continue;
            const auto data = r.data();
            if (! data.empty() && r.parameter() == field)
                values.push_back (data[0]);
            for (size_t i = 1; i + 2 < data.size(); i += 3)
                if (((data[i] << 8) | data[i + 1]) == field)
                    values.push_back (data[i + 2]);
        }
        return values;
    }

    /** Waits until the instrument's last SET of the setting carries the data. */
    bool waitForSet (int group, int parameter, const Bytes& data)
    {
        return MessageLoopWait::until (
            [&]
            {
                const auto sets = setsOf (group, parameter);
                return ! sets.empty() && sets.back() == data;
            },
            20000);
    }
};

/** A point above every bottom sheet: a click there closes the sheet. */
juce::Point<int> outsideTheSheets (juce::Rectangle<int> window)
{
    return { window.getWidth() / 2, 30 };
}
} // namespace

TEST_F (AppEndToEnd, OnThePlayPageThePartsTheTransportAndThePartDialogsReachTheInstrument)
{
    startAtHome ("app-play");
    if (HasFatalFailure())
        return;
    PlayWalk walk (*window, instrument,
                   [this] (juce::Point<int> where, const juce::String& line) { return clickAndWaitFor (where, line); });
    auto& w = walk.window;
    const auto size = walk.size;

    // A click on the Bass button makes it the active part (the instrument
    // numbers its parts the other way round: 3 - part).
    ASSERT_TRUE (
        w.clickAt (walk.onPage ([] (PerformView& p) -> juce::Component& { return p.getPartButton (1); }).getCentre()));
    EXPECT_TRUE (walk.waitForSet (C::kGroupSystem, C::kSystemActiveMode, { 2 })) << walk.receivedSets();
    // Its caption "BASS" shows under it, in the part's colour.
    const auto caption =
        walk.onPage ([] (PerformView& p) -> juce::Component& { return p.getPartButton (1).getCaption(); });
    EXPECT_TRUE (w.waitForPicture ([&] (const juce::Image& image)
                                   { return AppWindow::shows (image, caption, juce::Colour (0xff5028f5), 60); },
                                   "play-bass"));

    // Play reaches the instrument; once the instrument reports that it plays,
    // the button shows stop and a click stops it.
    const auto play =
        walk.onPage ([] (PerformView& p) -> juce::Component& { return p.getTransport().getPlayButton(); });
    const auto stopped = w.grab().getClippedImage (play);
    ASSERT_TRUE (w.clickAt (play.getCentre()));
    EXPECT_TRUE (walk.waitForSet (C::kGroupLooper, C::kLooperTransportCommand, { TransportComponent::playCommand }))
        << walk.receivedSets();
    instrument.setGetValue (C::kGroupLooper, C::kLooperTransportState, { 3 });
    EXPECT_TRUE (w.waitForPicture ([&] (const juce::Image& image)
                                   { return ! samePicture (image.getClippedImage (play), stopped); },
                                   "play-playing"))
        << "the play button shows stop while the instrument plays";
    ASSERT_TRUE (w.clickAt (play.getCentre()));
    EXPECT_TRUE (walk.waitForSet (C::kGroupLooper, C::kLooperTransportCommand, { TransportComponent::stopCommand }))
        << walk.receivedSets();
    instrument.setGetValue (C::kGroupLooper, C::kLooperTransportState, { 0 });

    // Part Settings, its quantization row, then "Lumo Groove" for Bass.
    const auto partSettings =
        walk.onPage ([] (PerformView& p) -> juce::Component& { return p.getPartSettingsButton(); });
    const auto inMenu = [&] (const std::function<juce::Component&(PartSettingsDialogContent&)>& row)
    { return dialogAreaOf<PartSettingsDialogContent> (size, row).getCentre(); };
    ASSERT_TRUE (walk.open (partSettings.getCentre(), PartSettingsDialog::BrenvikViewName)) << logAndOutput();
    w.grab ("part-settings");
    ASSERT_TRUE (
        walk.open (inMenu ([] (PartSettingsDialogContent& c) -> juce::Component& { return c.quantizationButton; }),
                   QuantizationSettingsDialog::BrenvikViewName))
        << logAndOutput();
    const auto groove = dialogAreaOf<QuantizationSettingsDialogContent> (
        size, [] (QuantizationSettingsDialogContent& c) -> juce::Component& { return *c.getSelector().getButton (2); });
    ASSERT_TRUE (w.clickAt (groove.getCentre()));
    EXPECT_TRUE (walk.waitForSet (C::kGroupLooper, C::quantizeParameter (LumoMode::Bass), { 2 }))
        << walk.receivedSets();
    w.grab ("quantization-settings");
    ASSERT_TRUE (walk.close (outsideTheSheets (size), QuantizationSettingsDialog::BrenvikViewName)) << logAndOutput();

    // Part Settings again, its audio row, then a turn of the volume knob.
    ASSERT_TRUE (walk.open (partSettings.getCentre(), PartSettingsDialog::BrenvikViewName)) << logAndOutput();
    ASSERT_TRUE (
        walk.open (inMenu ([] (PartSettingsDialogContent& c) -> juce::Component& { return c.audioSettingsButton; }),
                   AudioSettingsDialog::BrenvikViewName))
        << logAndOutput();
    const auto knob =
        dialogAreaOf<AudioSettingsDialogContent> (size,
                                                  [] (AudioSettingsDialogContent& c) -> juce::Component&
                                                  { return c.getKnob (AudioSettingsDialogContent::volumeLevel); });
    const auto volume = C::volumeField (LumoMode::Bass);
    const auto volumeWrites = walk.engineWrites (volume).size();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (X11TestDisplay::clickAt (w.window, knob.getCentreX(), knob.getCentreY(), 4)); // wheel up
    EXPECT_TRUE (MessageLoopWait::until (
        [&]
        {
            const auto writes = walk.engineWrites (volume);
            return writes.size() > volumeWrites && writes.back() > 200;
        },
        20000))
        << "the instrument's Bass volume (200) turned up\n"
        << walk.receivedSets();
    w.grab ("audio-settings");
    ASSERT_TRUE (walk.close (outsideTheSheets (size), AudioSettingsDialog::BrenvikViewName)) << logAndOutput();
    w.grab ("play-after-dialogs");
    app->quit();
}

TEST_F (AppEndToEnd, OnThePlayPageTheSettingsRowAndHardwareSettingsReachTheInstrument)
{
    startAtHome ("app-play");
    if (HasFatalFailure())
        return;
    PlayWalk walk (*window, instrument,
                   [this] (juce::Point<int> where, const juce::String& line) { return clickAndWaitFor (where, line); });
    auto& w = walk.window;
    const auto size = walk.size;

    // The instrument's name opens the settings row.
    ASSERT_TRUE (clickAndWaitFor (
        walk.onPage ([] (PerformView& p) -> juce::Component& { return p.getDeviceLabel(); }).getCentre(),
        "settings row opened"))
        << logAndOutput();

    // Edit Tempo: "+" takes the song from 120 to 121 BPM (12100 hundredths).
    ASSERT_TRUE (walk.open (
        walk.onPage ([] (PerformView& p) -> juce::Component& { return p.getSettingsRow().metronomeButton; }, true)
            .getCentre(),
        TempoDialog::BrenvikViewName))
        << logAndOutput();
    ASSERT_TRUE (w.clickAt (
        dialogAreaOf<TempoDialogContent> (size, [] (TempoDialogContent& c) -> juce::Component& { return c.plusButton; })
            .getCentre()));
    EXPECT_TRUE (walk.waitForSet (C::kGroupLooper, C::kLooperTempo, { 0x2F, 0x44 })) << walk.receivedSets();
    w.grab ("edit-tempo");
    ASSERT_TRUE (walk.close (outsideTheSheets (size), TempoDialog::BrenvikViewName)) << logAndOutput();

    // Edit Key: D, then Minor. The instrument gets the root note, the scale
    // and the retuned notes of each tonal part, all in D natural minor.
    ASSERT_TRUE (walk.open (
        walk.onPage ([] (PerformView& p) -> juce::Component& { return p.getSettingsRow().tuningButton; }, true)
            .getCentre(),
        TuningDialog::BrenvikViewName))
        << logAndOutput();
    const auto inSheet = [&] (const std::function<juce::Component&(TuningDialogContent&)>& part)
    { return dialogAreaOf<TuningDialogContent> (size, part).getCentre(); };
    ASSERT_TRUE (w.clickAt (
        inSheet ([] (TuningDialogContent& c) -> juce::Component& { return *c.noteMenu.list.noteButtons[2]; })));
    EXPECT_TRUE (walk.waitForSet (C::kGroupState, C::kStateSongRootNote, { 2 })) << walk.receivedSets();
    ASSERT_TRUE (
        w.clickAt (inSheet ([] (TuningDialogContent& c) -> juce::Component& { return c.scaleButtons.minorButton; })));
    EXPECT_TRUE (walk.waitForSet (C::kGroupState, C::kStateScaleIndex, { 1 })) << walk.receivedSets();
    const std::set<int> dMinor { 2, 4, 5, 7, 9, 10, 0 };
    for (auto part : { LumoMode::Bass, LumoMode::Chords, LumoMode::Lead })
        EXPECT_TRUE (MessageLoopWait::until (
            [&]
            {
                const auto sets = walk.setsOf (C::kGroupState, C::tuningParameter (part));
                if (sets.empty() || sets.back().size() != 8)
                    return false;
                for (auto note : sets.back())
                    if (dMinor.count (note % 12) == 0)
                        return false;
                return true;
            },
            20000))
            << "part " << part << "\n"
            << walk.receivedSets();
    w.grab ("edit-key");
    ASSERT_TRUE (walk.close (outsideTheSheets (size), TuningDialog::BrenvikViewName)) << logAndOutput();

    // Hardware Settings: "Haptic Feedback" (on) switched off.
    using Page = HardwareSettingsDialogContent;
    ASSERT_TRUE (walk.open (
        walk.onPage ([] (PerformView& p) -> juce::Component& { return p.getHardwareSettingsButton(); }).getCentre(),
        HardwareSettingsDialog::BrenvikViewName))
        << logAndOutput();
    ASSERT_TRUE (
        w.clickAt (dialogAreaOf<Page> (size, [] (Page& c) -> juce::Component& { return c.list.hapticFeedback.toggle; })
                       .getCentre()));
    EXPECT_TRUE (walk.waitForSet (C::kGroupState, C::kStateVibration, { 0 })) << walk.receivedSets();
    w.grab ("hardware-settings");

    // Scrolled to its end and two wheel notches back, the list shows the
    // serial number and the firmware version the instrument answered with:
    // their value texts are drawn where the list puts them.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE (X11TestDisplay::clickAt (w.window, 20, size.getCentreY(), 5)); // wheel down
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE (X11TestDisplay::clickAt (w.window, 20, size.getCentreY(), 4)); // wheel up
    const auto scrolled = [] (Page& c)
    {
        c.viewport.setViewPosition (0, 100000);
        const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (mouse, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c.viewport, &c.viewport, now, {}, now,
                                  0, false);
        juce::MouseWheelDetails notch {};
        notch.deltaY = 50.0f / 256.0f; // one notch up, as the display's wheel button gives it
        for (int i = 0; i < 2; ++i)
            c.viewport.useMouseWheelMoveIfNeeded (e, notch);
    };
    const auto atEnd = [&] (const std::function<juce::Component&(Page&)>& part)
    { return dialogAreaOf<Page> (size, part, scrolled); };
    const auto asked = [&] (int parameter)
    {
        for (const auto& r : instrument.getDistinctRequests())
            if (r.type() == SimulatedInstrument::typeGet && r.group() == C::kGroupSystem && r.parameter() == parameter)
                return true;
        return false;
    };
    EXPECT_TRUE (asked (C::kSystemSerialNumber) && asked (C::kSystemInfo));
    const auto serialArea = atEnd ([] (Page& c) -> juce::Component& { return c.list.serialNumber.valueLabel; });
    const auto firmwareArea = atEnd ([] (Page& c) -> juce::Component& { return c.list.firmwareVersion.valueLabel; });
    // The list has taken every notch once both texts stand there.
    EXPECT_TRUE (w.waitForPicture (
        [&] (const juce::Image& picture)
        {
            return lightPixels (picture, serialArea) > 40 && lightPixels (picture, firmwareArea) > 40 &&
                   ! samePicture (picture.getClippedImage (serialArea), picture.getClippedImage (firmwareArea));
        },
        "hardware-settings-versions"))
        << serialArea.toString() << " " << firmwareArea.toString();

    ASSERT_TRUE (walk.close (
        dialogAreaOf<Page> (size, [] (Page& c) -> juce::Component& { return c.getCloseButton(); }).getCentre(),
        HardwareSettingsDialog::BrenvikViewName))
        << logAndOutput();
    app->quit();
}
