#pragma once

#include <functional>

#include <QString>
#include <QUrl>

class QWidget;

// The browser engine behind TWebPreview, built as a module of its own (Qt WebEngine is large:
// linking it would slow every start-up) and loaded when the first preview is shown. The
// module and the program are built together, so this C++ interface crosses between them.
class WebPreviewEngine {
public:
    virtual ~WebPreviewEngine() = default;
    // The view; owned by the parent given at creation.
    virtual QWidget* widget() = 0;
    // Shows `html` as a page with no address of its own; relative references resolve against
    // `baseUrl` (empty: none).
    virtual void ShowHtml(const QString& html, const QUrl& baseUrl) = 0;
    // Shows the page at `url`, loading it again when it is the one shown.
    virtual void ShowUrl(const QUrl& url) = 0;
    // The shown page's text, handed to `done` once the engine has it.
    virtual void PageText(const std::function<void(const QString&)>& done) = 0;
    // Whether the last page finished loading.
    virtual bool loaded() const = 0;
};

// The module's one entry point. `openExternally` receives every address the user follows
// (links, pop-ups, forms): the preview itself never leaves the page it was given.
using CreateWebPreviewEngine
    = WebPreviewEngine* (*)(QWidget* parent, std::function<void(const QUrl&)> openExternally);
inline constexpr const char* kCreateWebPreviewEngineSymbol = "LeafwrightCreateWebPreviewEngine";
