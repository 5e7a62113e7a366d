#pragma once

#include <memory>

#include <QString>
#include <QUrl>
#include <QWidget>

class QStackedLayout;
class QTextBrowser;
class WebPreviewEngine;

// A preview that shows a page as a browser would, in Qt WebEngine. The engine is loaded and
// started when the first page is shown, not before. Addresses the user follows open in the
// desktop's browser; the page cannot navigate the preview, open windows, download, or reach
// the program. When the engine's module can't be loaded the preview says so in plain text.
class TWebPreview : public QWidget {
    Q_OBJECT
public:
    explicit TWebPreview(QWidget* parent = nullptr);
    ~TWebPreview() override;

    void ShowHtml(const QString& html, const QUrl& baseUrl = {});
    void ShowFile(const QString& file);
    // Empties the preview; the engine is not started for it.
    void Clear();

    // What the preview was last given: the HTML (empty for a file) and the file's address.
    const QString& html() const { return html_; }
    const QUrl& url() const { return url_; }
    // The engine once started, else nullptr.
    WebPreviewEngine* engine() const { return engine_.get(); }

    // Where the engine module is looked for first (tests point at their build); by default
    // the program's folder.
    static void setModuleFolder(const QString& folder);

    // To be called before the QApplication is made: the engine needs shared OpenGL contexts,
    // and its sandbox off when the program runs as root (Chromium refuses root otherwise).
    static void PrepareApplication();

private:
    bool EnsureEngine();

    QStackedLayout* layout_;
    QTextBrowser* fallback_ = nullptr;
    std::unique_ptr<WebPreviewEngine> engine_;
    bool engineFailed_ = false;
    QString html_;
    QUrl url_;
};
