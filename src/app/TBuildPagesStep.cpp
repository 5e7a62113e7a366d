/*
 * Lays out the wizard step that builds pages, placing every widget at a fixed position, and moves
 * its fields to and from ProjectSettings. The constructor builds the rows in Tab order and ends
 * with ConnectSignals, which needs every button to exist already. TakeSettings and PutSettings
 * convert text with ToCore and FromCore, and publishTo_ passes the publish target through
 * unchanged because no widget here shows it. Save, build and preview are only forwarded as
 * signals. The logo browse, logo folder and FTP buttons do their work in this class, each wrapped
 * in Guarded.
 */
#include "app/TBuildPagesStep.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include "app/FileFilter.h"
#include "app/WidgetPlacing.h"
#include "app/WindowFolders.h"
#include "ui/ErrorBoundary.h"
#include "ui/SettingsText.h"
#include "ui/TWebPreview.h"
#include "ui/UiServices.h"

using namespace leafwright;

TBuildPagesStep::TBuildPagesStep(leafwright::DataFolders folders, QWidget* parent)
    : TWizardStep(parent)
    , folders_(std::move(folders))
{
    setObjectName(QStringLiteral("BuildPagesPanel"));

    // The parts are built in the Tab key's order: the focus chain follows the order of creation.
    BuildHeadlineRows();
    BuildPageNameRow();
    BuildHeaderLogoRow();
    BuildHeaderRepeatRow();
    // The logos button is not kept in a member; it is returned only so that ConnectSignals can
    // wire it.
    QPushButton* seeHeaderLogos = BuildHelpPanel();
    BuildCreatingPagesBox();
    BuildButtonRow();
    ConnectSignals(seeHeaderLogos);
}

void TBuildPagesStep::BuildHeadlineRows()
{
    // The row above the headline is free: the site address goes there, nothing else moves.
    PlaceRightLabel(this, QStringLiteral("Site address:"), 12, 106);
    SiteAddress = PlaceEdit(this, QStringLiteral("SiteAddress"), 112, 8, 289);
    SiteAddress->setPlaceholderText(QStringLiteral("https://example.com/guide/ (optional)"));
    SiteAddress->setToolTip(QStringLiteral("The address the site will have on the web. When it is set, every "
                                           "page names its address for search engines, and the build writes "
                                           "sitemap.xml and robots.txt."));
    PlaceRightLabel(this, QStringLiteral("Headline:"), 36, 106);
    HeaderTitle = PlaceEdit(this, QStringLiteral("HeaderTitle"), 112, 32, 289);
    PlaceRightLabel(this, QStringLiteral("Sub-headline:"), 60, 106);
    HeaderSlogan = PlaceEdit(this, QStringLiteral("HeaderSlogan"), 112, 56, 289);
}

void TBuildPagesStep::BuildPageNameRow()
{
    PlaceLabel(this, QStringLiteral("Prefix of output pages:"), 16, 81);
    Prefix = PlaceEdit(this, QStringLiteral("Prefix"), 16, 96, 177);
    PlaceLabel(this, QStringLiteral("Number according to:"), 200, 80);
    // Index 0 is "by text" and index 1 is "by numbers"; TakeSettings stores the index itself as
    // PrefixType.
    PrefixType = new QComboBox(this);
    PrefixType->setObjectName(QStringLiteral("PrefixType"));
    PrefixType->setGeometry(200, 96, 201, 21);
    PrefixType->addItems({ QStringLiteral("by text"), QStringLiteral("by numbers") });
}

void TBuildPagesStep::BuildHeaderLogoRow()
{
    QLabel* logoLabel = PlaceWrappedLabel(
        this, QStringLiteral("Header logo to be used with blank templates:"), 15, 124, 115, 24);
    logoLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // One point below the application-wide 8-point font, so the long label fits its small area.
    QFont small = logoLabel->font();
    small.setPointSize(7);
    logoLabel->setFont(small);
    HeaderLogo = PlaceEdit(this, QStringLiteral("HeaderLogo"), 144, 126, 225);
    btnSelectHeaderLogo = PlacePictureButton(this, QStringLiteral("btnSelectHeaderLogo"), QStyle::SP_DirIcon,
        QStringLiteral("Browse Headers"), 371, 126);
}

