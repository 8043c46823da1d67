#pragma once

#include "ui/home/OnboardingView.h"

/** An onboarding page below which another onboarding page lies, so its
    previous arrow can go back to it. */
class OnboardingViewCanGoBack : public OnboardingView
{
public:
    using OnboardingView::OnboardingView;

    bool canGoBack() override { return true; }

protected:
    /** The previous arrow in the colour: back to the page below. */
    void setupPrevArrow (juce::Colour colour)
    {
        setupArrow (prevButton, "prev", "Glyphs/PaginationLeft", colour, [this] { goBackOnePage(); });
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnboardingViewCanGoBack)
};
