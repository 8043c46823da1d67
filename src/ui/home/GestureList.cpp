/*
 * Keeps a table of child nodes that maps a pair of message kind and number to a gesture type.
 * Adding and looking up both go through findGestureMap, so the pair acts as the key and the first
 * match counts. The defaults are added the same way, so running addDefaultGestures again makes no
 * second entry for a pair.
 */
#include "ui/home/GestureList.h"

#include "ui/home/GestureMap.h"
#include "ui/home/GestureMessageKind.h"

namespace Gesture
{
const juce::Identifier GestureList::GestureListId ("gestureList");

void GestureList::addOrUpdateGesture (Control type, int control, int num)
{
    GestureMap entry;
    entry.wrap (findGestureMap (control, num));
    // For an unknown pair the search returns an invalid tree, which leaves entry unbound.
    const bool isNew = ! entry.isBound();
    if (isNew)
    {
        entry.wrapOrCreate (juce::ValueTree());
        entry.setValue ((int) type, GestureMap::TypeId, true);
    }
    entry.setValue (control, GestureMap::ControlId, true);
    entry.setValue (num, GestureMap::NumId, true);
    // Appended last, so listeners on the list see the new entry with its values already in place.
    if (isNew)
        valueTree.appendChild (entry.valueTree, nullptr);
}

juce::ValueTree GestureList::findGestureMap (int control, int num) const
{
    for (const auto& child : valueTree)
        if (child.hasType (GestureMap::GestureMapId) && (int) child[GestureMap::ControlId] == control &&
            (int) child[GestureMap::NumId] == num)
            return child;
    return {};
}

int GestureList::findGesture (int control, int num) const
{
    const auto entry = findGestureMap (control, num);
    return entry.isValid() ? (int) entry[GestureMap::TypeId] : (int) Control::none;
}

void GestureList::addDefaultGestures()
{
    using namespace MessageKind;
    addOrUpdateGesture (Control::tilt, controlChange, 1);
    addOrUpdateGesture (Control::shake, controlChange, 2);
    addOrUpdateGesture (Control::padRadiate, controlChange, 74);
    addOrUpdateGesture (Control::spin, controlChange, 112);
    addOrUpdateGesture (Control::move, controlChange, 113);
    // Channel pressure and pitch bend carry no note or controller number, so they are filed under
    // -1 and a lookup has to pass -1 too.
    addOrUpdateGesture (Control::padPressure, channelPressure, -1);
    addOrUpdateGesture (Control::padVibrato, pitchBend, -1);
    addOrUpdateGesture (Control::bump, note, 39);
    addOrUpdateGesture (Control::shakeSwitch, note, 69);
    addOrUpdateGesture (Control::resetAll, controlChange, 123);
}
} // namespace Gesture