void TBuildPagesStep::BuildHeaderRepeatRow()
{
    PlaceLabel(this, QStringLiteral("Place above header every:"), 16, 161);
    HeaderOnPage = new QComboBox(this);
    HeaderOnPage->setObjectName(QStringLiteral("HeaderOnPage"));
    // Editable, so any count can be typed, while NoInsert keeps typed values out of the list;
    // TakeSettings saves the text, not the index.
    HeaderOnPage->setEditable(true);
    HeaderOnPage->setInsertPolicy(QComboBox::NoInsert);
    HeaderOnPage->setGeometry(178, 157, 55, 21);
    for (const char* item : { "1", "2", "3", "4", "5", "6", "7", "8", "9", "0" })
        HeaderOnPage->addItem(QString::fromLatin1(item));
    HeaderOnPage->setCurrentIndex(0);
    PlaceLabel(this, QStringLiteral("pages"), 240, 161);
    // The rest of the logo's row is free: the whole-article page's box fits there.
    AllPage = new QCheckBox(QStringLiteral("One-page version"), this);
    AllPage->setObjectName(QStringLiteral("AllPage"));
    AllPage->setGeometry(280, 159, 121, 17);
    AllPage->setToolTip(
        QStringLiteral("Also write the whole article on one page (the prefix + \"all.html\"), "
                       "for printing and reading offline; %ALLPAGE% in the template links to it."));
}

QPushButton* TBuildPagesStep::BuildHelpPanel()
{
    // Help text C: the button sits in the gap between the third and the fourth paragraph.
    QFrame* help = PlacePanel(this, 408, 8, 204, 345);
    QLabel* helpTop = PlaceWrappedLabel(help,
        QStringLiteral(
            "1. Choose the Headline and Sub-headline to be displayed throught your web site.\n\n"
            "2. Choose a filename for your pages. Hint: Naming your pages with a keyword from your niche "
            "will create search engine friendly links.\n\n"
            "3. If you are using a Blank Template, choose the Header Image you would like displayed.  "
            "There are over 50 pre-loaded images to choose from and advanced users can create their own."),
        8, 8, 188, 221);
    helpTop->setProperty("helpText", true);
    QPushButton* logos = PlaceButton(
        help, QStringLiteral("btnSeeHeaderLogos"), QStringLiteral("See All Header Logos..."), 14, 233, 172);
    QLabel* helpBottom
        = PlaceWrappedLabel(help, QStringLiteral("4. Click,'Build All Pages Now'!"), 8, 268, 188, 60);
    helpBottom->setProperty("helpText", true);
    return logos;
}

void TBuildPagesStep::BuildCreatingPagesBox()
{
    QGroupBox* creating = PlaceBox(this, QStringLiteral(" Creating Pages "), 16, 184, 385, 121);
    // The built site as a browser shows it; the engine starts on the first preview.
    HTMLPreview = new TWebPreview(creating);
    HTMLPreview->setObjectName(QStringLiteral("HTMLPreview"));
    HTMLPreview->setGeometry(8, 16, 369, 73);
    PBar = new QProgressBar(creating);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setGeometry(8, 96, 169, 17);
    PBar->setRange(0, 100);
    PBar->setValue(0);
    PBar->setTextVisible(false);
    btnPreviewOnePage = PlaceButton(
        creating, QStringLiteral("btnPreviewOnePage"), QStringLiteral("Preview A Page"), 184, 94, 121);
    btnFTP = PlaceButton(creating, QStringLiteral("btnFTP"), QStringLiteral("FTP"), 312, 94, 65);
    // Parented to the step rather than to the group box, so it can sit directly below the box.
    lblBuildStatus = new QLabel(this);
    lblBuildStatus->setObjectName(QStringLiteral("lblBuildStatus"));
    lblBuildStatus->setGeometry(16, 305, 385, 14);
    // Feed addresses and the reasons of failures are shown as they are, never as markup.
    lblBuildStatus->setTextFormat(Qt::PlainText);
}

void TBuildPagesStep::BuildButtonRow()
{
    // No Next button is placed; Save and Build All Pages Now fill the rest of the row.
    PlaceNavigationRow({ QStringLiteral("btnClear4"), QStringLiteral("Start Over"), 8, 75 },
        NavigationButton { QStringLiteral("btnPrevious4"), QStringLiteral("<< Previous"), 88, 91 },
        std::nullopt);
    btnSave4 = PlaceButton(this, QStringLiteral("btnSave4"), QStringLiteral("Save"), 184, 320, 57);
    btnSaveAndCreatePages = PlaceButton(this, QStringLiteral("btnSaveAndCreatePages"),
        QStringLiteral("Build All Pages Now >>"), 245, 320, 161);
}

void TBuildPagesStep::ConnectSignals(QPushButton* seeHeaderLogos)
{
    // Handlers that do work here go through Guarded, while save, build and preview are forwarded
    // straight to this step's signals for the owner to handle.
    connect(btnSelectHeaderLogo, &QToolButton::clicked, this,
        Guarded(this, [this] { btnSelectHeaderLogoClick(); }));
    connect(seeHeaderLogos, &QPushButton::clicked, this,
        Guarded(this, [this] { OpenFolder(this, folders_.themesFolder / "Images"); }));
    connect(btnFTP, &QPushButton::clicked, this, Guarded(this, [this] { btnFTPClick(); }));
    connect(btnSave4, &QPushButton::clicked, this, &TBuildPagesStep::saveRequested);
    connect(btnSaveAndCreatePages, &QPushButton::clicked, this, &TBuildPagesStep::buildRequested);
    connect(btnPreviewOnePage, &QPushButton::clicked, this, &TBuildPagesStep::previewRequested);
}

