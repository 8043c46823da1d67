#pragma once

#include <juce_core/juce_core.h>

/** The URL schemes of the places a library item can live: a local file, an
    instrument ("lumo://" + serial number + path) or the cloud. Scheme
    comparisons are case-sensitive. */
struct URLHelpers
{
    static const juce::String localScheme;
    static const juce::String lumoScheme;
    static const juce::String cloudScheme;

    /** The scheme of a URL text: what juce::URL gives as its scheme. */
    static juce::String getScheme (const juce::String& urlText);

    /** Whether the text can be an instrument's serial number in a URL:
        ASCII letters, digits, "-" and "_" only, at least one. Anything else
        (a "/" above all) would let one instrument's location prefix take in
        another's, so such a number is never used for locations. */
    static bool isUsableSerialNumber (const juce::String& serialNumber);

    /** "lumo://" + serial + path, one "/" put between them when path lacks it. */
    static juce::String makeDeviceUrl (const juce::String& serialNumber, const juce::String& path);

    /** True when the URL text names a place on the instrument with that
        serial number ("lumo://" + serial + "/..."); never for a serial number
        that is not usable, and a number that merely begins another one does not match. */
    static bool isLumoUrl (const juce::String& urlText, const juce::String& serialNumber);
};
