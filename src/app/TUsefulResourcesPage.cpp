#include "app/TUsefulResourcesPage.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QGroupBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/ErrorBoundary.h"
#include "ui/SettingsText.h"
#include "ui/UiServices.h"

namespace {

// The README's sections that speak to users (level-2 headings starting so); the others are
// for those who build the program.
const char* const kGuideSections[] = { "What Leafwright makes", "Building a site", "Templates",
    "Search-ready sites", "The feed box", "Samples", "The command-line tool", "Where projects are kept" };

const char kShortcuts[] = R"(## Keyboard shortcuts

| Keys | What they do |
|---|---|
| Tab, Shift+Tab | Move to the next or the previous control |
| Space | Press the button, or tick the box, that has the focus |
| Alt+Down, F4 | Open the drop-down list that has the focus |
| Ctrl+Tab, Ctrl+Shift+Tab | Show the next or the previous tab page |
| Escape | Close a dialog without keeping its changes; stop a build |
| Ctrl+Z, Ctrl+Y | Undo and redo in the HTML editor |
| Ctrl+C, Ctrl+X, Ctrl+V | Copy, cut and paste in any text field |
| Ctrl+A | Select all the text of a field |
)";

// The level-2 sections of `readme` named in kGuideSections, each with its subsections; image
// lines are left out (the pictures are not beside the program).
QString GuideSections(const QString& readme)
{
    QString guide;
    bool keep = false;
    static const QRegularExpression image(QStringLiteral("^\\s*!\\["));
    for (const QString& line : readme.split(u'\n')) {
        if (line.startsWith(QLatin1String("## "))) {
            keep = false;
            for (const char* section : kGuideSections)
                keep = keep || line.mid(3).startsWith(QLatin1String(section));
        } else if (line.startsWith(QLatin1String("# "))) {
            keep = false;
        }
        if (keep && !image.match(line).hasMatch())
            guide += line + u'\n';
    }
    return guide;
}

// The anchor a heading is linked by in the README: lower case, spaces as hyphens, other
// punctuation left out ("The feed box (`RSS.INI`)" is "the-feed-box-rssini").
QString HeadingAnchor(const QString& heading)
{
    QString anchor;
    for (const QChar c : heading.toLower()) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            anchor += c;
        else if (c == u' ')
            anchor += u'-';
    }
    return anchor;
}

// `markdown` with the links that lead nowhere from the window shown as their text: files beside
// the README (its pictures are not installed) and sections the guide leaves out.
QString KeepWorkingLinks(const QString& markdown)
{
    QStringList anchors;
    static const QRegularExpression heading(QStringLiteral("^#+ (.*)$"), QRegularExpression::MultilineOption);
    for (auto it = heading.globalMatch(markdown); it.hasNext();)
        anchors.append(HeadingAnchor(it.next().captured(1)));
    static const QRegularExpression link(QStringLiteral("\\[([^\\]]*)\\]\\(([^)\\s]*)\\)"));
    QString kept;
    qsizetype from = 0;
    for (auto it = link.globalMatch(markdown); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString target = m.captured(2);
        const bool works = target.startsWith(u'#') ? anchors.contains(target.mid(1)) : target.contains(u':');
        kept += markdown.mid(from, m.capturedStart() - from) + (works ? m.captured(0) : m.captured(1));
        from = m.capturedEnd();
    }
    return kept + markdown.mid(from);
}

} // namespace

TUsefulResourcesPage::TUsefulResourcesPage(std::filesystem::path dataFolder, QWidget* parent)
    : QWidget(parent)
    , dataFolder_(std::move(dataFolder))
{
    setObjectName(QStringLiteral("UsefulResourcesPanel"));
    auto* box = new QGroupBox(QStringLiteral(" Useful Resources "), this);
    box->setGeometry(16, 16, 609, 369);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 16, 8, 8);
    ResourcesText = new QTextBrowser(box);
    ResourcesText->setObjectName(QStringLiteral("ResourcesText"));
    // Addresses open in the user's browser; links within the page scroll to their heading.
    ResourcesText->setOpenLinks(false);
    connect(ResourcesText, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        RunGuarded(this, [this, url] {
            if (url.scheme().isEmpty() && url.hasFragment())
                ScrollToHeading(url.fragment());
            else
                UiServices::instance().Open(url.toString());
        });
    });
    layout->addWidget(ResourcesText);
}

QString TUsefulResourcesPage::GuideMarkdown() const
{
    QString text = QStringLiteral("# Leafwright %1\n\n").arg(QStringLiteral(LEAFWRIGHT_VERSION));
    text += QStringLiteral(
        "Your projects are kept in **%1**. Copy that file to keep them safe or to move them "
        "to another computer.\n\n")
                .arg(PathText(dataFolder_ / "Projects.ini"));
    text += QString::fromLatin1(kShortcuts) + u'\n';
    QFile readme(QStringLiteral(":/leafwright/README.md"));
    if (readme.open(QIODevice::ReadOnly))
        text += QStringLiteral("# User's guide\n\n") + GuideSections(QString::fromUtf8(readme.readAll()));
    return KeepWorkingLinks(text);
}

void TUsefulResourcesPage::ScrollToHeading(const QString& anchor)
{
    // Headings made from Markdown carry no anchor names: they are found by their text.
    QTextDocument* document = ResourcesText->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        if (block.blockFormat().headingLevel() > 0 && HeadingAnchor(block.text()) == anchor) {
            const qreal top = document->documentLayout()->blockBoundingRect(block).top();
            ResourcesText->verticalScrollBar()->setValue(static_cast<int>(top));
            return;
        }
}

void TUsefulResourcesPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (filled_)
        return;
    filled_ = true;
    ResourcesText->setMarkdown(GuideMarkdown());
}
