/*
 * Pins down how ValueTreeWrapper binds a record to a tree node and who hears its writes.
 * CountingRecord counts messages and hook calls, and TwoRecords puts a writer and a second
 * listener on one node, so a test can compare what each side hears. The tables vary three things:
 * whether the value changed, whether unchanged writes are to be announced, and whether the writer
 * wants to hear itself. The other tests cover stored types, creation and lookup of nodes,
 * rebinding, and writes into foreign trees.
 */
#include "foundation/ValueTreeWrapper.h"

#include <gtest/gtest.h>

namespace
{
const juce::Identifier recordId ("TestRecord");
const juce::Identifier parentId ("Parent");
const juce::Identifier valueId ("value");
const juce::Identifier defaultId ("default");

/** A record that counts what it hears and which hooks ran. */
struct CountingRecord : public ValueTreeWrapper
{
    CountingRecord() : ValueTreeWrapper (recordId) {}

    // Changes of the tested value are counted apart from the rest, so that a default written under
    // another name shows up in heardOther.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        if (property == valueId)
            ++heard;
        else
            ++heardOther;
    }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { ++childrenAdded; }

    // Runs when the record creates its node, and leaves 42 behind as a mark that the tests can
    // look for.
    void initValueTree() override
    {
        ++initCount;
        setValue (42, defaultId, false);
    }
    void processValueTree() override { ++processCount; }

    int heard = 0, heardOther = 0, childrenAdded = 0, initCount = 0, processCount = 0;
};

/** Two registered records on one node: the writer and another listener. */
struct TwoRecords
{
    TwoRecords()
    {
        writer.wrap (node);
        other.wrap (node);
        writer.valueTree.addListener (&writer);
        other.valueTree.addListener (&other);
    }
    // Called after the setup writes, which both records may hear, so that only the write under
    // test is counted.
    void resetCounts() { writer.heard = other.heard = 0; }

    juce::ValueTree node { recordId };
    CountingRecord writer, other;
};

// first and second must differ under the type's own comparison, or the rows marked as changed
// would test an unchanged write.
template <typename T>
void runMatrix (const char* typeName, T first, T second)
{
    struct Row
    {
        bool onlyOnChange, changed, notifySelf;
        int otherHears, selfHears;
    };
    // The notification rules for one write through the writer.
    const Row rows[] = {
        { true, true, true, 1, 1 },   { true, true, false, 1, 0 },   { true, false, true, 0, 0 },
        { true, false, false, 0, 0 }, { false, true, true, 1, 1 },   { false, true, false, 1, 0 },
        { false, false, true, 1, 1 }, { false, false, false, 1, 1 },
    };

    for (const auto& row : rows)
    {
        TwoRecords r;
        // Stores the starting value, so that writing first again below is an unchanged write and
        // not the creation of a missing property.
        r.writer.setValue (first, valueId, true);
        r.resetCounts();

        r.writer.onlyOnChange = row.onlyOnChange;
        r.writer.setValue (row.changed ? second : first, valueId, row.notifySelf);

        const auto where = juce::String (typeName) + " onlyOnChange=" + (row.onlyOnChange ? "1" : "0") +
                           " changed=" + (row.changed ? "1" : "0") + " notifySelf=" + (row.notifySelf ? "1" : "0");
        EXPECT_EQ (r.other.heard, row.otherHears) << where;
        EXPECT_EQ (r.writer.heard, row.selfHears) << where;
    }
}
} // namespace

TEST (ValueTreeWrapperTest, NotificationMatrixForEveryValueType)
{
    runMatrix<bool> ("bool", false, true);
    runMatrix<int> ("int", 3, 4);
    runMatrix<float> ("float", 0.25f, 0.5f);
    // The low 32 bits of both numbers are zero: cut down to an int they would be equal, and the
    // changed rows would fail.
    runMatrix<juce::int64> ("int64", (juce::int64) 1 << 40, (juce::int64) 1 << 41);
    // Texts that differ only in case must count as different.
    runMatrix<juce::String> ("String", juce::String ("a"), juce::String ("A"));
}

