/*
 * Carries a build's reports from the building thread to the window. Report calls edit one Shown
 * snapshot under the mutex and mark it changed. A 33 ms timer calls Show, which copies the
 * snapshot and then updates the bars, the label and the status line outside the lock. Message
 * boxes wait in their own list until the window takes them, and a stop flag turns the next
 * ProcessEvents into OperationCancelled.
 */
#include "app/TWindowBuildReporter.h"

#include <utility>

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>

#include "base/LeafwrightError.h"
#include "ui/SettingsText.h"

using namespace leafwright;

namespace {

// The window shows a build's state at most this often.
constexpr int kShowIntervalMs = 33;

} // namespace

TWindowBuildReporter::TWindowBuildReporter(
    QProgressBar* progress, QProgressDialog* status, QLabel* statusLine)
    : progress_(progress)
    , status_(status)
    , statusLine_(statusLine)
{
    // statusLine_ may be null, but Show uses progress_ and status_ without a check, so those two
    // must not be.
    if (statusLine_) {
        statusLine_->clear();
        statusLine_->setToolTip({});
    }
    tick_.setInterval(kShowIntervalMs);
    connect(&tick_, &QTimer::timeout, this, &TWindowBuildReporter::Show);
    tick_.start();
}

// The edit and changed_ are set under the same lock that Show reads them with.
void TWindowBuildReporter::Record(const std::function<void(Shown&)>& change)
{
    const std::lock_guard lock(mutex_);
    change(latest_);
    changed_ = true;
}

void TWindowBuildReporter::Progress(int percent)
{
    // Zero percent clears busy but keeps the old label; any higher percent puts the writing label
    // in its place.
    Record([percent](Shown& shown) {
        shown.busy = false;
        shown.percent = percent;
        if (percent > 0)
            shown.label = QStringLiteral("Writing the pages...");
    });
}

void TWindowBuildReporter::ProcessEvents()
{
    if (stop_.load())
        throw OperationCancelled();
}

void TWindowBuildReporter::Converting(const std::string& document)
{
    const QString label = QStringLiteral("Converting \"%1\" to text...").arg(FromCore(document));
    Record([&label](Shown& shown) {
        shown.busy = true;
        shown.label = label;
    });
}

void TWindowBuildReporter::Status(const std::string& text)
{
    // An empty status leaves the last label standing.
    if (text.empty())
        return;
    const QString label = FromCore(text);
    Record([&label](Shown& shown) {
        shown.busy = true;
        shown.label = label;
    });
}

void TWindowBuildReporter::Notice(const std::string& text)
{
    const QString notice = FromCore(text);
    Record([&notice](Shown& shown) { shown.notices.append(notice); });
}

void TWindowBuildReporter::AddMessage(const QString& title, const std::string& text, UiServices::Icon icon)
{
    const std::lock_guard lock(mutex_);
    messages_.push_back(Message { title, FromCore(text), icon });
}

void TWindowBuildReporter::Warning(const std::string& text)
{
    AddMessage(QStringLiteral("Warning"), text, UiServices::Icon::Warning);
}

void TWindowBuildReporter::Information(const std::string& text)
{
    AddMessage(QStringLiteral("Information"), text, UiServices::Icon::Information);
}

std::vector<TWindowBuildReporter::Message> TWindowBuildReporter::TakeMessages()
{
    const std::lock_guard lock(mutex_);
    // Leaves messages_ empty, so a second call returns nothing.
    return std::exchange(messages_, {});
}

void TWindowBuildReporter::Show()
{
    // The lock is dropped before any widget is touched, so the building thread waits only for the
    // copy.
    Shown shown;
    {
        const std::lock_guard lock(mutex_);
        if (!changed_)
            return;
        changed_ = false;
        shown = latest_;
    }
    if (shown.busy) {
        progress_->setRange(0, 0);
        status_->setRange(0, 0);
    } else {
        progress_->setRange(0, 100);
        progress_->setValue(shown.percent);
        // The status box keeps its earlier range, busy or not, until a percent above zero arrives;
        // the bar beside it takes every value.
        if (shown.percent > 0) {
            status_->setRange(0, 100);
            status_->setValue(shown.percent);
        }
    }
    // Once a stop is asked for, the box goes on saying so.
    if (!stop_.load() && !shown.label.isEmpty() && status_->labelText() != shown.label)
        status_->setLabelText(shown.label);
    ShowNotices(shown.notices);
}

void TWindowBuildReporter::ShowNotices(const QStringList& notices)
{
    // Notices are only ever appended, so an unchanged count means there is nothing new to redraw.
    if (!statusLine_ || notices.size() == shownNotices_)
        return;
    shownNotices_ = static_cast<int>(notices.size());
    // Three notices give "3 feeds could not be read. " followed by the first one; a single notice
    // is shown alone.
    const QString line = notices.size() == 1
        ? notices.front()
        : QString::number(notices.size()) + QStringLiteral(" feeds could not be read. ") + notices.front();
    statusLine_->setText(
        QFontMetrics(statusLine_->font()).elidedText(line, Qt::ElideRight, statusLine_->width()));
    QStringList escaped;
    // Each notice is escaped because the tooltip is built as HTML with <br> between notices.
    for (const QString& n : notices)
        escaped.append(n.toHtmlEscaped());
    statusLine_->setToolTip(
        QStringLiteral("<p>") + escaped.join(QStringLiteral("<br>")) + QStringLiteral("</p>"));
}
