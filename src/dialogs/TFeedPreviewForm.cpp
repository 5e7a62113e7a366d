/*
 * A non-modal window that reads a feed in the background and shows its items as HTML. Preview
 * shows a "Reading" placeholder, then copies the address and options into a QtConcurrent task that
 * runs ReadFeed, and hands that task's future to the single watcher. When the watcher finishes,
 * ShowResult builds the page from the read's items and warning, clears reading_ and emits shown.
 * Clicked links and the Open In Browser button pass addresses to UiServices. The destructor waits
 * for any task still running.
 */
#include "dialogs/TFeedPreviewForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "base/TextLines.h"
#include "feeds/FeedItemsHtml.h"
#include "ui/ErrorBoundary.h"
#include "ui/SettingsText.h"
#include "ui/UiServices.h"

using namespace leafwright;

namespace {

QString Escaped(const QString& text)
{
    // Text goes through the core string type so that it is escaped by EscapeFeedText, the same
    // function ShowResult uses for the warning.
    return FromCore(leafwright::EscapeFeedText(ToCore(text)));
}

// The heading of the page: the feed's host, as the shipped feed box names it.
QString Heading(const QString& address)
{
    const QUrl url(address.trimmed());
    // An address that parses to no host, such as a bare name without a scheme, is shown whole in
    // the heading.
    const QString host = url.host().isEmpty() ? address.trimmed() : url.host();
    return QStringLiteral("<h3>Latest from ") + Escaped(host) + QStringLiteral("</h3>");
}

} // namespace

TFeedPreviewForm::TFeedPreviewForm(std::filesystem::path cacheFolder, QWidget* parent)
    : QDialog(parent)
    , watcher_(new QFutureWatcher<leafwright::FeedRead>(this))
{
    setObjectName(QStringLiteral("FeedPreviewForm"));
    setWindowTitle(QStringLiteral("Feed Preview"));
    setModal(false);
    resize(480, 360);
    // The options are stored once; each Preview copies them into its task.
    options_.cacheFolder = std::move(cacheFolder);

    FeedItemsView = new QTextBrowser(this);
    FeedItemsView->setObjectName(QStringLiteral("FeedItemsView"));
    // Links open in the user's browser, never inside this view.
    FeedItemsView->setOpenLinks(false);
    btnOpenFeed = new QPushButton(QStringLiteral("Open In Browser"), this);
    btnOpenFeed->setObjectName(QStringLiteral("btnOpenFeed"));
    btnCloseFeedPreview = new QPushButton(QStringLiteral("Close"), this);
    btnCloseFeedPreview->setObjectName(QStringLiteral("btnCloseFeedPreview"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOpenFeed);
    buttons->addWidget(btnCloseFeedPreview);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FeedItemsView);
    layout->addLayout(buttons);

    connect(FeedItemsView, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // The URL is used before the handler returns, so capturing it by reference is enough.
        RunGuarded(this, [&url] { UiServices::instance().Open(url.toString()); });
    });
    connect(btnOpenFeed, &QPushButton::clicked, this, Guarded(this, [this] { btnOpenFeedClick(); }));
    connect(btnCloseFeedPreview, &QPushButton::clicked, this, &QDialog::close);
    connect(watcher_, &QFutureWatcher<leafwright::FeedRead>::finished, this,
        Guarded(this, [this] { ShowResult(watcher_->result()); }));
}

TFeedPreviewForm::~TFeedPreviewForm()
{
    // The reading has no way to stop early; it is bounded by the download's time limit.
    watcher_->waitForFinished();
}

void TFeedPreviewForm::Preview(const QString& address)
{
    address_ = address;
    FeedItemsView->setHtml(Heading(address) + QStringLiteral("<p>Reading ") + Escaped(address.trimmed())
        + QStringLiteral(" ...</p>"));
    // The button is enabled only when the trimmed address is an HTTP address. The read itself is
    // given the untrimmed address.
    btnOpenFeed->setEnabled(leafwright::IsHttpAddress(std::string(Trim(ToCore(address)))));
    const std::string feed = ToCore(address);
    // The task gets copies captured by value, so it does not touch the dialog's members while it
    // runs.
    const leafwright::FeedOptions options = options_;
    // A new watcher's future replaces the old one; the old result is no longer reported.
    reading_ = true;
    watcher_->setFuture(QtConcurrent::run([feed, options] { return leafwright::ReadFeed(feed, options); }));
}

bool TFeedPreviewForm::IsReading() const
{
    return reading_;
}

QString TFeedPreviewForm::ShownHtml() const
{
    return FeedItemsView->toHtml();
}

void TFeedPreviewForm::ShowResult(const leafwright::FeedRead& read)
{
    QString html = Heading(address_);
    html += FromCore(leafwright::FeedItemsHtml(read.items, leafwright::kMaxFeedItemsShown));
    // A warning takes the place of the "no items" note. Any items are listed above it in either
    // case.
    if (!read.warning.empty())
        html += QStringLiteral("<p><i>") + FromCore(leafwright::EscapeFeedText(read.warning))
            + QStringLiteral("</i></p>");
    else if (read.items.empty())
        html += QStringLiteral("<p>The feed has no items.</p>");
    FeedItemsView->setHtml(html);
    reading_ = false;
    emit shown();
}

void TFeedPreviewForm::btnOpenFeedClick()
{
    // This opens the address last passed to Preview, trimmed, rather than the host shown in the
    // heading.
    UiServices::instance().Open(address_.trimmed());
}
