/*
 * Gives every wizard step one fixed panel size and builds its bottom row of navigation buttons at
 * y 320.
 */
#include "app/TWizardStep.h"

#include <QPushButton>

#include "app/WidgetPlacing.h"
#include "ui/ErrorBoundary.h"

namespace {
constexpr int kNavigationRowTop = 320;
}

TWizardStep::TWizardStep(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(621, 359);
}

void TWizardStep::PlaceNavigationRow(const NavigationButton& startOver,
    const std::optional<NavigationButton>& previous, const std::optional<NavigationButton>& next)
{
    const auto place = [this](const NavigationButton& button) {
        return PlaceButton(this, button.name, button.caption, button.x, kNavigationRowTop, button.width);
    };
    // Start Over runs inside Guarded, so an error it throws is handled there instead of escaping
    // the click; the other two buttons only re-emit the step's signals.
    connect(place(startOver), &QPushButton::clicked, this, Guarded(this, [this] { StartOver(); }));
    // A step without this button passes nullopt and gets neither the button nor a connection.
    if (previous)
        connect(place(*previous), &QPushButton::clicked, this, &TWizardStep::previousStep);
    if (next)
        connect(place(*next), &QPushButton::clicked, this, &TWizardStep::nextStep);
}
