/*
 * The starting content of a chain is index 0 and one compatibility child, appended without undo.
 */
#include "content/records/ModifierChain.h"

#include "content/records/CompatibilityEntry.h"

ModifierChain::ModifierChain() : ChildListRecord (ModifierChainId) {}

void ModifierChain::initValueTree()
{
    setValue (0, ChainIndexPropertyId, true);
    valueTree.appendChild (CompatibilityEntry::create (1, 0), nullptr);
}
