/*
 * Draws the dialog button pictures with QPainter instead of loading images. Each public function
 * passes a painting lambda to Draw, which runs it once on a transparent 16 x 16 pixmap and once on
 * a 32 x 32 pixmap scaled by two, and puts both into one QIcon. The helpers all draw in the same
 * 16-unit space. Some pictures combine helpers: LineBreak paints Page first and then draws an
 * arrow over it.
 */
#include "dialogs/DialogIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <initializer_list>

namespace {

// This is the side of the logical drawing area. Every coordinate in the painters below is in these
// units.
constexpr int kSize = 16;

// Draws at twice the size as well, so the pictures stay sharp on high-density screens.
QIcon Draw(const std::function<void(QPainter&)>& paint)
{
    QIcon icon;
    for (int scale : { 1, 2 }) {
        // At scale 2 the pixmap holds the same drawing at double resolution. QIcon chooses among
        // its added pixmaps by the size requested.
        QPixmap pixmap(kSize * scale, kSize * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        paint(painter);
        // Ending the painter before addPixmap makes sure all drawing has reached the pixmap before
        // the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The lines through `points` in turn; `closed` joins the last to the first.
QPainterPath Lines(std::initializer_list<QPointF> points, bool closed)
{
    QPainterPath path;
    // The first point is dereferenced unconditionally, so `points` must hold at least one point;
    // every caller here passes three or more.
    path.moveTo(*points.begin());
    for (auto point = points.begin() + 1; point != points.end(); ++point)
        path.lineTo(*point);
    if (closed)
        path.closeSubpath();
    return path;
}

void Page(QPainter& p)
{
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    // Coordinates ending in .5 put the 1-pixel pen in the middle of pixel rows and columns, so the
    // outline stays crisp under antialiasing.
    p.drawPath(Lines({ { 3.5, 1.5 }, { 9.5, 1.5 }, { 13.5, 5.5 }, { 13.5, 14.5 }, { 3.5, 14.5 } }, true));
    p.setBrush(QColor(220, 220, 220));
    // This triangle is the fold. Its diagonal from (9.5, 1.5) to (13.5, 5.5) is the page outline's
    // clipped corner, filled grey over the white page.
    p.drawPath(Lines({ { 9.5, 1.5 }, { 9.5, 5.5 }, { 13.5, 5.5 } }, true));
}

void Letter(QPainter& p, const QString& letter, bool bold, bool italic, bool underline)
{
    QFont font("DejaVu Serif");
    font.setPixelSize(14);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, letter);
}

// Five lines of text of alternating length; `align` places the short ones.
void TextLines(QPainter& p, Qt::Alignment align)
{
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    for (int i = 0; i < 5; ++i) {
        // Rows fall at y = 2.5, 5.5, 8.5, 11.5 and 14.5, with even rows 12 long and odd rows 7. A
        // right-aligned short row therefore starts at 14 - 7 = 7, and a centred one at 8 - 3.5 =
        // 4.5.
        const double y = 2.5 + i * 3;
        const double length = (i % 2 == 0) ? 12 : 7;
        // Any alignment other than right or horizontal centre keeps the left edge at 2.
        double left = 2;
        if (align == Qt::AlignRight)
            left = 14 - length;
        else if (align == Qt::AlignHCenter)
            left = 8 - length / 2;
        p.drawLine(QPointF(left, y), QPointF(left + length, y));
    }
}

void CrossShape(QPainter& p, const QColor& colour)
{
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

} // namespace

namespace DialogIcons {

QIcon NewPage()
{
    return Draw([](QPainter& p) { Page(p); });
}

QIcon Bold()
{
    return Draw([](QPainter& p) { Letter(p, "B", true, false, false); });
}

QIcon Italic()
{
    return Draw([](QPainter& p) { Letter(p, "I", false, true, false); });
}

QIcon Underline()
{
    return Draw([](QPainter& p) { Letter(p, "U", false, false, true); });
}

QIcon AlignLeft()
{
    return Draw([](QPainter& p) { TextLines(p, Qt::AlignLeft); });
}

QIcon AlignCenter()
{
    return Draw([](QPainter& p) { TextLines(p, Qt::AlignHCenter); });
}

QIcon AlignRight()
{
    return Draw([](QPainter& p) { TextLines(p, Qt::AlignRight); });
}

QIcon LineBreak()
{
    return Draw([](QPainter& p) {
        Page(p);
        p.setPen(QPen(QColor(0, 90, 200), 1.5));
        // Page leaves a grey brush set; clearing it keeps the open arrow path from being filled.
        p.setBrush(Qt::NoBrush);
        // The arrow runs down from (11, 6) to (11, 11) and left to (6, 11). The two short strokes
        // below it form the arrowhead at (6, 11).
        p.drawPath(Lines({ { 11, 6 }, { 11, 11 }, { 6, 11 } }, false));
        p.drawLine(QPointF(6, 11), QPointF(8, 9));
        p.drawLine(QPointF(6, 11), QPointF(8, 13));
    });
}

QIcon OpenFolder()
{
    return Draw([](QPainter& p) {
        p.setPen(QPen(QColor(150, 110, 20), 1));
        p.setBrush(QColor(240, 200, 90));
        p.drawPath(
            Lines({ { 1.5, 3.5 }, { 6.5, 3.5 }, { 7.5, 5.5 }, { 12.5, 5.5 }, { 12.5, 13.5 }, { 1.5, 13.5 } },
                true));
        p.setBrush(QColor(255, 225, 130));
        // The lighter parallelogram is the front flap, drawn over the folder's back so the folder
        // looks open.
        p.drawPath(Lines({ { 1.5, 13.5 }, { 4.5, 7.5 }, { 15.5, 7.5 }, { 12.5, 13.5 } }, true));
    });
}

QIcon RedCross()
{
    return Draw([](QPainter& p) { CrossShape(p, QColor(220, 30, 30)); });
}

QIcon CheckMark()
{
    return Draw([](QPainter& p) {
        p.setPen(QPen(QColor(20, 150, 40), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(Lines({ { 3, 8.5 }, { 6.5, 12 }, { 13, 4 } }, false));
    });
}

QIcon Cross()
{
    return Draw([](QPainter& p) { CrossShape(p, QColor(170, 20, 20)); });
}

} // namespace DialogIcons
