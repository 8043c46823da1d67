#pragma once

#include "device/state/LumoMode.h"
#include "foundation/ValueTreeWrapper.h"
#include "ui/framework/EnumStringMapper.h"
#include "ui/framework/NavigateOutProperty.h"
#include "ui/framework/TransitionProperty.h"

/** Description of a view before and while it exists: which view to build, how
    it moves in and out, what showing it does to the view stack, how a dialog
    unwinds when it closes and which library entry and part it acts on. The
    caller that opens a view fills one and hands it to the view controller;
    the view keeps the same tree as its own description. */
class BrenvikViewProperties : public ValueTreeWrapper
{
public:
    static const juce::Identifier BrenvikViewPropertiesId;
    static const juce::Identifier ViewNamePropertyId;
    static const juce::Identifier NavigateOutPropertyId;
    static const juce::Identifier NavigateOutFromCancelPropertyId;
    static const juce::Identifier TransitionPropertyId;
    static const juce::Identifier TransparentPropertyId;
    static const juce::Identifier HomePropertyId;
    static const juce::Identifier uuidId;
    static const juce::Identifier referenceTypeId;
    static const juce::Identifier ModeId;

    static const EnumStringMapper<NavigateOutProperty::Id> navigateOutMapper;
    static const EnumStringMapper<TransitionProperty::Id> transitionMapper;

    /** A new parentless description with its defaults, for the named view. */
    explicit BrenvikViewProperties (const juce::String& viewName);

    /** The same, with a transition and the transparent flag (the dialog form). */
    BrenvikViewProperties (const juce::String& viewName, TransitionProperty::Id transition, bool transparent);

    /** Binds to an existing description (the tree or its first direct child
        of this type) without creating anything. */
    explicit BrenvikViewProperties (const juce::ValueTree& tree);

    juce::String getViewName() const { return valueTree.getProperty (ViewNamePropertyId).toString(); }
    bool isTransparent() const { return valueTree.getProperty (TransparentPropertyId, false); }
    bool isHome() const { return valueTree.getProperty (HomePropertyId, false); }

    NavigateOutProperty::Id getNavigateOut() const;
    NavigateOutProperty::Id getNavigateOutFromCancel() const;
    TransitionProperty::Id getTransition() const;
    juce::Uuid getUuid() const;

    /** Setters ignore values outside their enumeration. */
    void setNavigateOut (NavigateOutProperty::Id value, bool notifySelf);
    void setNavigateOutFromCancel (NavigateOutProperty::Id value, bool notifySelf);
    void setTransition (TransitionProperty::Id value, bool notifySelf);

    /** Writes the part's long name; values outside -1..4 write "Invalid". */
    void setMode (LumoMode::ModeId mode, bool notifySelf);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    std::function<void (const juce::String&)> onViewName;
    std::function<void (NavigateOutProperty::Id)> onNavigateOut;
    std::function<void (NavigateOutProperty::Id)> onNavigateOutFromCancel;
    std::function<void (TransitionProperty::Id)> onTransition;
    std::function<void (bool)> onTransparent;
    std::function<void (bool)> onHome;
    std::function<void (const juce::Uuid&)> onUuid;
    std::function<void (LumoMode::ModeId)> onMode;

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrenvikViewProperties)
};
