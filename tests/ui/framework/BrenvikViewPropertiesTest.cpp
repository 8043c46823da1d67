/*
 * Checks how a view description is kept in a ValueTree: the defaults of a new one, the text form
 * of its enumerations and modes, and the callbacks that property changes fire. Enumerations pass
 * through mapper tables in both directions, and transition or navigate-out text that is not in its
 * table reads back as value 0. ListeningProps registers a record as listener on its own tree and
 * gathers the callbacks as "Name=value" texts, so tests can compare exactly what fired. The notify
 * argument of the setters decides whether a record hears its own writes.
 */
#include "ui/framework/BrenvikViewProperties.h"

#include <gtest/gtest.h>

namespace
{
using Props = BrenvikViewProperties;

/** A record that hears its own tree, with every callback counted. */
struct ListeningProps
{
    // The callbacks capture this, so the object must stay where it was built and not be copied or
    // moved. Enumerations are recorded as numbers, which shows the value after the text has been
    // mapped.
    explicit ListeningProps (const juce::ValueTree& tree) : props (tree)
    {
        props.valueTree.addListener (&props);
        props.onViewName = [this] (const juce::String& v) { fired.add ("ViewName=" + v); };
        props.onNavigateOut = [this] (NavigateOutProperty::Id v)
        { fired.add ("NavigateOut=" + juce::String ((int) v)); };
        props.onNavigateOutFromCancel = [this] (NavigateOutProperty::Id v)
        { fired.add ("NavigateOutFromCancel=" + juce::String ((int) v)); };
        props.onTransition = [this] (TransitionProperty::Id v) { fired.add ("Transition=" + juce::String ((int) v)); };
        props.onTransparent = [this] (bool v) { fired.add ("Transparent=" + juce::String ((int) v)); };
        props.onHome = [this] (bool v) { fired.add ("Home=" + juce::String ((int) v)); };
        props.onUuid = [this] (const juce::Uuid& v) { fired.add ("Uuid=" + v.toString()); };
        props.onMode = [this] (LumoMode::ModeId v) { fired.add ("Mode=" + juce::String ((int) v)); };
    }
    // JUCE keeps listeners on the particular ValueTree object, not on the data it shares, so the
    // record is removed through the same handle it was added to.
    ~ListeningProps() { props.valueTree.removeListener (&props); }

    Props props;
    juce::StringArray fired;
};
} // namespace

TEST (BrenvikViewPropertiesTest, FreshDescriptionHoldsTheDefaultsAndTheName)
{
    const Props p ("PRESETS");
    const auto& t = p.valueTree;
    EXPECT_EQ (t.getType().toString(), "BrenvikViewProperties");
    EXPECT_FALSE (t.getParent().isValid());
    // The six are ViewName, NavigateOut, Transition, Transparent, Home and referenceType. The
    // optional ones checked below are absent until something sets them.
    EXPECT_EQ (t.getNumProperties(), 6);
    EXPECT_EQ (t["ViewName"].toString(), "PRESETS");
    EXPECT_EQ (t["NavigateOut"].toString(), "goBackOnce");
    EXPECT_EQ (t["Transition"].toString(), "easeLeft");
    // The type is checked first, because a missing property also converts to false and would pass
    // a plain comparison.
    EXPECT_TRUE (t["Transparent"].isBool() && ! (bool) t["Transparent"]);
    EXPECT_TRUE (t["Home"].isBool() && ! (bool) t["Home"]);
    EXPECT_EQ (t["referenceType"].toString(), "");
    for (auto absent : { "Uuid", "Mode", "NavigateOutFromCancel" })
        EXPECT_FALSE (t.hasProperty (absent)) << absent;

    // The arguments replace default values and add no property, so the count is still six.
    const Props dialog ("Ok/Cancel Dialog", TransitionProperty::easeBottom, false);
    EXPECT_EQ (dialog.valueTree["Transition"].toString(), "easeBottom");
    EXPECT_FALSE ((bool) dialog.valueTree["Transparent"]);
    EXPECT_EQ (dialog.valueTree.getNumProperties(), 6);
}

