#pragma once

#include <QIcon>

// The small pictures of the dialogs' buttons, drawn in code at 16 x 16 so that they look the
// same on every desktop and need no resource files.
namespace DialogIcons {

QIcon NewPage(); // a blank page with a folded corner
QIcon Bold(); // a bold B
QIcon Italic(); // an italic I
QIcon Underline(); // an underlined U
QIcon AlignLeft(); // lines of text aligned left
QIcon AlignCenter(); // lines of text centred
QIcon AlignRight(); // lines of text aligned right
QIcon LineBreak(); // a page with a return arrow
QIcon OpenFolder(); // an opening folder
QIcon RedCross(); // a red cross
QIcon CheckMark(); // a green check mark
QIcon Cross(); // a dark red cross, for Cancel

} // namespace DialogIcons
