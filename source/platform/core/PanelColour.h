#pragma once
// Panels filled with a colour of their own (the light blue of bands and odd rows, mostly).
#include <QColor>

class QWidget;

// Fills the widget's background with the colour (palette, auto-fill).
void SetPanelColour(QWidget *widget, const QColor &colour);
