#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

/** Two-way table between the values of an enumeration and their texts. The
    texts are kept in the order given, which must be value order from 0, so a
    text's position is its value. Lookups outside the table fall back to value
    0 (fromString) or to the text of value 0 (toString); they never read past
    the table. */
template <typename EnumType>
class EnumStringMapper
{
public:
    EnumStringMapper (std::initializer_list<std::pair<EnumType, const char*>> pairs)
    {
        for (const auto& p : pairs)
            texts.add (juce::String::fromUTF8 (p.second));
    }

    bool contains (EnumType value) const
    {
        const int index = static_cast<int> (value);
        return index >= 0 && index < texts.size();
    }

    juce::String toString (EnumType value) const
    {
        if (contains (value))
            return texts[static_cast<int> (value)];
        return texts.isEmpty() ? juce::String() : texts[0];
    }

    EnumType fromString (const juce::String& text) const
    {
        const int index = texts.indexOf (text, false);
        return static_cast<EnumType> (index < 0 ? 0 : index);
    }

    int size() const { return texts.size(); }

private:
    juce::StringArray texts;
};
