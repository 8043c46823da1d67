/*
 * Stores the description of a view as properties of a value tree, so that it can be handed around
 * as a plain tree. Enum values are kept as text and translated by the two mappers on the way in
 * and out. Construction from a name makes a new record, while construction from a tree wraps the
 * one given. Changes to the tree come back through valueTreePropertyChanged, which runs the
 * matching optional callback.
 */
#include "ui/framework/BrenvikViewProperties.h"

const juce::Identifier BrenvikViewProperties::BrenvikViewPropertiesId ("BrenvikViewProperties");
const juce::Identifier BrenvikViewProperties::ViewNamePropertyId ("ViewName");
const juce::Identifier BrenvikViewProperties::NavigateOutPropertyId ("NavigateOut");
const juce::Identifier BrenvikViewProperties::NavigateOutFromCancelPropertyId ("NavigateOutFromCancel");
const juce::Identifier BrenvikViewProperties::TransitionPropertyId ("Transition");
const juce::Identifier BrenvikViewProperties::TransparentPropertyId ("Transparent");
const juce::Identifier BrenvikViewProperties::HomePropertyId ("Home");
const juce::Identifier BrenvikViewProperties::uuidId ("Uuid");
const juce::Identifier BrenvikViewProperties::referenceTypeId ("referenceType");
const juce::Identifier BrenvikViewProperties::ModeId ("Mode");

// These strings are what the tree holds. Renumbering the enum leaves stored records readable, but
// changing a string breaks the match with records already written. A value without an entry here
// is ignored by the setters.
const EnumStringMapper<NavigateOutProperty::Id> BrenvikViewProperties::navigateOutMapper {
    { NavigateOutProperty::goBackOnce, "goBackOnce" },
    { NavigateOutProperty::goBackTwice, "goBackTwice" },
    { NavigateOutProperty::dontGoBack, "dontGoBack" },
};

const EnumStringMapper<TransitionProperty::Id> BrenvikViewProperties::transitionMapper {
    { TransitionProperty::noTransition, "noTransition" },
    { TransitionProperty::easeLeft, "easeLeft" },
    { TransitionProperty::easeRight, "easeRight" },
    { TransitionProperty::easeBottom, "easeBottom" },
    { TransitionProperty::fade, "fade" },
};

BrenvikViewProperties::BrenvikViewProperties (const juce::String& viewName) : ValueTreeWrapper (BrenvikViewPropertiesId)
{
    // The invalid tree means there is nothing to wrap, so a new node is made. This has to come
    // first, because the name is written into that node.
    wrapOrCreate (juce::ValueTree());
    setValue (viewName, ViewNamePropertyId, true);
}

BrenvikViewProperties::BrenvikViewProperties (const juce::String& viewName, TransitionProperty::Id transition,
                                              bool transparent)
    : BrenvikViewProperties (viewName)
{
    // The delegated constructor has already made the node, so these two lines only replace values
    // in it.
    setTransition (transition, true);
    setValue (transparent, TransparentPropertyId, true);
}

BrenvikViewProperties::BrenvikViewProperties (const juce::ValueTree& tree) : ValueTreeWrapper (BrenvikViewPropertiesId)
{
    wrap (tree);
}

// Gives a new record its defaults: one step back on leaving, an ease from the left, not
// transparent and not home. The cancel action, the uuid and the mode are not written here, so
// their readers must cope with an absent property.
void BrenvikViewProperties::initValueTree()
{
    setValue (juce::String(), ViewNamePropertyId, true);
    setValue (navigateOutMapper.toString (NavigateOutProperty::goBackOnce), NavigateOutPropertyId, true);
    setValue (transitionMapper.toString (TransitionProperty::easeLeft), TransitionPropertyId, true);
    setValue (false, TransparentPropertyId, true);
    setValue (false, HomePropertyId, true);
    setValue (juce::String(), referenceTypeId, true);
}

NavigateOutProperty::Id BrenvikViewProperties::getNavigateOut() const
{
    return navigateOutMapper.fromString (valueTree.getProperty (NavigateOutPropertyId).toString());
}

NavigateOutProperty::Id BrenvikViewProperties::getNavigateOutFromCancel() const
{
    const auto text = valueTree.getProperty (NavigateOutFromCancelPropertyId).toString();
    // An absent or empty property means one step back. The fallback is the fixed goBackOnce, not
    // the value of NavigateOut, so a view that goes back twice on leaving still goes back once on
    // cancel unless told otherwise.
    if (text.isEmpty())
        return NavigateOutProperty::goBackOnce;
    return navigateOutMapper.fromString (text);
}

TransitionProperty::Id BrenvikViewProperties::getTransition() const
{
    return transitionMapper.fromString (valueTree.getProperty (TransitionPropertyId).toString());
}

juce::Uuid BrenvikViewProperties::getUuid() const
{
    const auto text = valueTree.getProperty (uuidId).toString();
    // Without a stored value this returns the null uuid. A default-constructed juce::Uuid would be
    // random and differ on every call.
    if (text.isEmpty())
        return juce::Uuid::null();
    return juce::Uuid (text);
}

void BrenvikViewProperties::setNavigateOut (NavigateOutProperty::Id value, bool notifySelf)
{
    // A value missing from the mapper leaves the stored text as it was; the other enum setters
    // with a mapper behave the same way.
    if (navigateOutMapper.contains (value))
        setValue (navigateOutMapper.toString (value), NavigateOutPropertyId, notifySelf);
}

void BrenvikViewProperties::setNavigateOutFromCancel (NavigateOutProperty::Id value, bool notifySelf)
{
    if (navigateOutMapper.contains (value))
        setValue (navigateOutMapper.toString (value), NavigateOutFromCancelPropertyId, notifySelf);
}

void BrenvikViewProperties::setTransition (TransitionProperty::Id value, bool notifySelf)
{
    if (transitionMapper.contains (value))
        setValue (transitionMapper.toString (value), TransitionPropertyId, notifySelf);
}

void BrenvikViewProperties::setMode (LumoMode::ModeId mode, bool notifySelf)
{
    // The mode is stored by name, and the change callback turns the name back into an id.
    setValue (LumoMode::getName ((int) mode), ModeId, notifySelf);
}

void BrenvikViewProperties::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A ValueTree listener also hears changes in child trees, so nodes of another type are
    // filtered out before the property names are compared.
    if (tree.getType() != BrenvikViewPropertiesId)
        return;

    // Each branch reads the current value from the wrapped tree and converts it to its typed form,
    // so callbacks never see the raw enum text. An unset callback is skipped.
    if (property == ViewNamePropertyId)
    {
        if (onViewName)
            onViewName (valueTree.getProperty (ViewNamePropertyId).toString());
    }
    else if (property == NavigateOutPropertyId)
    {
        if (onNavigateOut)
            onNavigateOut (getNavigateOut());
    }
    else if (property == NavigateOutFromCancelPropertyId)
    {
        if (onNavigateOutFromCancel)
            onNavigateOutFromCancel (getNavigateOutFromCancel());
    }
    else if (property == TransitionPropertyId)
    {
        if (onTransition)
            onTransition (getTransition());
    }
    else if (property == TransparentPropertyId)
    {
        if (onTransparent)
            onTransparent (isTransparent());
    }
    else if (property == HomePropertyId)
    {
        if (onHome)
            onHome (isHome());
    }
    else if (property == uuidId)
    {
        if (onUuid)
            onUuid (getUuid());
    }
    else if (property == ModeId)
    {
        if (onMode)
            onMode (LumoMode::getModeId (valueTree.getProperty (ModeId).toString()));
    }
}
