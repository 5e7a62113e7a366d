/*
 * Creates each control with new, parented to the given widget so Qt deletes it along with its
 * parent, and sets its geometry directly. Labels are set to plain text, so markup in a caption
 * shows literally. The help panel is a panel holding one wrapped label inset inside it.
 */
#include "app/WidgetPlacing.h"

#include <algorithm>

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "ui/PlainTextHint.h"

QLabel* PlaceLabel(QWidget* parent, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->move(x, y);
    // Sizing after the move keeps x,y as the top left while the width and height follow the text.
    label->adjustSize();
    return label;
}

QLabel* PlaceRightLabel(QWidget* parent, const QString& text, int y, int right)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->adjustSize();
    const int width = label->width();
    // For example, right 200 and a text 60 wide give x 140, so the label ends exactly at 200.
    label->setGeometry(right - width, y, width, label->height());
    return label;
}

QLabel* PlaceWrappedLabel(QWidget* parent, const QString& text, int x, int y, int width, int height)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(x, y, width, height);
    return label;
}

QLineEdit* PlaceEdit(QWidget* parent, const QString& name, int x, int y, int width, int height)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(x, y, width, height);
    return edit;
}

QPlainTextEdit* PlaceMemo(QWidget* parent, const QString& name, int x, int y, int width, int height)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setGeometry(x, y, width, height);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab is typed into the memo instead of moving focus.
    memo->setTabChangesFocus(false);
    return memo;
}

QPushButton* PlaceButton(
    QWidget* parent, const QString& name, const QString& caption, int x, int y, int width, int height)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(x, y, width, height);
    return button;
}

QToolButton* PlacePictureButton(
    QWidget* parent, const QString& name, QStyle::StandardPixmap picture, const QString& hint, int x, int y)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setGeometry(x, y, 30, 21);
    // The icon comes from the application's current style.
    button->setIcon(QApplication::style()->standardIcon(picture));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(PlainTextHint(hint));
    // Keeps the button's frame drawn at all times, not only under the mouse.
    button->setAutoRaise(false);
    return button;
}

QGroupBox* PlaceBox(
    QWidget* parent, const QString& caption, int x, int y, int width, int height, bool boldCaption)
{
    auto* box = new QGroupBox(caption, parent);
    box->setGeometry(x, y, width, height);
    // Only the dynamic property is set; nothing here changes the caption's font.
    box->setProperty("boldCaption", boldCaption);
    return box;
}

QFrame* PlacePanel(QWidget* parent, int x, int y, int width, int height)
{
    auto* panel = new QFrame(parent);
    // The panel is only marked with the helpPanel property; this function sets no border or
    // gradient.
    panel->setProperty("helpPanel", true);
    panel->setGeometry(x, y, width, height);
    return panel;
}

QFrame* PlaceHelpPanel(QWidget* parent, int x, int y, int width, int height, const QStringList& paragraphs)
{
    QFrame* panel = PlacePanel(parent, x, y, width, height);
    auto* text
        = PlaceWrappedLabel(panel, paragraphs.join(QStringLiteral("\n\n")), 8, 8, width - 16, height - 16);
    text->setProperty("helpText", true);
    return panel;
}
