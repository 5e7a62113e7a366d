#pragma once

class QWidget;

// Moves the window so that its frame is centred on the available area of its screen (the
// primary screen before it is first shown). Without a screen it stays where it is.
void CentreOnScreen(QWidget& window);
