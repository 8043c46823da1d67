/*
 * These tests drive the new-song and overwrite questions through a real view controller and check
 * their texts, their buttons and the view stack left behind. A question is opened on top of a
 * plain view "A", so the stack shows whether a click closed it. The overwrite question gets its
 * callbacks as registry tokens in its view properties, and the last test covers tokens that lead
 * nowhere. View changes are not finished when a click returns, so settle() comes before the stack
 * is read.
 */
#include "support/LibraryTestSupport.h"
#include "support/SongTestSupport.h"
#include "ui/framework/MessageDialogContent.h"
#include "ui/framework/MessageDialogProperties.h"
#include "ui/library/NewSongDialogContent.h"
#include "ui/library/OverwriteSongDialogContent.h"
#include "ui/library/OverwriteSongDialogContext.h"

#include <gtest/gtest.h>

using namespace SongTestSupport;
using LibraryTestSupport::click;

namespace
{
/** Opens the overwrite question as the save road does, with the two
    functions registered only for the length of the navigation. */
void openOverwrite (SongScreens& f, const juce::String& name, std::function<void()> overwrite,
                    std::function<void()> cancel)
{
    BrenvikViewProperties properties (OverwriteSongDialog::BrenvikViewName, TransitionProperty::easeBottom, true);
    // Going back twice suits an opener that has a view of its own to close as well. Here just "A"
    // lies beneath, and the tests expect it to stay after CANCEL or a click outside.
    properties.setNavigateOut (NavigateOutProperty::goBackTwice, false);
    OverwriteSongDialogContext context;
    context.wrapOrCreate (properties.valueTree);
    context.setSongName (name);
    // The entries are locals, so their tokens die when this function returns. The dialog must have
    // fetched the functions by then, which is why settle() runs before the closing brace; the
    // tests click the buttons afterwards and still expect the functions to run.
    const CallableRegistry::Entry overwriteEntry (std::move (overwrite));
    const CallableRegistry::Entry cancelEntry (std::move (cancel));
    context.setOverwriteFunction (overwriteEntry);
    context.setCancelFunction (cancelEntry);
    f.controller.navigateTo (properties.valueTree);
    f.settle();
}

// Hands the mouse-up straight to the content, at a point 5 pixels in from its top left corner. The
// card has to stay clear of that corner for this to count as outside.
void clickOutsideTheCard (SongScreens& f, BrenvikDialogContent& content)
{
    content.mouseUp (DialogTestSupport::mouseUpAt (content, 5.0f, 5.0f));
    f.settle();
}
} // namespace

TEST (NewSongDialog, WarnsAndSaysTheNewSongIsNotSupportedYet)
{
    SongScreens f;
    DialogTestSupport::open (f.controller, "A");
    f.open ("New Song Dialog", makeSong ("New Song"));
    auto* question = f.topContent<NewSongDialogContent>();
    // The cast yields null when another view is on top, so the test stops here before the pointer
    // is used.
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getTitleLabel().getText(), "New Song");
    EXPECT_EQ (question->getMessageText().getText(), "This will replace the current unsaved song in Lumo.");
    EXPECT_EQ (question->getOkButton().getButtonText(), "SEND TO LUMO");
    EXPECT_EQ (question->getCancelButton().getButtonText(), "CANCEL");
    EXPECT_EQ (question->getOpaqueBounds().getWidth(), 305.0f);

    // SEND TO LUMO: a message over the question, and no song anywhere.
    click (question->getOkButton());
    f.settle();
    EXPECT_EQ (f.stack(), juce::StringArray ({ "A", "New Song Dialog", "MessageDialog" }));
    MessageDialogProperties message;
    message.wrap (f.controller.getTopView()->viewProperties.valueTree);
    EXPECT_EQ (message.getMessage(), "Unsupported operation!!!");
    EXPECT_EQ (f.device.songs.valueTree.getNumChildren(), 0);
    // Takes away the message alone. The question is on top again, and the next click can reach its
    // CANCEL button.
    f.controller.goBack (false);
    f.settle();

    // CANCEL and a click outside the card each go back once.
    click (f.topContent<NewSongDialogContent>()->getCancelButton());
    f.settle();
    EXPECT_EQ (f.stack(), juce::StringArray ({ "A" }));
    // CANCEL closed the first question, so the outside click needs a new one.
    f.open ("New Song Dialog", makeSong ("New Song"));
    clickOutsideTheCard (f, *f.topContent<NewSongDialogContent>());
    EXPECT_EQ (f.stack(), juce::StringArray ({ "A" }));
}