TEST (BrenvikViewPropertiesTest, StoredTextsReadBackAsEnumerations)
{
    // One property is stored per row, but all three getters are checked, which shows that the
    // other two keep their defaults.
    struct Case
    {
        const char* property;
        juce::var stored;
        int transition, navigateOut, navigateOutFromCancel;
    };
    // A new description starts with easeLeft, value 1, which is why rows about the other
    // properties expect 1 for the transition. "EaseLeft" matches no entry and so gives 0,
    // noTransition, and not the default of 1.
    const Case cases[] = {
        { "Transition", "easeLeft", 1, 0, 0 },
        { "Transition", "EaseLeft", 0, 0, 0 }, // case matters
        { "Transition", "fade", 4, 0, 0 },
        { "Transition", "sideways", 0, 0, 0 },
        { "NavigateOut", "", 1, 0, 0 },
        { "NavigateOut", "dontGoBack", 1, 2, 0 },
        { "NavigateOut", "goBackTwice", 1, 1, 0 },
        { "NavigateOutFromCancel", "", 1, 0, 0 },
        { "NavigateOutFromCancel", "goBackTwice", 1, 0, 1 },
        { "NavigateOutFromCancel", "nonsense", 1, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.property) + " = " + c.stored.toString());
        Props p ("X");
        // Writes to the tree directly, past the setters, so that text outside the tables can be
        // stored at all.
        p.valueTree.setProperty (c.property, c.stored, nullptr);
        EXPECT_EQ ((int) p.getTransition(), c.transition);
        EXPECT_EQ ((int) p.getNavigateOut(), c.navigateOut);
        EXPECT_EQ ((int) p.getNavigateOutFromCancel(), c.navigateOutFromCancel);
    }

    // A tree made by hand without defaults.
    const Props bare (juce::ValueTree ("BrenvikViewProperties"));
    // Without stored properties the getters use their own fallbacks. For the transition that is
    // noTransition, not the easeLeft that a description built from a name is given.
    EXPECT_EQ (bare.getViewName(), "");
    EXPECT_EQ (bare.getTransition(), TransitionProperty::noTransition);
    EXPECT_EQ (bare.getNavigateOut(), NavigateOutProperty::goBackOnce);
    EXPECT_FALSE (bare.isTransparent());
    EXPECT_FALSE (bare.isHome());
    EXPECT_TRUE (bare.getUuid().isNull());

    // Binding through a parent finds the first description among its children.
    juce::ValueTree parent ("Parent");
    parent.appendChild (Props ("First").valueTree, nullptr);
    parent.appendChild (Props ("Second").valueTree, nullptr);
    // The parent is of another type, so the record binds to a matching child. The count below
    // shows that it adds no description of its own when one is found.
    EXPECT_EQ (Props (parent).getViewName(), "First");
    EXPECT_EQ (parent.getNumChildren(), 2);
}