TEST (ValueTreeWrapperTest, AnnounceUnchangedOnAMissingOrLoadedValueSendsBothMessages)
{
    struct Row
    {
        const char* what;
        std::function<void (juce::ValueTree&)> prepare;
        std::function<void (ValueTreeWrapper&)> write;
        bool onlyOnChange;
        int otherHears, selfHears;
    };
    // A missing value equals 0, false or empty text, and loaded "5" equals the int 5, yet storing
    // them still alters the property. With onlyOnChange off, that gives the change itself plus the
    // announcement of an unchanged value, which goes to both: 2 for the other record, 1 for a
    // writer that did not ask to hear itself. With the flag set, only the change is sent.
    const Row rows[] = {
        { "missing written with 0", [] (juce::ValueTree&) {},
          [] (ValueTreeWrapper& w) { w.setValue (0, valueId, false); }, false, 2, 1 },
        { "missing written with the empty text", [] (juce::ValueTree&) {},
          [] (ValueTreeWrapper& w) { w.setValue (juce::String(), valueId, false); }, false, 2, 1 },
        { "loaded text replaced by the equal int", [] (juce::ValueTree& n) { n.setProperty (valueId, "5", nullptr); },
          [] (ValueTreeWrapper& w) { w.setValue (5, valueId, true); }, false, 2, 2 },
        { "loaded text replaced, flag set", [] (juce::ValueTree& n) { n.setProperty (valueId, "5", nullptr); },
          [] (ValueTreeWrapper& w) { w.setValue (5, valueId, false); }, true, 1, 0 },
        { "missing written with false, flag set", [] (juce::ValueTree&) {},
          [] (ValueTreeWrapper& w) { w.setValue (false, valueId, true); }, true, 1, 1 },
    };
    for (const auto& row : rows)
    {
        TwoRecords r;
        row.prepare (r.node);
        // Preparing a row may set the property on the node both records listen to, and that
        // message must not count.
        r.resetCounts();
        r.writer.onlyOnChange = row.onlyOnChange;
        row.write (r.writer);
        EXPECT_EQ (r.other.heard, row.otherHears) << row.what;
        EXPECT_EQ (r.writer.heard, row.selfHears) << row.what;
    }
}

TEST (ValueTreeWrapperTest, ScopedAnnounceUnchangedClearsTheFlagForOneWrite)
{
    TwoRecords r;
    r.writer.setValue (7, valueId, false);
    r.resetCounts();
    {
        // While this object lives, onlyOnChange is off, so the equal 7 is announced to both
        // records although notifySelf is false. Its destructor turns the flag on again.
        ValueTreeWrapper::ScopedAnnounceUnchanged announce (r.writer);
        r.writer.setValue (7, valueId, false);
    }
    EXPECT_TRUE (r.writer.onlyOnChange);
    EXPECT_EQ (r.other.heard, 1);
    EXPECT_EQ (r.writer.heard, 1);

    // The same write after the scope is silent, so the count stays at 1.
    r.writer.setValue (7, valueId, false);
    EXPECT_EQ (r.other.heard, 1);
}

TEST (ValueTreeWrapperTest, StoredEncodings)
{
    CountingRecord record;
    record.wrapOrCreate ({});

    record.setValue (true, "b", false);
    record.setValue (3, "i", false);
    record.setValue (0.1f, "f", false);
    record.setValue ((juce::int64) 1 << 40, "l", false);
    record.setValue (juce::String ("text"), "s", false);

    const auto& n = record.valueTree;
    EXPECT_TRUE (n["b"].isBool());
    EXPECT_TRUE (n["i"].isInt());
    EXPECT_TRUE (n["f"].isDouble());
    // A float is stored as a double holding the widened float, which is not the same number as the
    // double 0.1.
    EXPECT_EQ ((double) n["f"], (double) 0.1f);
    // The value needs more than 32 bits, so it has to keep its 64-bit type.
    EXPECT_TRUE (n["l"].isInt64());
    EXPECT_TRUE (n["s"].isString());
}

TEST (ValueTreeWrapperTest, BindingFindsCreatesOrLeavesAlone)
{
    struct Row
    {
        const char* what;
        std::function<juce::ValueTree()> makeTree;
        bool create;
        bool bound, freeStanding;
        int initCount, processCount, parentChildren, parentChildAdded;
    };
    // A node that is found is processed and not initialised; a node that is created is initialised
    // and not processed. A plain wrap without a match does neither and leaves the record unbound.
    // When a child of the type exists, wrapOrCreate uses it, so the parent keeps its 2 children.
    const Row rows[] = {
        { "own type", [] { return juce::ValueTree (recordId); }, false, true, true, 0, 1, 0, 0 },
        { "child of the type, wrap",
          []
          {
              juce::ValueTree p (parentId);
              p.appendChild (juce::ValueTree (recordId), nullptr);
              return p;
          },
          false, true, false, 0, 1, 1, 0 },
        { "child of the type, wrapOrCreate",
          []
          {
              juce::ValueTree p (parentId);
              p.appendChild (juce::ValueTree ("Other"), nullptr);
              p.appendChild (juce::ValueTree (recordId), nullptr);
              return p;
          },
          true, true, false, 0, 1, 2, 0 },
        { "no child, wrap", [] { return juce::ValueTree (parentId); }, false, false, false, 0, 0, 0, 0 },
        { "no child, wrapOrCreate", [] { return juce::ValueTree (parentId); }, true, true, false, 1, 0, 1, 1 },
        { "invalid tree, wrap", [] { return juce::ValueTree(); }, false, false, false, 0, 0, 0, 0 },
        { "invalid tree, wrapOrCreate", [] { return juce::ValueTree(); }, true, true, true, 1, 0, 0, 0 },
    };

    for (const auto& row : rows)
    {
        auto tree = row.makeTree();
        // Serves only as a listener on the given tree and is never bound itself.
        CountingRecord parentListener;
        if (tree.isValid())
            tree.addListener (&parentListener);

        CountingRecord record;
        // The second argument chooses the behaviour: false only looks for a node, true also
        // creates one that is missing.
        record.init (tree, row.create);

        EXPECT_EQ (record.isBound(), row.bound) << row.what;
        if (row.bound)
        {
            EXPECT_EQ (record.valueTree.getType(), recordId) << row.what;
            // A node is free-standing when it was given directly or created without a parent to
            // append it to.
            EXPECT_EQ (! record.valueTree.getParent().isValid(), row.freeStanding) << row.what;
        }
        EXPECT_EQ (record.initCount, row.initCount) << row.what;
        EXPECT_EQ (record.processCount, row.processCount) << row.what;
        if (tree.isValid() && tree.getType() == parentId)
        {
            EXPECT_EQ (tree.getNumChildren(), row.parentChildren) << row.what;
        }
        EXPECT_EQ (parentListener.childrenAdded, row.parentChildAdded) << row.what;
        // The defaults are in place before the node is appended: the parent hears no property change.
        EXPECT_EQ (parentListener.heardOther, 0) << row.what;
        if (row.initCount == 1)
        {
            EXPECT_EQ ((int) record.valueTree[defaultId], 42) << row.what;
        }
        // Defaults belong to new nodes only: a found node that lacks one is not filled up.
        if (row.processCount == 1)
        {
            EXPECT_FALSE (record.valueTree.hasProperty (defaultId)) << row.what;
        }
    }
}

