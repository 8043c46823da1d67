#include "ui/settings/SavePresetDialogContext.h"

#include <map>
#include <mutex>

const juce::Identifier SavePresetDialogContext::PreviewFunctionPointerPropertyId ("PreviewFunctionPointerProperty");

namespace
{
struct PreviewTable
{
    std::mutex lock;
    std::map<juce::int64, SavePresetDialogContext::PreviewFunction> entries;
    juce::int64 next = 0;
};

PreviewTable& previewTable()
{
    static PreviewTable t;
    return t;
}
} // namespace

SavePresetDialogContext::PreviewEntry::PreviewEntry (PreviewFunction function)
    : token ([&function]
             {
                 auto& t = previewTable();
                 const std::lock_guard<std::mutex> guard (t.lock);
                 if (t.next <= 0) // a random start, so a number from elsewhere is most unlikely to be live
                     t.next = (juce::Random::getSystemRandom().nextInt64() & 0x3fffffffffffffffLL) + 1;
                 t.entries.emplace (t.next, std::move (function));
                 return t.next++;
             }())
{
}

SavePresetDialogContext::PreviewEntry::~PreviewEntry()
{
    PreviewFunction released;
    auto& t = previewTable();
    const std::lock_guard<std::mutex> guard (t.lock);
    if (auto found = t.entries.find (token); found != t.entries.end())
    {
        released = std::move (found->second);
        t.entries.erase (found);
    }
}

void SavePresetDialogContext::setPreviewFunction (const PreviewEntry& entry)
{
    setValue (entry.getToken(), PreviewFunctionPointerPropertyId, false);
}

SavePresetDialogContext::PreviewFunction SavePresetDialogContext::getPreviewFunction() const
{
    const auto property = valueTree.getProperty (PreviewFunctionPointerPropertyId);
    const juce::int64 token = property.isInt64() || property.isInt() ? (juce::int64) property : 0;
    if (token <= 0)
        return {};
    auto& t = previewTable();
    const std::lock_guard<std::mutex> guard (t.lock);
    auto found = t.entries.find (token);
    return found == t.entries.end() ? PreviewFunction() : found->second;
}
