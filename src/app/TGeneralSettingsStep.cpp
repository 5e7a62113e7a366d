/*
 * The first wizard step places its controls at fixed pixel positions, connects each to a guarded
 * handler, and copies its fields to and from a ProjectSettings. Whenever ContentFile or PageBreak
 * changes, the word and character totals are recounted. Small plain content is counted at once on
 * the window's thread. Content that names a word-processor document, or that passes the byte
 * limit, is counted on the global thread pool, and a shared generation counter decides which
 * result may reach the labels. The browse buttons fill the edits from file or folder dialogs, and
 * the template panel's buttons open folders or the welcome page.
 */
#include "app/TGeneralSettingsStep.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>

#include "app/FileFilter.h"
#include "app/WidgetPlacing.h"
#include "app/WindowFolders.h"
#include "base/LeafwrightError.h"
#include "base/TextLines.h"
#include "content/ContentIntake.h"
#include "content/DocumentConverter.h"
#include "dialogs/TAddFilesForm.h"
#include "ui/ErrorBoundary.h"
#include "ui/SettingsText.h"
#include "ui/UiServices.h"

using namespace leafwright;

// The rows are built first and the signals connected last, so every handler is attached only once
// all the widget fields it touches exist.
TGeneralSettingsStep::TGeneralSettingsStep(leafwright::DataFolders folders, QWidget* parent)
    : TWizardStep(parent)
    , folders_(std::move(folders))
{
    setObjectName(QStringLiteral("GeneralSettingsPanel"));

    BuildProjectRows();
    // The three panel buttons have no fields of their own, so they are handed on to ConnectSignals
    // through the returned struct.
    const TemplateButtons templates = BuildTemplateRows();
    BuildOutputRow();
    BuildPageSettingsBox();
    // The first step has no button back to a previous step, hence the empty middle argument.
    PlaceNavigationRow({ QStringLiteral("btnClear1"), QStringLiteral("Start Over"), 368, 91 }, std::nullopt,
        NavigationButton { QStringLiteral("btnSave1"), QStringLiteral("Go To Next Step >>"), 464, 145 });

    ConnectSignals(templates);
}

void TGeneralSettingsStep::BuildProjectRows()
{
    QLabel* nameLabel = PlaceLabel(this,
        QStringLiteral("Enter a name for your project. This will also be used as your page title:"), 10, 12);
    // Only the project-name label is bold; adjustSize after the font change lets the label grow to
    // the wider bold text.
    QFont bold = nameLabel->font();
    bold.setBold(true);
    nameLabel->setFont(bold);
    nameLabel->adjustSize();
    ProjectName = PlaceEdit(this, QStringLiteral("ProjectName"), 10, 29, 599);

    PlaceLabel(this, QStringLiteral("Select your content file:"), 10, 57);
    ContentFile = PlaceEdit(this, QStringLiteral("ContentFile"), 10, 71, 535);
    btnOpenContentFile = PlacePictureButton(this, QStringLiteral("btnOpenContentFile"),
        QStyle::SP_DirOpenIcon, QStringLiteral("Browse Folders"), 547, 71);
    btnSelectMoreContentFiles = PlacePictureButton(this, QStringLiteral("btnSelectMoreContentFiles"),
        QStyle::SP_FileDialogListView, QStringLiteral("Choose Multiple Files"), 579, 71);
}