TEST (ValueTreeWrapperTest, UnboundRecordWritesNothingAndBoundRecordKeepsItsNodeOnAFailedWrap)
{
    CountingRecord record;
    // Without a node both writes do nothing; in particular they do not create one.
    record.setValue (1, valueId, true);
    record.toggleValue (valueId, true);
    EXPECT_FALSE (record.isBound());

    juce::ValueTree node (recordId);
    record.wrap (node);
    // The parent has no child of the record's type, so this wrap fails and the earlier binding
    // stays.
    record.wrap (juce::ValueTree (parentId));
    EXPECT_EQ (record.valueTree, node);
}

TEST (ValueTreeWrapperTest, ToggleStoresTrueOnAMissingPropertyAndAlwaysAnnounces)
{
    TwoRecords r;
    // A missing property counts as false, so the first toggle stores true and the second false.
    // Both reach the other record; the writer asked not to hear them.
    r.writer.toggleValue (valueId, false);
    EXPECT_TRUE ((bool) r.node[valueId]);
    r.writer.toggleValue (valueId, false);
    EXPECT_FALSE ((bool) r.node[valueId]);
    EXPECT_EQ (r.other.heard, 2);
    EXPECT_EQ (r.writer.heard, 0);
}

TEST (ValueTreeWrapperTest, RecordOnAParentHearsItsChildrenAndFollowsARebind)
{
    juce::ValueTree parent (recordId);
    juce::ValueTree child ("Child");
    parent.appendChild (child, nullptr);

    CountingRecord record;
    record.wrap (parent);
    record.valueTree.addListener (&record);
    // JUCE passes property changes of a child on to listeners of its ancestors, so the record
    // hears this one too.
    child.setProperty (valueId, 1, nullptr);
    EXPECT_EQ (record.heard, 1);

    juce::ValueTree other (recordId);
    // The listener was registered once, on the record's own valueTree, and follows when that is
    // bound to another node: the write to parent goes unheard, the one to other brings the count
    // to 2.
    record.wrap (other);
    parent.setProperty (valueId, 2, nullptr);
    other.setProperty (valueId, 3, nullptr);
    EXPECT_EQ (record.heard, 2);
}

TEST (ValueTreeWrapperTest, SetValueInOtherTreeUsesTheWritersRules)
{
    TwoRecords r;
    juce::ValueTree otherNode ("Other");
    CountingRecord otherListener;
    otherNode.addListener (&otherListener);
    // The writer also listens to the foreign node; otherwise its count of 0 would say nothing
    // about being left out of its own message.
    otherNode.addListener (&r.writer);

    r.writer.setValueInOtherVt ("x", otherNode, valueId, false);
    EXPECT_EQ (otherNode[valueId].toString(), "x");
    EXPECT_EQ (otherListener.heard, 1);
    EXPECT_EQ (r.writer.heard, 0);

    // An equal text is silent in a foreign tree as well, because the writer's onlyOnChange applies
    // there.
    r.writer.setValueInOtherVt ("x", otherNode, valueId, false);
    EXPECT_EQ (otherListener.heard, 1);
    {
        ValueTreeWrapper::ScopedAnnounceUnchanged announce (r.writer);
        // With the flag cleared, the unchanged text is announced to both listeners, the writer
        // included, although notifySelf is false.
        r.writer.setValueInOtherVt ("x", otherNode, valueId, false);
    }
    EXPECT_EQ (otherListener.heard, 2);
    EXPECT_EQ (r.writer.heard, 1);
}
