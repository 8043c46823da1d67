/*
 * Puts four animated components in windows, one after another, and checks that minimising a window
 * stops what the component's clock moves and that restoring it sets it going again. A row's
 * factory returns a Clocked: the component, a function that reads one number from it, and the
 * least change that counts as movement. The loop needs nothing else, so the same three phases
 * serve all rows: moving on screen, standing still while minimised, moving again.
 */
#include "support/MinimisableWindow.h"
#include "ui/framework/BrenvikViewProperties.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/framework/ProgressDialogContent.h"
#include "ui/home/AudioLevelComponent.h"
#include "ui/home/TransportComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
/** A component of the app with a clock, in a window, and what its clock
    moves on. */
struct Clocked
{
    std::shared_ptr<juce::Component> component;
    // Holds its own shared pointer to the component in the rows below, so a reading can't outlive
    // what it reads.
    std::function<double()> reading;
    /** The least change of the reading that tells of ticks. */
    double change;
};

/** The sample page's meter while it records, counting its paints: a tick
    of its clock only repaints it. */
struct MeterWhileRecording : juce::Component
{
    struct CountingMeter : AudioLevelComponent
    {
        using AudioLevelComponent::AudioLevelComponent;
        void paint (juce::Graphics& g) override
        {
            ++paints;
            AudioLevelComponent::paint (g);
        }
        int paints = 0;
    };

    MeterWhileRecording()
    {
        addAndMakeVisible (meter);
        meter.start();
    }
    void resized() override { meter.setBounds (getLocalBounds()); }

    // Declared in the order they depend on each other: the recorder is built from the player and
    // the meter from the recorder, and destruction runs the other way round.
    juce::AudioSourcePlayer player;
    SampleRecordController recorder { player };
    CountingMeter meter { recorder };
};

std::shared_ptr<ProgressDialogContent> progressContent()
{
    BrenvikViewProperties view (ProgressDialog::BrenvikViewName, TransitionProperty::easeBottom, true);
    return std::make_shared<ProgressDialogContent> (view.valueTree, juce::ValueTree(), juce::ValueTree ("RuntimeRoot"),
                                                    [] {});
}
} // namespace

TEST (DisplayFrameClock, TheAppsClocksStandStillWhileTheirWindowIsMinimisedAndGoOnOnceRestored)
{
    juce::String error;
    ASSERT_TRUE (MinimisableWindow::startDisplay (error)) << error;
    const struct
    {
        const char* what;
        // A factory rather than a finished component, so that nothing is built before the display
        // has started and a row's clock doesn't run during the rows before it.
        std::function<Clocked()> make;
    } rows[] = {
        { "the record button's blink",
          []
          {
              auto button = std::make_shared<TransportComponent::RecordButton>();
              button->startBlinking();
              return Clocked { button, [button] { return (double) button->getAlpha(); }, 1e-6 };
          } },
        { "the progress dialog's progress",
          []
          {
              auto content = progressContent();
              return Clocked { content, [content] { return (double) content->getProgress(); }, 1e-6 };
          } },
        { "the progress dialog's spinner",
          []
          {
              auto content = progressContent();
              return Clocked { content, [content] { return (double) content->getWaitingAnimation().getAngle(); },
                               1e-6 };
          } },
        { "the sample page's level meter while recording",
          []
          {
              auto meter = std::make_shared<MeterWhileRecording>();
              // Restoring repaints the window once or twice by itself.
              return Clocked { meter, [meter] { return (double) meter->meter.paints; }, 10.0 };
          } },
    };
    for (const auto& row : rows)
    {
        const auto clocked = row.make();
        clocked.component->setVisible (true);
        MinimisableWindow window (*clocked.component, 400, 300);
        ASSERT_TRUE (window.open()) << "the window did not show";
        // Takes the distance in either direction, since a reading may fall as well as rise, and
        // gives it up to 5 s.
        const auto movesOnFrom = [&] (double from) {
            return MessageLoopWait::until ([&] { return std::abs (clocked.reading() - from) >= clocked.change; }, 5000);
        };
        ASSERT_TRUE (movesOnFrom (clocked.reading())) << row.what << " does not move on screen";

        ASSERT_TRUE (window.minimise (true)) << "the window manager did not minimise it";
        // Ticks may still come right after minimising, so the baseline is taken only after two
        // check periods and 100 ms more.
        MessageLoopWait::pumpFor ((int) (2 * DisplayFrameClock::showingCheckMs) + 100);
        const double stood = clocked.reading();
        MessageLoopWait::pumpFor (1000);
        // Exact equality: a single extra paint in that second fails the meter's row.
        EXPECT_EQ (clocked.reading(), stood) << row.what << " moves on in a window nobody sees";

        ASSERT_TRUE (window.minimise (false)) << "the window manager did not restore it";
        // Measured from the frozen reading: a meter that stood at 40 paints must reach 50, which
        // the one or two repaints of the restoring can't bring about.
        EXPECT_TRUE (movesOnFrom (stood)) << row.what << " does not go on once restored";
    }
}