void TBuildPagesStep::ClearFields()
{
    HeaderTitle->clear();
    HeaderSlogan->clear();
    Prefix->clear();
    PrefixType->setCurrentIndex(0);
    HeaderLogo->clear();
    SiteAddress->clear();
    AllPage->setChecked(false);
}

// Start Over returns the repeat box to its first item, "1"; Reset instead blanks it and also
// clears the preview and the publish target.
void TBuildPagesStep::StartOver()
{
    ClearFields();
    HeaderOnPage->setCurrentIndex(0);
    HeaderOnPage->setEditText(QStringLiteral("1"));
}

void TBuildPagesStep::Reset()
{
    ClearFields();
    // Only the edit text is blanked and the index stays where it was, so TakeSettings would then
    // save an empty HeaderOnPage.
    HeaderOnPage->setEditText(QString());
    HTMLPreview->Clear();
    publishTo_.clear();
}

void TBuildPagesStep::TakeSettings(ProjectSettings& settings) const
{
    settings.HeaderTitle = ToCore(HeaderTitle->text());
    settings.HeaderSlogan = ToCore(HeaderSlogan->text());
    settings.Prefix = ToCore(Prefix->text());
    settings.PrefixType = PrefixType->currentIndex();
    settings.HeaderLogo = ToCore(HeaderLogo->text());
    // On an editable box this is the typed text, which can be any string, not only the listed 0 to
    // 9.
    settings.HeaderOnPage = ToCore(HeaderOnPage->currentText());
    settings.SiteAddress = ToCore(SiteAddress->text());
    // Saved as 1 or 0.
    settings.AllPage = AllPage->isChecked() ? 1 : 0;
    settings.PublishTo = ToCore(publishTo_);
}

void TBuildPagesStep::PutSettings(const ProjectSettings& settings)
{
    HeaderTitle->setText(FromCore(settings.HeaderTitle));
    HeaderSlogan->setText(FromCore(settings.HeaderSlogan));
    Prefix->setText(FromCore(settings.Prefix));
    // Only 0 and 1 name an item; any other stored value selects nothing (index -1), and a later
    // TakeSettings then saves -1.
    PrefixType->setCurrentIndex(
        settings.PrefixType == 0 || settings.PrefixType == 1 ? settings.PrefixType : -1);
    HeaderLogo->setText(FromCore(settings.HeaderLogo));
    // The saved text is put back as it was, even when it matches no item in the list.
    HeaderOnPage->setEditText(FromCore(settings.HeaderOnPage));
    SiteAddress->setText(FromCore(settings.SiteAddress));
    AllPage->setChecked(settings.AllPage != 0);
    publishTo_ = FromCore(settings.PublishTo);
}

void TBuildPagesStep::ShowIndexPage(const QString& outputLocation)
{
    // For example "/sites/a" becomes "/sites/a/index.html", while an empty location gives just
    // "index.html", which QFileInfo resolves against the current folder.
    QString file = outputLocation;
    if (!file.isEmpty() && !file.endsWith(QLatin1Char('/')))
        file += QLatin1Char('/');
    file += QStringLiteral("index.html");
    const QFileInfo index(file);
    if (!index.isFile()) {
        // The path is escaped so that a name containing < or & shows as text in the preview
        // instead of as markup.
        HTMLPreview->ShowHtml(
            QStringLiteral("<p>Cannot find the page <b>%1</b>.</p>").arg(file.toHtmlEscaped()));
        return;
    }
    // Loaded from its file, so the pages' Images/ references resolve beside it.
    HTMLPreview->ShowFile(index.absoluteFilePath());
}

void TBuildPagesStep::btnSelectHeaderLogoClick()
{
    // Opens in Themes/Images with the filter "Known images (*.gif *.jpg *.jpeg)"; a cancelled
    // dialog returns an empty name and leaves the logo unchanged.
    const QString file = UiServices::instance().GetOpenFileName(window(), QStringLiteral("Open"),
        PathText(folders_.themesFolder / "Images"),
        QtFileFilter(QStringLiteral("Known images (*.GIF, *.JPG)|*.gif;*.jpg;*.jpeg")));
    if (!file.isEmpty())
        HeaderLogo->setText(file);
}

// An FTP.exe beside the program is started as it always was; without one, the Publish dialog.
void TBuildPagesStep::btnFTPClick()
{
    // The error_code form of exists does not throw; if the check fails, it counts as no tool and
    // the Publish dialog is requested instead.
    const std::filesystem::path tool = folders_.programFolder / "FTP.exe";
    std::error_code ec;
    if (std::filesystem::exists(tool, ec))
        UiServices::instance().StartProgram(PathText(tool));
    else
        emit publishRequested();
}