TEST (OverwriteSongDialog, ShowsTheNameAsStoredAndRunsTheOpenersFunctionsByTheirButtons)
{
    struct Case
    {
        const char* name;
        const char* title;
        const char* message;
    };
    // The name goes in untrimmed. " Spaced " therefore gives two spaces after "Overwrite" and one
    // at the end, and an empty name leaves the two spaces around it side by side: "Song", two
    // spaces, "already".
    const Case cases[] = {
        { "Morning", "Overwrite Morning", "Song Morning already exists in the Library." },
        { " Spaced ", "Overwrite  Spaced ", "Song  Spaced  already exists in the Library." },
        { "", "Overwrite ", "Song  already exists in the Library." },
    };
    for (const auto& c : cases)
    {
        // A fresh set of screens for each name keeps the stack and the click counts from carrying
        // over.
        SongScreens f;
        DialogTestSupport::open (f.controller, "A");
        int overwrites = 0, cancels = 0;
        openOverwrite (
            f, c.name, [&] { ++overwrites; }, [&] { ++cancels; });
        auto* question = f.topContent<OverwriteSongDialogContent>();
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->getTitleLabel().getText(), c.title);
        EXPECT_EQ (question->getMessageText().getText(), c.message);
        EXPECT_EQ (question->getOkButton().getButtonText(), "OVERWRITE");
        EXPECT_EQ (question->getCancelButton().getButtonText(), "CANCEL");

        // OVERWRITE runs the function once a click and leaves closing to it.
        click (question->getOkButton());
        click (question->getOkButton());
        f.settle();
        EXPECT_EQ (overwrites, 2);
        EXPECT_EQ (f.stack(), juce::StringArray ({ "A", "Overwrite Song Dialog" }));

        // The cancel function passed in just counts, so the return to "A" is the dialog's own
        // doing.
        click (question->getCancelButton());
        f.settle();
        EXPECT_EQ (cancels, 1);
        EXPECT_EQ (f.stack(), juce::StringArray ({ "A" }));
    }

    // A click outside the card goes back without the opener's cancel.
    SongScreens f;
    DialogTestSupport::open (f.controller, "A");
    int cancels = 0;
    openOverwrite (
        f, "Song", [] {}, [&] { ++cancels; });
    clickOutsideTheCard (f, *f.topContent<OverwriteSongDialogContent>());
    EXPECT_EQ (cancels, 0);
    EXPECT_EQ (f.stack(), juce::StringArray ({ "A" }));
}

TEST (OverwriteSongDialog, TokensThatNameNoLiveFunctionRunNothing)
{
    // A token is only good while its entry lives; a number that was never
    // handed out, 0, and a missing property name no function at all.
    juce::int64 staleToken = 0;
    {
        // The entry lives for this inner block, long enough to read its token. Should the dialog
        // still find the function later, FAIL() marks the test as failed from inside the lambda.
        const CallableRegistry::Entry gone ([] { FAIL() << "a stale token ran its function"; });
        staleToken = gone.getToken();
    }
    struct Case
    {
        const char* what;
        juce::var token;
    };
    // The values keep their types on purpose: zero is a 64-bit integer and gets written, the void
    // var means that no property is set, and the digits in the last case are a string, which must
    // not be taken for a number.
    const Case cases[] = { { "stale", staleToken },
                           { "never handed out", (juce::int64) 0x7fff123456789abcLL },
                           { "zero", (juce::int64) 0 },
                           { "missing", juce::var() },
                           { "text", "12345" } };
    for (const auto& c : cases)
    {
        SongScreens f;
        DialogTestSupport::open (f.controller, "A");
        BrenvikViewProperties properties (OverwriteSongDialog::BrenvikViewName, TransitionProperty::easeBottom, true);
        OverwriteSongDialogContext context;
        context.wrapOrCreate (properties.valueTree);
        context.setSongName ("Song");
        if (! c.token.isVoid())
        {
            // Written into the tree by hand because the context's setters are given a live entry,
            // and these cases have none.
            context.valueTree.setProperty (OverwriteSongDialogContext::OverwriteFunctionPointerPropertyId, c.token,
                                           nullptr);
            context.valueTree.setProperty (OverwriteSongDialogContext::CancelFunctionPointerPropertyId, c.token,
                                           nullptr);
        }
        f.controller.navigateTo (properties.valueTree);
        f.settle();
        auto* question = f.topContent<OverwriteSongDialogContent>();
        ASSERT_NE (question, nullptr) << c.what;
        EXPECT_FALSE ((bool) question->overwriteFunction) << c.what;
        EXPECT_FALSE ((bool) question->cancelFunction) << c.what;

        // With no function behind it OVERWRITE leaves the question open, while CANCEL still closes
        // it.
        click (question->getOkButton());
        f.settle();
        EXPECT_EQ (f.stack(), juce::StringArray ({ "A", "Overwrite Song Dialog" })) << c.what;
        click (question->getCancelButton());
        f.settle();
        EXPECT_EQ (f.stack(), juce::StringArray ({ "A" })) << c.what;
    }

    // Without any context the question has no name and CANCEL only goes back.
    SongScreens f;
    DialogTestSupport::open (f.controller, "A");
    // The view carries a song's context instead of the overwrite one. The song's name "x" must not
    // turn up in the title, which ends after the space.
    f.open ("Overwrite Song Dialog", makeSong ("x"));
    ASSERT_NE (f.topContent<OverwriteSongDialogContent>(), nullptr);
    EXPECT_EQ (f.topContent<OverwriteSongDialogContent>()->getTitleLabel().getText(), "Overwrite ");
}
