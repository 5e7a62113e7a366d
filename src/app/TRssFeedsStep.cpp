/*
 * Holds the wizard's feed step: a list of feed addresses filled from an entry edit, and a memo of
 * affiliate or ad codes. TakeSettings and PutSettings move both between the widgets and
 * ProjectSettings, the list in row order and the memo through MemoToCore and MemoFromCore; the
 * entry edit itself is never stored. Add appends the edit's text to the list, the remove button
 * drops the selected rows, and preview hands the edit's text to one preview window that is made on
 * first use and reused after.
 */
#include "app/TRssFeedsStep.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/WidgetPlacing.h"
#include "base/TextLines.h"
#include "dialogs/TFeedPreviewForm.h"
#include "feeds/FeedCache.h"
#include "ui/ErrorBoundary.h"
#include "ui/SettingsText.h"
#include "ui/UiServices.h"

using namespace leafwright;

TRssFeedsStep::TRssFeedsStep(std::filesystem::path feedCacheFolder, QWidget* parent)
    : TWizardStep(parent)
    , feedCacheFolder_(std::move(feedCacheFolder))
{
    setObjectName(QStringLiteral("RssFeedsPanel"));

    PlaceHelpPanel(this, 411, 16, 201, 337,
        { QStringLiteral("If you choose more than one RSS feed, they will be rotated on pages."),
            QStringLiteral("1. Enter the RSS/XML feed(s) that you would like displayed on your pages. You "
                           "may enter more "
                           "than one feed(one per line) and they will be rotated throughout your pages."),
            QStringLiteral(
                "2. Enter any affiliate or ad codes you would like displayed.  Be sure the code you enter "
                "matches the template you have chosen.  Adding items that are not sized properly may break "
                "your template. It is your responsibility to abibe by all rules and terms of use for any "
                "advertisements you use."),
            QStringLiteral("3. Go to the next step.") });

    QGroupBox* feeds = PlaceBox(this, QStringLiteral(" Add Your RSS Feeds "), 16, 32, 385, 193, true);
    PlaceWrappedLabel(feeds,
        QStringLiteral("Enter the RSS/XML feed(s) that you would like displayed on your pages."), 10, 23, 345,
        26);
    // Children of a group box are placed in the box's own coordinates, so (10, 51) is measured
    // from the box's corner, not the step's.
    FeedsList = new QListWidget(feeds);
    FeedsList->setObjectName(QStringLiteral("FeedsList"));
    FeedsList->setGeometry(10, 51, 327, 78);
    // Several feeds go at once when several are selected; Ctrl+A selects them all.
    FeedsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // This button removes only the selected rows, through RemoveSelectedFeeds; removing every feed
    // needs Ctrl+A first.
    btnClearFeeds = PlacePictureButton(feeds, QStringLiteral("btnClearFeeds"), QStyle::SP_BrowserStop,
        QStringLiteral("Remove Selected Feed"), 339, 108);
    PlaceRightLabel(feeds, QStringLiteral("Add RSS URL:"), 140, 92);
    RSSURL = PlaceEdit(feeds, QStringLiteral("RSSURL"), 96, 136, 241);
    btnPreviewRSS = PlacePictureButton(feeds, QStringLiteral("btnPreviewRSS"),
        QStyle::SP_FileDialogContentsView, QStringLiteral("Preview Feed"), 339, 136);
    btnAddFeed = PlaceButton(feeds, QStringLiteral("btnAddFeed"), QStringLiteral("Add Feed"), 264, 162, 75);

    QGroupBox* codes = PlaceBox(this, QStringLiteral(" Your Affiliate Codes "), 16, 232, 385, 81, true);
    PlaceRightLabel(codes, QStringLiteral("Affiliate Code:"), 28, 100);
    AffiliateCodes = PlaceMemo(codes, QStringLiteral("AffiliateCodes"), 104, 24, 233, 49);
    // Unlike the feed button, this one empties the whole memo at once.
    btnClearAffiliateCodes = PlacePictureButton(codes, QStringLiteral("btnClearAffiliateCodes"),
        QStyle::SP_DialogDiscardButton, QStringLiteral("Remove All Codes"), 339, 23);

    PlaceNavigationRow({ QStringLiteral("btnClear2"), QStringLiteral("Start Over"), 16, 91 },
        NavigationButton { QStringLiteral("btnPrevious2"), QStringLiteral("<< Previous Step"), 112, 139 },
        NavigationButton { QStringLiteral("btnSave2"), QStringLiteral("Go To Next Step >>"), 256, 145 });

    connect(btnAddFeed, &QPushButton::clicked, this, Guarded(this, [this] { btnAddFeedClick(); }));
    connect(btnClearFeeds, &QToolButton::clicked, this, Guarded(this, [this] { RemoveSelectedFeeds(); }));
    connect(btnPreviewRSS, &QToolButton::clicked, this, Guarded(this, [this] { btnPreviewRSSClick(); }));
    connect(btnClearAffiliateCodes, &QToolButton::clicked, this,
        Guarded(this, [this] { AffiliateCodes->clear(); }));
}

void TRssFeedsStep::StartOver()
{
    // Only the three inputs are emptied; a preview window already made is left as it is.
    FeedsList->clear();
    RSSURL->clear();
    AffiliateCodes->clear();
}

void TRssFeedsStep::TakeSettings(ProjectSettings& settings) const
{
    // Cleared first so the list replaces, rather than adds to, what settings held; rows go in
    // order, so rows "a", "b" give { "a", "b" }.
    settings.FeedsList.clear();
    for (int row = 0; row < FeedsList->count(); ++row)
        settings.FeedsList.push_back(ToCore(FeedsList->item(row)->text()));
    settings.AffiliateCodes = MemoToCore(AffiliateCodes->toPlainText());
}

void TRssFeedsStep::PutSettings(const ProjectSettings& settings)
{
    FeedsList->clear();
    for (const std::string& feed : settings.FeedsList)
        FeedsList->addItem(FromCore(feed));
    // Emptied so an address typed for the previous project does not stay in the edit.
    RSSURL->clear();
    AffiliateCodes->setPlainText(MemoFromCore(settings.AffiliateCodes));
}

void TRssFeedsStep::RemoveSelectedFeeds()
{
    // The selected feeds go, and only they; with none selected nothing changes.
    for (QListWidgetItem* item : FeedsList->selectedItems())
        delete FeedsList->takeItem(FeedsList->row(item));
}

void TRssFeedsStep::btnAddFeedClick()
{
    // Kept as typed: blanks at either end stay, the same address may stand twice.
    if (!IsBlank(ToCore(RSSURL->text())))
        FeedsList->addItem(RSSURL->text());
}

void TRssFeedsStep::btnPreviewRSSClick()
{
    if (IsBlank(ToCore(RSSURL->text()))) {
        UiServices::instance().ShowMessage(window(), QStringLiteral("Warning"),
            QStringLiteral("Please enter a valid RSS URL!"), UiServices::Icon::Warning);
        return;
    }
    // Read off the window's thread, the same way a build reads it; the window stays usable.
    if (!preview_)
        preview_ = new TFeedPreviewForm(feedCacheFolder_, this);
    preview_->Preview(RSSURL->text());
    preview_->show();
    // raise brings an already open window that is covered back in front.
    preview_->raise();
}
