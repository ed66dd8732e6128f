/*
 * Paints a widget tree in the shell's band colour. RecolourControls treats the widget it is given
 * and then its descendants, and RecolourOne picks the treatment by widget type first and by object
 * name second. Nothing is remembered, so widgets added later keep their own colour until the call
 * is repeated.
 */
#include "shell/ShellColours.h"

#include <QFrame>
#include <QHeaderView>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QWidget>

using namespace senvara::platform;

namespace senvara::shell {

namespace {

void RecolourOne(QWidget *w)
{
    const QColor band = ShellBandColour();
    // The sheet set here replaces one the header already had.
    if (auto *header = qobject_cast<QHeaderView *>(w)) {
        header->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: rgb(%1,%2,%3); }")
                                  .arg(band.red())
                                  .arg(band.green())
                                  .arg(band.blue()));
    } else if (qobject_cast<QTabWidget *>(w) || qobject_cast<QToolBar *>(w) || qobject_cast<QSplitter *>(w) ||
               qobject_cast<QStatusBar *>(w)) {
        SetPanelColour(w, band);
    } else if (auto *frame = qobject_cast<QFrame *>(w)) {
        // Panels: plain frames, not the viewports and editors that derive from QFrame.
        if (QByteArray(frame->metaObject()->className()) == "QFrame" ||
            w->objectName().startsWith(QLatin1String("pnl")))
            SetPanelColour(w, band);
    } else if (w->objectName().startsWith(QLatin1String("pnl"))) {
        SetPanelColour(w, band);
    }
}

} // namespace

void RecolourControls(QWidget *widget)
{
    if (!widget)
        return;
    RecolourOne(widget);
    // findChildren searches recursively by default, so RecolourOne need not descend itself.
    const auto children = widget->findChildren<QWidget *>();
    for (QWidget *child : children)
        RecolourOne(child);
}

} // namespace senvara::shell
