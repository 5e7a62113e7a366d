#pragma once

#include <filesystem>

#include <QWidget>

class QTextBrowser;

// The "Useful Resources" page: the user's guide (the README's sections for users), the
// keyboard shortcuts, where Projects.ini is kept and the program's version. The text is made
// when the page is first shown, so start-up does not pay for it.
class TUsefulResourcesPage : public QWidget {
    Q_OBJECT
public:
    explicit TUsefulResourcesPage(std::filesystem::path dataFolder, QWidget* parent = nullptr);

    // The page's text as Markdown.
    QString GuideMarkdown() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Scrolls the guide so the heading linked as "#anchor" stands at its top.
    void ScrollToHeading(const QString& anchor);
    std::filesystem::path dataFolder_;
    QTextBrowser* ResourcesText;
    bool filled_ = false;
};
