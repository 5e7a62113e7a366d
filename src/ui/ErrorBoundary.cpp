/*
 * Runs a command and turns any exception it throws into an error box, so one failed command does
 * not end the program.
 */
#include "ui/ErrorBoundary.h"

#include <exception>

#include <QString>

#include "ui/UiServices.h"

void RunGuarded(QWidget* parent, const std::function<void()>& work)
{
    QString text;
    try {
        work();
        return;
    } catch (const std::exception& error) {
        text = QString::fromUtf8(error.what());
    } catch (...) {
        text = QStringLiteral("An unknown error ended the command.");
    }
    UiServices::instance().ShowMessage(
        parent, QStringLiteral("Leafwright"), text, UiServices::Icon::Critical);
}
