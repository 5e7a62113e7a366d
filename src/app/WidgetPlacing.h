#pragma once

#include <QString>
#include <QStringList>
#include <QStyle>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;

// Builders for the window's fixed layout: every control is placed by absolute geometry inside
// its fixed-size panel, in pixels from the panel's (or the box's) top left.

// A label sized to its text, its top left at x,y.
QLabel* PlaceLabel(QWidget* parent, const QString& text, int x, int y);
// A right-aligned label sized to its text whose right edge stays at `right` (the label grows
// leftwards, so a wider fallback font never runs it into the control it names).
QLabel* PlaceRightLabel(QWidget* parent, const QString& text, int y, int right);
// A word-wrapped label of a fixed size.
QLabel* PlaceWrappedLabel(QWidget* parent, const QString& text, int x, int y, int width, int height);

QLineEdit* PlaceEdit(QWidget* parent, const QString& name, int x, int y, int width, int height = 21);
// A memo: plain text, lines wrapped at the widget's edge, a vertical scroll bar always shown.
QPlainTextEdit* PlaceMemo(QWidget* parent, const QString& name, int x, int y, int width, int height);
// A caption button; 23 pixels high unless told.
QPushButton* PlaceButton(
    QWidget* parent, const QString& name, const QString& caption, int x, int y, int width, int height = 23);
// A small picture button: 30 x 21 with a 16 x 16 icon and a hint.
QToolButton* PlacePictureButton(
    QWidget* parent, const QString& name, QStyle::StandardPixmap picture, const QString& hint, int x, int y);
QGroupBox* PlaceBox(
    QWidget* parent, const QString& caption, int x, int y, int width, int height, bool boldCaption = false);
// A help panel (curved flat border, gradient) filled by one word-wrapped label holding the
// paragraphs with one empty line between them.
QFrame* PlaceHelpPanel(QWidget* parent, int x, int y, int width, int height, const QStringList& paragraphs);
// A panel with a curved border and gradient, for buttons.
QFrame* PlacePanel(QWidget* parent, int x, int y, int width, int height);