TGeneralSettingsStep::TemplateButtons TGeneralSettingsStep::BuildTemplateRows()
{
    PlaceLabel(this,
        QStringLiteral("Select the template you would like to use for your website. There\n"
                       "are over 20 pre-loaded templates and advanced users can build\n"
                       "their own."),
        10, 101);
    PageTemplate = PlaceEdit(this, QStringLiteral("PageTemplate"), 10, 141, 327);
    btnOpenPageTemplate = PlacePictureButton(this, QStringLiteral("btnOpenPageTemplate"),
        QStyle::SP_DirOpenIcon, QStringLiteral("Browse Folders"), 339, 142);
    btnPreviewPageTemplate = PlacePictureButton(this, QStringLiteral("btnPreviewPageTemplate"),
        QStyle::SP_FileDialogContentsView, QStringLiteral("Preview In Browser"), 371, 142);

    // A panel to the right of the template row holds the three template buttons, placed relative
    // to the panel, not the step.
    QFrame* templates = PlacePanel(this, 411, 103, 201, 110);
    QPushButton* viewTemplates = PlaceButton(templates, QStringLiteral("btnViewTemplates"),
        QStringLiteral("View Available Templates"), 14, 15, 172);
    QPushButton* viewSamples = PlaceButton(
        templates, QStringLiteral("btnViewSamples"), QStringLiteral("View Sample Templates"), 14, 45, 172);
    QPushButton* purchase = PlaceButton(
        templates, QStringLiteral("btnPurchaseTemplates"), QStringLiteral("Purchase Templates"), 14, 75, 172);
    return { viewTemplates, viewSamples, purchase };
}

void TGeneralSettingsStep::BuildOutputRow()
{
    PlaceLabel(this, QStringLiteral("Select the output location. This is where your website will be saved:"),
        10, 177);
    OutputLocation = PlaceEdit(this, QStringLiteral("OutputLocation"), 10, 192, 356);
    btnOutputLocation = PlacePictureButton(this, QStringLiteral("btnOutputLocation"), QStyle::SP_DirLinkIcon,
        QStringLiteral("Browse Folders"), 368, 192);
}

void TGeneralSettingsStep::BuildPageSettingsBox()
{
    QGroupBox* page = PlaceBox(this, QStringLiteral(" Page Settings "), 13, 221, 596, 89, true);
    PlaceLabel(page,
        QStringLiteral("Select the content setting for each page to maximize ad exposure and usability."), 8,
        19);
    PlaceLabel(page, QStringLiteral("Characters/Words per Page:"), 8, 47);
    CharsPerPage = PlaceEdit(page, QStringLiteral("CharsPerPage"), 184, 43, 81);
    ContentType = new QComboBox(page);
    ContentType->setObjectName(QStringLiteral("ContentType"));
    ContentType->setGeometry(272, 43, 97, 21);
    ContentType->addItems(
        { QStringLiteral("characters"), QStringLiteral("words"), QStringLiteral("paragraphs") });
    // Index 0, "characters", is the default cut mode, the same one StartOver sets.
    ContentType->setCurrentIndex(0);
    lblTotalW = PlaceLabel(page, QStringLiteral("0 total words"), 8, 68);
    lblTotalW->setObjectName(QStringLiteral("lblTotalW"));
    lblTotalC = PlaceLabel(page, QStringLiteral("0 total characters"), 184, 68);
    lblTotalC->setObjectName(QStringLiteral("lblTotalC"));
    for (QLabel* total : { lblTotalW, lblTotalC })
        total->setProperty("contentTotal", true);
    // The marker of compulsory page breaks, in the row of the page size after the cut mode,
    // where the box has room to spare: no other control moves for it. The label starts 7
    // pixels after ContentType; the edit ends 8 pixels inside the box, as the rows start 8
    // pixels inside it, and starts at 512 unless a wide font pushes it right of the label.
    QLabel* pageBreakLabel = PlaceLabel(page, QStringLiteral("Compulsory Page Break:"), 376, 47);
    pageBreakLabel->setObjectName(QStringLiteral("lblPageBreak"));
    // The edit starts at 512, or 5 pixels past the label's right edge if that is further. With a
    // right edge of 500 it starts at 512 and is 588 - 512 = 76 wide. With a right edge of 520 it
    // starts at 525 and is 63 wide, so its right end stays at 588 either way.
    const int pageBreakX = std::max(512, pageBreakLabel->geometry().right() + 5);
    PageBreak = PlaceEdit(page, QStringLiteral("PageBreak"), pageBreakX, 43, 588 - pageBreakX);
    PageBreak->setToolTip(
        QStringLiteral("Where this exact text stands in the article, a page ends, whatever the count says.\n"
                       "The text itself never reaches a page. Empty: pages end by the count alone."));
    pageBreakLabel->setBuddy(PageBreak);
}

