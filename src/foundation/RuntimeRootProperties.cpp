/*
 * Turns changes of the runtime root's properties into calls of the callbacks set on the wrapper.
 * An event carries no data: its property is flipped, because a ValueTree reports a property only
 * when its value differs, and valueTreePropertyChanged then picks the callback by name. The quit
 * state takes the same path but is handed on with its value.
 */
#include "foundation/RuntimeRootProperties.h"

const juce::Identifier RuntimeRootProperties::RuntimeRootPropertiesId ("RuntimeRoot");
const juce::Identifier RuntimeRootProperties::AppVersionPropertyId ("appVersion");
const juce::Identifier RuntimeRootProperties::QuitStatePropertyId ("quitState");
const juce::Identifier RuntimeRootProperties::PreferredQuitStatePropertyId ("preferredQuitState");
const juce::Identifier RuntimeRootProperties::AppSuspendedId ("appSuspended");
const juce::Identifier RuntimeRootProperties::AppResumedId ("appResumed");
const juce::Identifier RuntimeRootProperties::MinimiseButtonPressedId ("minimisedButtonPressed");
const juce::Identifier RuntimeRootProperties::MaximiseButtonPressedId ("maximiseButtonPressed");
const juce::Identifier RuntimeRootProperties::SystemRequestedQuitId ("systemRequestedQuit");
const juce::Identifier RuntimeRootProperties::WindowMovedId ("windowMoved");

void RuntimeRootProperties::initValueTree()
{
    setValue (juce::String ("0.0.0"), AppVersionPropertyId, false);
    setValue (0, QuitStatePropertyId, false);
    // Only the change counts for these, not whether they hold true or false. The preferred quit
    // state gets no starting value here.
    for (const auto* id : { &AppSuspendedId, &AppResumedId, &MinimiseButtonPressedId, &MaximiseButtonPressedId,
                            &SystemRequestedQuitId, &WindowMovedId })
        toggleValue (*id, false);
}

void RuntimeRootProperties::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    auto call = [] (const std::function<void()>& f)
    {
        if (f)
            f();
    };

    // The version and the preferred quit state have no branch, so changing them calls nothing
    // here.
    if (property == AppSuspendedId)
        call (onAppSuspended);
    else if (property == AppResumedId)
        call (onAppResumed);
    else if (property == MinimiseButtonPressedId)
        call (onMinimiseButtonPressed);
    else if (property == MaximiseButtonPressedId)
        call (onMaximiseButtonPressed);
    else if (property == SystemRequestedQuitId)
        call (onSystemRequestedQuit);
    else if (property == WindowMovedId)
        call (onWindowMoved);
    else if (property == QuitStatePropertyId && onQuitState)
        onQuitState (getQuitState());
}
