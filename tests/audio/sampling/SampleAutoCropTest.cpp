/*
 * Checks how a recording is cut down to its audible part. Synthetic notes, clicks and silence go
 * through the whole crop, which reports the kept range and scales the samples in place. Hand-made
 * sections with scores go straight to the selection step, so its choice can be tested without
 * audio.
 */
#include "audio/sampling/SampleAutoCrop.h"

#include "support/SamplingTestSupport.h"

#include <gtest/gtest.h>

using namespace SamplingTestSupport;

namespace
{
/** A decaying note with a bright attack, as an instrument plays it. */
std::vector<float> note (float seconds, float amplitude = 0.8f)
{
    auto s = tone (330.0f, seconds, 48000.0f, { 1.0f, 0.6f, 0.4f, 0.3f, 0.2f, 0.2f, 0.1f, 0.1f }, amplitude);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= std::exp (-3.0f * (float) i / 48000.0f);
    return s;
}

std::vector<float> click()
{
    return tone (2500.0f, 0.004f, 48000.0f, { 1.0f }, 0.5f);
}

constexpr float rate = 48000.0f;
} // namespace

TEST (SampleAutoCropTest, KeepsWhatBelongsToTheSoundAndDropsAFarClick)
{
    struct Case
    {
        const char* what;
        std::vector<float> samples;
        int start;            // expected crop start, +-100 samples
        float minimumSeconds; // expected crop length at least
        float maximumSeconds;
    };
    // The starts follow from the pieces: 0.2 s is 9600 samples; 0.2 s, the click and the 1 s gap
    // add up to 1.204 s, or 57792, within the 300 samples allowed around 58000. Two notes and
    // their gap last 0.7 s.
    const Case cases[] = {
        { "one note", join ({ silence (0.2f), note (1.0f), silence (0.5f) }), 9600, 0.5f, 1.05f },
        { "two notes 0.1 s apart", join ({ silence (0.2f), note (0.3f), silence (0.1f), note (0.3f), silence (0.5f) }),
          9600, 0.65f, 0.75f },
        { "a click 1 s before the note",
          join ({ silence (0.2f), click(), silence (1.0f), note (1.0f), silence (0.5f) }), 58000, 0.5f, 1.05f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // crop() writes to the samples, so it gets a copy; the peak of 1.0 checked below is the
        // result of its scaling.
        auto x = c.samples;
        SampleAutoCrop::Range r;
        ASSERT_TRUE (SampleAutoCrop::crop (x.data(), (int) x.size(), rate, r));
        EXPECT_NEAR (r.start, c.start, 100 + (c.start > 10000 ? 200 : 0));
        EXPECT_GE (r.length, (int) (c.minimumSeconds * rate));
        EXPECT_LE (r.length, (int) (c.maximumSeconds * rate));
        float peak = 0.0f;
        for (int i = r.start; i < r.start + r.length; ++i)
            peak = std::max (peak, std::fabs (x[(size_t) i]));
        EXPECT_FLOAT_EQ (peak, 1.0f);
    }
}

TEST (SampleAutoCropTest, SilenceAndNonFinitePeaksHaveNoSection)
{
    std::vector<float> quiet ((size_t) rate, 0.0f);
    auto broken = quiet;
    // One infinite sample is enough to make the whole buffer yield no section.
    broken[100] = std::numeric_limits<float>::infinity();
    for (auto* x : { &quiet, &broken })
    {
        SampleAutoCrop::Range r;
        EXPECT_TRUE (SampleAutoCrop::findSections (x->data(), (int) x->size(), rate).empty());
        EXPECT_FALSE (SampleAutoCrop::crop (x->data(), (int) x->size(), rate, r));
    }
}

TEST (SampleAutoCropTest, SelectionByAdjustedScores)
{
    using S = SampleAutoCrop::AudibleSection;
    struct Case
    {
        std::vector<S> sections;
        int start, length;
    };
    // A section is start, end and score. In the last case the second and third sections span 20 to
    // 50, so the length of 30 includes the gap between them.
    const Case cases[] = {
        { {}, 0, 0 },
        { { { 10, 50, 1.0f } }, 10, 40 },
        { { { 0, 10, 5.0f }, { 20, 30, 4.0f } }, 0, 30 },                     // close scores: all of it
        { { { 0, 10, 0.5f }, { 20, 30, 10.0f }, { 40, 50, 9.0f } }, 20, 30 }, // the weak first one goes
    };
    for (const auto& c : cases)
    {
        const auto r = SampleAutoCrop::selectRange (c.sections);
        EXPECT_EQ (r.start, c.start);
        EXPECT_EQ (r.length, c.length);
    }
}