void TGeneralSettingsStep::ConnectSignals(const TemplateButtons& templates)
{
    // Each key typed in the path starts a recount; UpdateContentTotals makes the older, overtaken
    // counts drop out.
    connect(ContentFile, &QLineEdit::textChanged, this, Guarded(this, [this] { UpdateContentTotals(); }));
    // The totals leave the markers out.
    connect(PageBreak, &QLineEdit::textChanged, this, Guarded(this, [this] { UpdateContentTotals(); }));
    connect(btnOpenContentFile, &QToolButton::clicked, this,
        Guarded(this, [this] { btnOpenContentFileClick(); }));
    connect(btnSelectMoreContentFiles, &QToolButton::clicked, this,
        Guarded(this, [this] { btnSelectMoreContentFilesClick(); }));
    connect(btnOpenPageTemplate, &QToolButton::clicked, this,
        Guarded(this, [this] { btnOpenPageTemplateClick(); }));
    connect(btnPreviewPageTemplate, &QToolButton::clicked, this,
        Guarded(this, [this] { btnPreviewPageTemplateClick(); }));
    connect(
        btnOutputLocation, &QToolButton::clicked, this, Guarded(this, [this] { btnOutputLocationClick(); }));
    // The two view buttons open folders from folders_, and the purchase button opens the welcome
    // page.
    connect(templates.viewTemplates, &QPushButton::clicked, this,
        Guarded(this, [this] { OpenFolder(this, folders_.themesFolder); }));
    connect(templates.viewSamples, &QPushButton::clicked, this,
        Guarded(this, [this] { OpenFolder(this, folders_.sampleFolder); }));
    connect(templates.purchase, &QPushButton::clicked, this,
        Guarded(this, [this] { OpenWelcomePage(this, folders_); }));
}

QString TGeneralSettingsStep::outputLocation() const
{
    return OutputLocation->text();
}

// The totals are not set here: clearing a ContentFile or PageBreak that held text emits
// textChanged, whose handler recounts.
void TGeneralSettingsStep::StartOver()
{
    ProjectName->clear();
    ContentFile->clear();
    PageTemplate->clear();
    OutputLocation->clear();
    CharsPerPage->clear();
    // Back to index 0, "characters", as in the constructor.
    ContentType->setCurrentIndex(0);
    PageBreak->clear();
}

void TGeneralSettingsStep::TakeSettings(ProjectSettings& settings) const
{
    settings.ProjectName = ToCore(ProjectName->text());
    settings.ContentFile = ToCore(ContentFile->text());
    settings.PageTemplate = ToCore(PageTemplate->text());
    settings.OutputLocation = ToCore(OutputLocation->text());
    settings.CharsPerPage = ToCore(CharsPerPage->text());
    // Stored as the list index (0 characters, 1 words, 2 paragraphs), or -1 when no item is
    // chosen.
    settings.ContentType = ContentType->currentIndex();
    settings.PageBreak = ToCore(PageBreak->text());
}

void TGeneralSettingsStep::PutSettings(const ProjectSettings& settings)
{
    ProjectName->setText(FromCore(settings.ProjectName));
    // Before ContentFile, so that the totals are counted once, with the project's marker.
    PageBreak->setText(FromCore(settings.PageBreak));
    // A changed text recounts through its change signal; an unchanged one is recounted here,
    // since the files may have changed since the last count.
    const QString contentFile = FromCore(settings.ContentFile);
    // The comparison has to come before setText, since setText with the same text emits no
    // textChanged.
    const bool unchanged = ContentFile->text() == contentFile;
    ContentFile->setText(contentFile);
    if (unchanged)
        UpdateContentTotals();
    PageTemplate->setText(FromCore(settings.PageTemplate));
    OutputLocation->setText(FromCore(settings.OutputLocation));
    CharsPerPage->setText(FromCore(settings.CharsPerPage));
    // A stored number outside the list chooses no item.
    ContentType->setCurrentIndex(
        settings.ContentType >= 0 && settings.ContentType < ContentType->count() ? settings.ContentType : -1);
}

