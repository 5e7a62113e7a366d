#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "base/ProjectSettings.h"

class QPushButton;

// One step of the settings wizard: a fixed-size panel (621 by 359) holding some of the
// project's fields and, at its bottom, the navigation row (Start Over, and the steps'
// << Previous and Next >> buttons where the step has them). The window loops over its steps:
// it moves between them on previousStep/nextStep and gathers and spreads the settings through
// the steps.
class TWizardStep : public QWidget {
    Q_OBJECT
public:
    explicit TWizardStep(QWidget* parent = nullptr);

    // "Start Over": empties the step's fields as its button does.
    virtual void StartOver() = 0;
    // "Create New Project": empties every field of the step; Start Over unless the step says
    // otherwise.
    virtual void Reset() { StartOver(); }
    // Copies this step's fields into `settings`.
    virtual void TakeSettings(leafwright::ProjectSettings& settings) const = 0;
    // Puts a loaded project's fields in.
    virtual void PutSettings(const leafwright::ProjectSettings& settings) = 0;

signals:
    void nextStep();
    void previousStep();

protected:
    // A navigation button: object name, caption, left edge and width (the row is at y 320,
    // 23 pixels high).
    struct NavigationButton {
        QString name;
        QString caption;
        int x;
        int width;
    };
    // Places the navigation row and connects it: Start Over calls StartOver inside the error
    // boundary, the others say previousStep and nextStep.
    void PlaceNavigationRow(const NavigationButton& startOver,
        const std::optional<NavigationButton>& previous, const std::optional<NavigationButton>& next);
};
