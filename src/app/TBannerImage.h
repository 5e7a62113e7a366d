#pragma once

#include <QLabel>

// The banner picture at the top of the window; a click on it is reported.
class TBannerImage : public QLabel {
    Q_OBJECT
public:
    explicit TBannerImage(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
