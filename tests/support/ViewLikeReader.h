#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

/** Reads every property of a tree and its children 60 times a second on the
    message thread, as the views do: run beside a link's threads, it lets the
    sanitizer see each of their writes meet a reader. */
struct ViewLikeReader : private juce::Timer
{
    explicit ViewLikeReader (juce::ValueTree tree) : root (std::move (tree)) { startTimerHz (60); }
    ~ViewLikeReader() override { stopTimer(); }

    void readAll (const juce::ValueTree& tree)
    {
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        for (int i = 0; i < tree.getNumProperties(); ++i)
            characters += tree.getProperty (tree.getPropertyName (i)).toString().length();
        for (const auto& child : tree)
            readAll (child);
    }

    void timerCallback() override
    {
        readAll (root);
        ++reads;
    }

    juce::ValueTree root;
    int reads = 0;
    juce::int64 characters = 0;
};
