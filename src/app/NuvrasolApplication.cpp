#include "app/NuvrasolApplication.h"

void NuvrasolApplication::shutdown()
{
    // The logger stays owned by the application; it only stops being current.
    juce::Logger::setCurrentLogger (nullptr);
#if JUCE_MAC
    juce::MenuBarModel::setMacMainMenu (nullptr);
#endif
}
