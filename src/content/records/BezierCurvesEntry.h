#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

/** The shapes of the eight response curves of a part: a 256-byte block of
    cubic Bezier control points (x, y as little-endian floats on a 0..32767
    scale, four points per curve) held as Base64 text. */
class BezierCurvesEntry : public ValueTreeWrapper
{
public:
    BezierCurvesEntry();

    inline static const juce::Identifier BezierCurvesId { "BezierCurvesEntry" };
    inline static const juce::Identifier BezierCurvesNamePropertyId { "name" };
    inline static const juce::Identifier BezierCurvesDataPropertyId { "bezierCurvesData" };

    static constexpr int numCurves = 8;
    static constexpr int curveBlockSize = 256;

    /** The Base64 text of eight straight curves from (0, 0) to (32767, 32767). */
    static juce::String getDefaultBeziderCurvesString();

    void setBezierCurvesData (const juce::String& data, bool notify);

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override;

    std::function<void (const juce::String&)> onName;
    std::function<void (const juce::String&)> onBezierCurvesData;

protected:
    void initValueTree() override;

    /** Replaces a curve text that is not exactly one whole curve block. */
    void processValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BezierCurvesEntry)
};
