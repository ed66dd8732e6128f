#pragma once
// The colours of the shell: bands, panels and odd rows share one light blue.
#include <QColor>

class QWidget;

inline QColor ShellBandColour() { return QColor(213, 230, 250); }
// Fills the widget's background with the colour (palette, auto-fill).
void SetPanelColour(QWidget *widget, const QColor &colour);
// Gives every header, band, page control, panel, splitter and tool bar inside the widget the band colour.
void RecolourControls(QWidget *widget);
