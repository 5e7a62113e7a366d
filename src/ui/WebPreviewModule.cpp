// The browser engine behind TWebPreview, loaded on first use (see WebPreviewEngine.h).
#include <QWebEngineDownloadRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "ui/WebPreviewEngine.h"

namespace {

// A page that shows what it is given and nothing else: every navigation the user or the page
// starts (a link, a form, a script changing the address) goes to the browser instead.
class PreviewPage : public QWebEnginePage {
public:
    PreviewPage(QWebEngineProfile* profile, QObject* parent, std::function<void(const QUrl&)> openExternally)
        : QWebEnginePage(profile, parent)
        , openExternally_(std::move(openExternally))
    {
        // Turns off page abilities that reach beyond the shown page: windows opened by script, the
        // clipboard, plugins, full screen, remote fetches from local files, insecure content and
        // dropped files.
        QWebEngineSettings* s = settings();
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
        s->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
        s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        // The requested address is handed to openExternally; the preview itself opens no new
        // window.
        connect(this, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) { openExternally_(request.requestedUrl()); });
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                // Every feature a page asks for, such as the camera or location, is refused.
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    }

    // The next main-frame load is ours (ShowHtml, ShowUrl): let it through.
    void Expect() { expected_ = true; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame)
            return true; // frames inside the page (ads, videos) load as in a browser
        // Only a load the program started through Expect passes, and only once; a link click or
        // form submit is never taken for it, even right after Expect, and leaves the flag set.
        if (expected_ && type != NavigationTypeLinkClicked && type != NavigationTypeFormSubmitted) {
            expected_ = false;
            return true;
        }
        // Back and forward, reloads and typed navigations are dropped silently; only these listed
        // kinds are handed to the browser.
        if (type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted
            || type == NavigationTypeOther || type == NavigationTypeRedirect)
            openExternally_(url);
        return false;
    }

private:
    std::function<void(const QUrl&)> openExternally_;
    // Raised by Expect, lowered by the first main-frame load it lets through.
    bool expected_ = false;
};

// One profile for every preview, kept in memory only: no cookies, cache or history on disk.
QWebEngineProfile* PreviewProfile()
{
    // Created on first use and never deleted, so it outlives every view that uses it.
    static QWebEngineProfile* profile = [] {
        auto* created = new QWebEngineProfile(); // off the record
        created->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        created->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        // Any download a page starts is cancelled at once.
        QObject::connect(created, &QWebEngineProfile::downloadRequested, created,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });
        return created;
    }();
    return profile;
}

// Owns no widget itself: the view belongs to the parent widget given at creation and the page to
// the view.
class Engine : public WebPreviewEngine {
public:
    Engine(QWidget* parent, std::function<void(const QUrl&)> openExternally)
        : view_(new QWebEngineView(parent))
        , page_(new PreviewPage(PreviewProfile(), view_, std::move(openExternally)))
    {
        view_->setObjectName(QStringLiteral("WebPreview"));
        view_->setPage(page_);
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        view_->setAcceptDrops(false);
        // Marks the page done whether the load succeeded or failed; ShowHtml and ShowUrl clear the
        // mark first.
        QObject::connect(page_, &QWebEnginePage::loadFinished, view_, [this](bool) { loaded_ = true; });
    }

    QWidget* widget() override { return view_; }
    void ShowHtml(const QString& html, const QUrl& baseUrl) override
    {
        loaded_ = false;
        // Expect must come before setHtml, since acceptNavigationRequest runs for the load that
        // setHtml starts.
        page_->Expect();
        page_->setHtml(html, baseUrl);
    }
    void ShowUrl(const QUrl& url) override
    {
        loaded_ = false;
        page_->Expect();
        // The same address is reloaded past the cache, so a rewritten file shows its new content.
        if (page_->url() == url)
            page_->triggerAction(QWebEnginePage::ReloadAndBypassCache);
        else
            page_->load(url);
    }
    // Asynchronous: done runs later, from the event loop.
    void PageText(const std::function<void(const QString&)>& done) override { page_->toPlainText(done); }
    bool loaded() const override { return loaded_; }

private:
    QWebEngineView* view_;
    PreviewPage* page_;
    bool loaded_ = false;
};

} // namespace

// Exported with C linkage under kCreateWebPreviewEngineSymbol so QLibrary::resolve finds it by
// that name; the caller owns the returned engine.
extern "C" Q_DECL_EXPORT WebPreviewEngine* LeafwrightCreateWebPreviewEngine(
    QWidget* parent, std::function<void(const QUrl&)> openExternally)
{
    return new Engine(parent, std::move(openExternally));
}
