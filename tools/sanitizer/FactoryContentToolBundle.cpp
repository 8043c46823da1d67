// Linked into the factory content tool of the unity-built trees (the
// sanitizer trees) only. There the library's sources the tool needs share
// objects with the rest of the library, whose references reach the device
// instance's start and, through it, the bundle the tool is about to make.
// The tool never starts an instance (the ordinary build's link shows it), so
// nothing calls these; one that did would end the tool at once.
#include "content/library/FactoryContentBundle.h"

#include <cstdlib>

const void* FactoryContentBundle::getData()
{
    std::abort();
}

size_t FactoryContentBundle::getSize()
{
    std::abort();
}
