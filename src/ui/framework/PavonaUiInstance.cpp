#include "ui/framework/PavonaUiInstance.h"

void PavonaUiInstance::registerViews (ViewController* controller)
{
    LumoUiInstance::registerViews (controller);
}
