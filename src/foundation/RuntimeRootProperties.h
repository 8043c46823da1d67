/*
 * Gives typed access to the properties of one tree and keeps no copy of them: each getter reads
 * the tree anew. Triggers and setters write a property, and valueTreePropertyChanged answers a
 * change with the matching callback. State and events thus travel the same way, through the tree.
 */
#pragma once

#include "foundation/ValueTreeWrapper.h"

/** The runtime root ("RuntimeRoot"): the running application's state, never
    saved. Carries the version, the quit handshake and the application and
    window events as trigger properties. */
class RuntimeRootProperties : public ValueTreeWrapper
{
public:
    /* Stored in the tree as an int. StayRunning has to stay 0, since a property that is missing
       also converts to 0. */
    enum QuitState
    {
        StayRunning = 0,
        MayQuit = 1
    };

    static const juce::Identifier RuntimeRootPropertiesId;
    static const juce::Identifier AppVersionPropertyId;
    static const juce::Identifier QuitStatePropertyId;
    static const juce::Identifier PreferredQuitStatePropertyId;
    static const juce::Identifier AppSuspendedId;
    static const juce::Identifier AppResumedId;
    static const juce::Identifier MinimiseButtonPressedId;
    static const juce::Identifier MaximiseButtonPressedId;
    static const juce::Identifier SystemRequestedQuitId;
    static const juce::Identifier WindowMovedId;

    RuntimeRootProperties() : ValueTreeWrapper (RuntimeRootPropertiesId) {}

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /* Each trigger flips the stored bool, so two calls in a row are two changes; setting it to
       true twice would report only the first. */
    void triggerAppSuspended() { toggleValue (AppSuspendedId, false); }
    void triggerAppResumed() { toggleValue (AppResumedId, false); }
    void triggerMinimiseButtonPressed() { toggleValue (MinimiseButtonPressedId, false); }
    void triggerMaximiseButtonPressed() { toggleValue (MaximiseButtonPressedId, false); }
    void triggerSystemRequestedQuit() { toggleValue (SystemRequestedQuitId, false); }
    void triggerWindowMoved() { toggleValue (WindowMovedId, false); }

    juce::String getAppVersion() const { return valueTree.getProperty (AppVersionPropertyId).toString(); }
    void setAppVersion (const juce::String& v) { setValue (v, AppVersionPropertyId, false); }
    QuitState getQuitState() const { return (QuitState) (int) valueTree.getProperty (QuitStatePropertyId); }
    void setQuitState (QuitState s) { setValue ((int) s, QuitStatePropertyId, true); }
    /* Reads StayRunning until a preference has been set, as initValueTree leaves this property
       out. */
    QuitState getPreferredQuitState() const
    {
        return (QuitState) (int) valueTree.getProperty (PreferredQuitStatePropertyId);
    }
    void setPreferredQuitState (QuitState s) { setValue ((int) s, PreferredQuitStatePropertyId, false); }

    /* An empty callback is skipped, so these may be left unset. onQuitState receives the state
       read back from the tree when the change arrives. */
    std::function<void()> onAppSuspended;
    std::function<void()> onAppResumed;
    std::function<void()> onMinimiseButtonPressed;
    std::function<void()> onMaximiseButtonPressed;
    std::function<void (QuitState)> onQuitState;
    std::function<void()> onSystemRequestedQuit;
    std::function<void()> onWindowMoved;

protected:
    void initValueTree() override;
};
