/*
 * Creates and colours the widgets the register forms share, so that toolbars, headers and odd rows
 * all take the one colour from OddRowColor.
 */
#include "basedata/organisation/RegisterFormParts.h"

#include "platform/core/PanelColour.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QLineEdit>
#include <QToolBar>

using namespace senvara::platform;

namespace senvara::organisation {

QToolBar *NewBandToolBar(QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SetPanelColour(bar, OddRowColor());
    return bar;
}

void ColourGridHeader(TdxTreeListView *view)
{
    // Works on a copy of the palette and changes only the Button role; the view's other colours
    // stay.
    QPalette p = view->palette();
    p.setColor(QPalette::Button, OddRowColor());
    view->setPalette(p);
}

QLineEdit *NewFieldEdit(const char *objectName, int maxLength)
{
    auto *e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(objectName));
    e->setMaxLength(maxLength);
    return e;
}

void PaintOddRows(TdxTreeList *grid)
{
    // Takes the place of a handler set earlier. Rows with index 1, 3, 5 are tinted.
    grid->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node->index() % 2 == 1 && !style.selected && !node->isFlagged())
            style.background = OddRowColor();
    };
}

} // namespace senvara::organisation