TEST (BrenvikViewPropertiesTest, MappersRoundTripEveryValueAndStayInsideTheirTables)
{
    const auto& t = Props::transitionMapper;
    // The position in this list is the numeric value of the enumeration, so reordering the table
    // would change the meaning of stored numbers and of the fallback at 0.
    const char* transitions[] = { "noTransition", "easeLeft", "easeRight", "easeBottom", "fade" };
    ASSERT_EQ (t.size(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (t.toString ((TransitionProperty::Id) i), transitions[i]);
        EXPECT_EQ ((int) t.fromString (transitions[i]), i);
    }

    const auto& n = Props::navigateOutMapper;
    const char* rules[] = { "goBackOnce", "goBackTwice", "dontGoBack" };
    ASSERT_EQ (n.size(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (n.toString ((NavigateOutProperty::Id) i), rules[i]);
        EXPECT_EQ ((int) n.fromString (rules[i]), i);
    }

    // Out of the table but inside the type's range (a cast further out has
    // no defined value): the text of value 0, never a read past the table.
    EXPECT_EQ (n.toString ((NavigateOutProperty::Id) 3), "goBackOnce");
    // Values up to 4 need three bits, so 5, 6 and 7 are what remains inside the type's range. The
    // navigate-out values stop at 2, which leaves only 3 to try above.
    for (int bad : { 5, 6, 7 })
        EXPECT_EQ (t.toString ((TransitionProperty::Id) bad), "noTransition") << bad;
    // An empty table has no entry 0 to fall back on, so the text is empty, while reading still
    // gives value 0.
    const EnumStringMapper<TransitionProperty::Id> empty ({});
    EXPECT_EQ (empty.toString (TransitionProperty::fade), "");
    EXPECT_EQ (empty.fromString ("fade"), TransitionProperty::noTransition);

    // Setters refuse values outside their enumeration (and inside the type's range).
    Props p ("X");
    // A refused value leaves the tree untouched: the defaults stay, and the cancel rule, which was
    // not set, is not created.
    p.setTransition ((TransitionProperty::Id) 7, true);
    p.setNavigateOut ((NavigateOutProperty::Id) 3, true);
    p.setNavigateOutFromCancel ((NavigateOutProperty::Id) 3, true);
    EXPECT_EQ (p.valueTree["Transition"].toString(), "easeLeft");
    EXPECT_EQ (p.valueTree["NavigateOut"].toString(), "goBackOnce");
    EXPECT_FALSE (p.valueTree.hasProperty ("NavigateOutFromCancel"));
}

TEST (BrenvikViewPropertiesTest, ModeIsStoredAsThePartsLongName)
{
    struct Case
    {
        int mode;
        const char* text;
        int readBack;
    };
    // A mode without a name is not refused but stored as "Invalid", which reads back as -1. So 7
    // is written as "Invalid" and the callback reports -1, not 7.
    const Case cases[] = { { -1, "Invalid", -1 }, { 0, "Drums", 0 },    { 2, "Chords", 2 },
                           { 4, "Mixer", 4 },     { 7, "Invalid", -1 }, { -5, "Invalid", -1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        ListeningProps l (Props ("X").valueTree);
        // Passing true lets the record hear its own write, so the callback shows the mode as it is
        // read back from the stored text.
        l.props.setMode ((LumoMode::ModeId) c.mode, true);
        EXPECT_EQ (l.props.valueTree["Mode"].toString(), c.text);
        // Asserted, not merely expected, because the next line reads the first element.
        ASSERT_EQ (l.fired.size(), 1);
        EXPECT_EQ (l.fired[0], "Mode=" + juce::String (c.readBack));
    }
}

TEST (BrenvikViewPropertiesTest, EachPropertyFiresItsOwnCallbackOnlyWhenTheRecordListens)
{
    const juce::Uuid id;
    struct Case
    {
        const char* property;
        juce::var value;
        juce::String expected; // empty: no callback
    };
    // Every value differs from what a new description holds, since a ValueTree reports nothing
    // when a property is set to the value it already has. The referenceType property is part of
    // the defaults but has no callback.
    const Case cases[] = {
        { "ViewName", "Other", "ViewName=Other" },
        { "NavigateOut", "goBackTwice", "NavigateOut=1" },
        { "NavigateOutFromCancel", "dontGoBack", "NavigateOutFromCancel=2" },
        { "Transition", "fade", "Transition=4" },
        { "Transparent", true, "Transparent=1" },
        { "Home", true, "Home=1" },
        { "Uuid", id.toString(), "Uuid=" + id.toString() },
        { "Mode", "Chords", "Mode=2" },
        { "referenceType", "SongEntry", "" },
        { "SomethingElse", 1, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.property);
        // A new record for each row, so the list holds only what this one change fired.
        ListeningProps l (Props ("X").valueTree);
        l.props.valueTree.setProperty (c.property, c.value, nullptr);
        if (c.expected.isEmpty())
            EXPECT_TRUE (l.fired.isEmpty());
        else
            EXPECT_EQ (l.fired, juce::StringArray (c.expected));
    }

    // A record listening to a parent does not hear children of other types.
    juce::ValueTree parent ("BrenvikViewProperties");
    juce::ValueTree child ("Other");
    parent.appendChild (child, nullptr);
    ListeningProps l (parent);
    // A ValueTree listener is also told about changes in children. The child uses a property name
    // the record knows, so only a check of which tree changed keeps onHome silent.
    child.setProperty ("Home", true, nullptr);
    EXPECT_TRUE (l.fired.isEmpty());

    // The record's own writes with notifySelf false are not heard by it.
    l.props.setTransition (TransitionProperty::fade, false);
    EXPECT_TRUE (l.fired.isEmpty());
    // The silent write above did store fade, so easeRight is a real change and fires exactly one
    // callback.
    l.props.setTransition (TransitionProperty::easeRight, true);
    EXPECT_EQ (l.fired, juce::StringArray ("Transition=2"));

    // Uuid text round trip.
    l.props.setValue (id.toString(), Props::uuidId, false);
    // The id was stored as text, and the getter has to turn it back into an equal Uuid.
    EXPECT_EQ (l.props.getUuid(), id);
}
