/*
 * Loads the browser engine module lazily and stacks its view, or a plain-text fallback, inside the
 * preview widget. LoadModule searches the set module folder, then the program's folder, then
 * ../lib/leafwright beside it, and keeps the factory in a static once one is found. EnsureEngine
 * runs on the first ShowHtml or ShowFile; after a failed load it stops trying and keeps the
 * fallback shown. The last HTML and address are stored even when no engine could start.
 */
#include "ui/TWebPreview.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStackedLayout>
#include <QTextBrowser>

#include "ui/UiServices.h"
#include "ui/WebPreviewEngine.h"

namespace {

// Empty until setModuleFolder is called; once set, it is searched before the default folders.
QString moduleFolder;

CreateWebPreviewEngine LoadModule(QString& reason)
{
    // Shared by every preview: once a factory is found, no later call searches again, but a
    // failure is not remembered here.
    static CreateWebPreviewEngine create = nullptr;
    if (create)
        return create;
    QStringList folders;
    if (!moduleFolder.isEmpty())
        folders.append(moduleFolder);
    folders.append(QCoreApplication::applicationDirPath());
    // Installed: <prefix>/bin/leafwright finds <prefix>/lib/leafwright/.
    folders.append(
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/leafwright")));
    for (const QString& folder : folders) {
        QLibrary module(QDir(folder).filePath(QStringLiteral("leafwright_webpreview")));
        if (module.load()) {
            create = reinterpret_cast<CreateWebPreviewEngine>(module.resolve(kCreateWebPreviewEngineSymbol));
            if (create)
                return create;
        }
        // Overwritten for each folder tried, so the fallback reports the failure from the last
        // folder.
        reason = module.errorString();
    }
    return nullptr;
}

} // namespace

TWebPreview::TWebPreview(QWidget* parent)
    : QWidget(parent)
    , layout_(new QStackedLayout(this))
{
    layout_->setContentsMargins(1, 1, 1, 1);
    setAttribute(Qt::WA_StyledBackground);
    // The preview takes the keyboard only when clicked, as a page in a browser does.
    setFocusPolicy(Qt::ClickFocus);
}

TWebPreview::~TWebPreview() = default;

void TWebPreview::PrepareApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Chromium's sandbox can't run as root; tests and CI run so. A user's program keeps it.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void TWebPreview::setModuleFolder(const QString& folder)
{
    moduleFolder = folder;
}

bool TWebPreview::EnsureEngine()
{
    if (engine_)
        return true;
    if (engineFailed_)
        return false;
    QString reason;
    if (const CreateWebPreviewEngine create = LoadModule(reason)) {
        // Links the user follows leave through UiServices to the desktop's opener instead of the
        // preview.
        engine_.reset(create(this, [](const QUrl& url) { UiServices::instance().Open(url.toString()); }));
        layout_->addWidget(engine_->widget());
        layout_->setCurrentWidget(engine_->widget());
        return true;
    }
    // Set once: every later call returns false at once and the fallback text stays shown.
    engineFailed_ = true;
    fallback_ = new QTextBrowser(this);
    fallback_->setObjectName(QStringLiteral("PreviewUnavailable"));
    fallback_->setPlainText(
        QStringLiteral("The preview needs Qt WebEngine, which could not be loaded: %1").arg(reason));
    layout_->addWidget(fallback_);
    layout_->setCurrentWidget(fallback_);
    return false;
}

void TWebPreview::ShowHtml(const QString& html, const QUrl& baseUrl)
{
    html_ = html;
    url_ = baseUrl;
    if (EnsureEngine())
        engine_->ShowHtml(html, baseUrl);
}

void TWebPreview::ShowFile(const QString& file)
{
    html_.clear();
    url_ = QUrl::fromLocalFile(file);
    if (EnsureEngine())
        engine_->ShowUrl(url_);
}

void TWebPreview::Clear()
{
    html_.clear();
    url_.clear();
    if (engine_)
        engine_->ShowHtml(QString(), QUrl());
}
