#include "foundation/DebugLog.h"
#include "foundation/NuvraLogger.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Entry point until the application object takes over start-up. */
class Lumo2Application : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return LUMO2_PRODUCT_NAME; }
    const juce::String getApplicationVersion() override { return LUMO2_VERSION_STRING; }

    void initialise (const juce::String&) override
    {
        DebugLog ("Main", "Starting " + getApplicationName() + " " + getApplicationVersion());
    }

    void shutdown() override { NuvraLogger::getInstance().flushActiveBuffer(); }

    void systemRequestedQuit() override { quit(); }
};

START_JUCE_APPLICATION (Lumo2Application)
