#include "app/NuvrasolApplication.h"

#include "foundation/NuvraLogger.h"

void NuvrasolApplication::shutdown()
{
    // The logger stays owned by the application; it only stops being current.
    NuvraLogger::setCurrentLogger (nullptr);
#if JUCE_MAC
    juce::MenuBarModel::setMacMainMenu (nullptr);
#endif
}
