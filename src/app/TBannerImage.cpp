/*
 * A label that shows the built-in banner picture stretched over a fixed 656 by 150 area, with a
 * hand cursor, and emits clicked on a left-button release over it.
 */
#include "app/TBannerImage.h"

#include <QMouseEvent>
#include <QPixmap>

TBannerImage::TBannerImage(QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("Image1"));
    setGeometry(0, 0, 656, 150);
    setPixmap(QPixmap(QStringLiteral(":/leafwright/banner.png")));
    setScaledContents(true);
    setCursor(Qt::PointingHandCursor);
}

void TBannerImage::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off the banner before release does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}