namespace {

// Content of at most this many bytes together is counted at once on the window's thread.
constexpr std::uintmax_t kCountAtOnceBytes = 4u << 20;

// Sums the sizes of the '|'-separated pieces. The error_code overload of file_size does not throw,
// so a blank, missing or unsizable piece adds nothing. For "a.txt|b.txt" at 3 MiB and 2 MiB, the
// sum is 5 MiB, which is over the 4 MiB limit.
std::uintmax_t ContentBytes(const std::string& contentFile)
{
    std::uintmax_t bytes = 0;
    for (const QString& piece : FromCore(contentFile).split(u'|')) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(ToCore(piece)), ec);
        if (!ec)
            bytes += size;
    }
    return bytes;
}

// Whether a piece of a ContentFile value is a word-processor document that is there to convert.
bool NamesDocument(const std::string& contentFile)
{
    // A blank piece is ruled out before any file test, and is_regular_file with an error code
    // gives false when the file cannot be checked. So a document that is named but missing leaves
    // the count on the window's thread.
    const QStringList pieces = FromCore(contentFile).split(u'|');
    return std::any_of(pieces.begin(), pieces.end(), [](const QString& piece) {
        const std::filesystem::path file(ToCore(piece));
        std::error_code ec;
        return !IsBlank(ToCore(piece)) && IsWordProcessorDocument(file)
            && std::filesystem::is_regular_file(file, ec);
    });
}

// The totals of a ContentFile value with its word-processor documents counted from the text
// a build converts them to; a document that does not convert counts 0. Takes seconds.
ContentTotals CountConvertedTotals(const std::string& contentFile, const std::string& pageBreak)
{
    // The temporary folder and the converted texts in it are removed when work goes out of scope,
    // after the count has been made.
    const QTemporaryDir work;
    QStringList pieces = FromCore(contentFile).split(u'|');
    // Each document piece is swapped for the path of its converted text, named by its index.
    // Documents at pieces 0 and 2 become 0.txt and 2.txt, so they never overwrite each other.
    // Other pieces stay as typed.
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const std::filesystem::path piece(ToCore(pieces[i]));
        if (IsBlank(ToCore(pieces[i])) || !IsWordProcessorDocument(piece))
            continue;
        const std::filesystem::path text
            = std::filesystem::path(ToCore(work.path())) / (std::to_string(i) + ".txt");
        try {
            ConvertDocumentToText(piece, text);
        } catch (const LeafwrightError&) {
            // Not counted; the build names the reason.
        }
        // The piece is swapped even when the conversion threw, so a failed document's own bytes
        // are never counted as text.
        pieces[i] = FromCore(text.string());
    }
    // The pieces are rejoined with '|', into the same form as a ContentFile value.
    return CountContentTotals(ToCore(pieces.join(u'|')), pageBreak);
}

} // namespace

