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
    row->addWidget(edit, 1);
    row->addWidget(button);
    return box;
}

THeaderBoxes MakeHeaderBoxes(shell::TModuleForm *form, QWidget *panel, const char *numberName)
{
    THeaderBoxes b;
    b.number = new QLineEdit(panel);
    b.number->setObjectName(QString::fromLatin1(numberName));
    platform::MakePickerField(b.number, nullptr); // given by the numbering
    b.orgNo = new QLineEdit(panel);
    b.name = new QLineEdit(panel);
    b.date = new QDateEdit(QDate::currentDate(), panel);
    b.date->setCalendarPopup(true);
    b.date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    b.remark = new QLineEdit(panel);
    b.handledRow = EditWithButton(panel, b.handled, b.handledButton);
    QLineEdit *handled = b.handled;
    QObject::connect(b.handledButton, &QPushButton::clicked, form, [form, handled] {
        GuardUi([&] {
            QString id, name;
            if (form->Workspace() && form->Workspace()->PickEmployee(id, name))
                handled->setText(name);
        });
    });
    return b;
}

bool PickHeaderDepot(shell::TDocumentMan *workspace, QLineEdit *edit, TdxTreeList *grid, int depotColumn,
                     bool fillLines)
{
    QString libNo, name;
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
    for (QLabel *label : form->findChildren<QLabel *>())
        if (label->text() == oldListCaption)
            label->setText(listCaption);
    if (auto *box = qobject_cast<QGroupBox *>(headerPanel))
        box->setTitle(headerCaption);
}

} // namespace senvara::transfer
