/*
 * Provides the header pieces that the stock forms have in common: the edit with a picker button,
 * the first header boxes, the depot picker and the panel captions. The makers hand their widgets
 * back through reference parameters, so the form's own pointers are set when they return. Pickers
 * change an edit only after a successful pick.
 */
#include "stock/transfer/StockFormParts.h"

#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "shell/WorkspaceModule.h"
#include "toolkit/GridRows.h"

#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace senvara::platform;

namespace senvara::transfer {

QWidget *EditWithButton(QWidget *parent, QLineEdit *&edit, QPushButton *&button)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    edit = new QLineEdit(box);
    button = new QPushButton(QStringLiteral("…"), box);
    button->setFixedWidth(26);
    // The edit takes all spare width; the button keeps its fixed 26 pixels.
    row->addWidget(edit, 1);
    row->addWidget(button);
    return box;
}

QWidget *MakeHeaderBoxes(shell::TModuleForm *form, QWidget *panel, const char *numberName, QLineEdit *&number,
                         QLineEdit *&orgNo, QLineEdit *&name, QDateEdit *&date, QLineEdit *&remark, QLineEdit *&handled,
                         QPushButton *&handledButton)
{
    number = new QLineEdit(panel);
    number->setObjectName(QString::fromLatin1(numberName));
    platform::MakePickerField(number, nullptr); // given by the numbering
    orgNo = new QLineEdit(panel);
    name = new QLineEdit(panel);
    date = new QDateEdit(QDate::currentDate(), panel);
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    remark = new QLineEdit(panel);
    QWidget *row = EditWithButton(panel, handled, handledButton);
    // The edit pointer is copied into the handler, so it does not depend on the caller's variable.
    // With the form as context, Qt drops the connection when the form is destroyed.
    QObject::connect(handledButton, &QPushButton::clicked, form, [form, box = handled] {
        GuardUi([&] {
            QString id, picked;
            // Only the picked name is used, the id is discarded; a cancelled pick keeps the old
            // text.
            if (form->Workspace() && form->Workspace()->PickEmployee(id, picked))
                box->setText(picked);
        });
    });
    return row;
}

bool PickHeaderDepot(shell::TDocumentMan *workspace, QLineEdit *edit, TdxTreeList *grid, int depotColumn,
                     bool fillLines)
{
    QString libNo, name;
    // Returns before anything is written, so edit and lines keep their depots when the pick is
    // cancelled.
    if (!workspace || !workspace->PickDepot(libNo, name))
        return false;
    edit->setText(libNo.trimmed());
    if (fillLines && grid)
        toolkit::FillColumn(grid, depotColumn, libNo.trimmed());
    return true;
}

void SetPanelCaptions(QWidget *form, QWidget *headerPanel, const QString &oldListCaption, const QString &listCaption,
                      const QString &headerCaption)
{
    // Searches all nested labels and needs an exact match, so it must run once the labels exist
    // and still show the old caption.
    for (QLabel *label : form->findChildren<QLabel *>())
        if (label->text() == oldListCaption)
            label->setText(listCaption);
    // The cast gives null for a null panel or one that is not a group box, and the title is then
    // skipped.
    if (auto *box = qobject_cast<QGroupBox *>(headerPanel))
        box->setTitle(headerCaption);
}

} // namespace senvara::transfer