void TGeneralSettingsStep::UpdateContentTotals()
{
    // The generation is raised first, so any count still queued or running sees that it is no
    // longer the latest. The field texts are copied into strings, so the worker never reads a
    // widget.
    const quint64 generation = ++*latestTotals_;
    const std::string contentFile = ToCore(ContentFile->text());
    const std::string pageBreak = ToCore(PageBreak->text());
    // Turns totals into the two label texts; it is copied into the worker, so both paths format
    // alike.
    const auto texts = [](const ContentTotals& totals) {
        return std::pair { FromCore(TotalWordsText(totals.words)),
            FromCore(TotalCharactersText(totals.characters)) };
    };
    // Documents are converted first, and large files take a while: both off the window's thread.
    const bool documents = NamesDocument(contentFile);
    // Fast path: no documents and at most 4u << 20 = 4,194,304 bytes. A 3 MiB text file is counted
    // here; a 5 MiB one, or any document, goes to the thread pool.
    if (!documents && ContentBytes(contentFile) <= kCountAtOnceBytes) {
        const auto [words, characters] = texts(CountContentTotals(contentFile, pageBreak));
        ShowTotals(words, characters);
        return;
    }
    // These placeholders stay until a worker's result arrives, or the next recount replaces them.
    ShowTotals(QStringLiteral("counting words..."), QStringLiteral("counting characters..."));
    // The QPointer turns null if the step is destroyed before the result comes back. The
    // shared_ptr keeps the counter alive for the worker even then.
    const QPointer<TGeneralSettingsStep> step(this);
    const std::shared_ptr<std::atomic<quint64>> latest = latestTotals_;
    // A pool task may wait for a free thread, so the generation is checked once it starts.
    QThreadPool::globalInstance()->start(
        [step, latest, generation, contentFile, pageBreak, texts, documents] {
            // A count asked for while typing a path, and overtaken by the next key, is not made.
            if (latest->load() != generation)
                return;
            const auto [words, characters] = texts(documents ? CountConvertedTotals(contentFile, pageBreak)
                                                             : CountContentTotals(contentFile, pageBreak));
            // The result is queued to qApp so the labels are set on the window's thread. Both the
            // step's survival and the generation are checked again there, so a count overtaken
            // while it ran is dropped too.
            QMetaObject::invokeMethod(
                qApp,
                [step, latest, generation, words, characters] {
                    if (step && latest->load() == generation)
                        step->ShowTotals(words, characters);
                },
                Qt::QueuedConnection);
        });
}

// adjustSize resizes each label to its new text, so a longer text such as "counting characters..."
// is not cut to the old size.
void TGeneralSettingsStep::ShowTotals(const QString& words, const QString& characters)
{
    lblTotalW->setText(words);
    lblTotalC->setText(characters);
    lblTotalW->adjustSize();
    lblTotalC->adjustSize();
}

void TGeneralSettingsStep::btnOpenContentFileClick()
{
    // The dialog starts in the program folder when portable, otherwise in the sample folder.
    // Choosing one file replaces the whole ContentFile, including a '|' list.
    const QString file = UiServices::instance().GetOpenFileName(window(), QStringLiteral("Open"),
        PathText(folders_.portable ? folders_.programFolder : folders_.sampleFolder),
        QtFileFilter(QStringLiteral("All documents|*.doc;*.docx;*.odt;*.rtf;*.txt")));
    if (!file.isEmpty())
        ContentFile->setText(file);
}

void TGeneralSettingsStep::btnSelectMoreContentFilesClick()
{
    // The form starts from the current list, and only an accepted form writes its joined list
    // back, which then recounts through textChanged.
    TAddFilesForm form(window());
    form.LoadFileList(ContentFile->text());
    if (form.exec() == QDialog::Accepted)
        ContentFile->setText(form.JoinedFiles());
}

void TGeneralSettingsStep::btnOpenPageTemplateClick()
{
    // Template files are browsed from the themes folder.
    const QString file = UiServices::instance().GetOpenFileName(window(), QStringLiteral("Open"),
        PathText(folders_.themesFolder),
        QtFileFilter(QStringLiteral("HTML documents (*.HTM, *.HTML)|*.htm;*.html")));
    if (!file.isEmpty())
        PageTemplate->setText(file);
}

void TGeneralSettingsStep::btnPreviewPageTemplateClick()
{
    // Only blankness is checked; any other text goes to Open as typed.
    if (IsBlank(ToCore(PageTemplate->text()))) {
        UiServices::instance().ShowMessage(window(), QStringLiteral("Warning"),
            QStringLiteral("Please enter a valid page template!"), UiServices::Icon::Warning);
        return;
    }
    UiServices::instance().Open(PageTemplate->text());
}

void TGeneralSettingsStep::btnOutputLocationClick()
{
    // A cancelled dialog gives an empty string and leaves the old location in place.
    const QString folder
        = UiServices::instance().GetExistingDirectory(window(), QStringLiteral("Select Folder"));
    if (!folder.isEmpty())
        OutputLocation->setText(folder);
}
