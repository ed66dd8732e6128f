/*
 * Builds the entry form for material losses and carries its header values between the edit boxes
 * and a TLoss record. The constructor runs the shared BuildForm and then sets the captions and the
 * line menu. ExchangeHeader serves both directions and, when showing a record, also has the
 * manager load the lines. The manager keeps the default depot, the project and the database
 * access, so the code here tests DocManager() for null before using it.
 */
#include "stock/transfer/LossMatForm.h"

#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/FigureRights.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "stock/transfer/LossMatMan.h"
#include "stock/transfer/LossTable.h"
#include "stock/transfer/StockFormParts.h"
#include "stock/transfer/StockLineChecks.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/FieldLimits.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace senvara::platform;
using namespace senvara::document;
using namespace senvara::toolkit;

namespace senvara::transfer {

TLossMatForm::TLossMatForm(QWidget *parent) : TDocModuleForm(TDocModule::Loss, parent)
{
    setObjectName(QStringLiteral("LossMatForm"));
    // Has to run in this constructor: while a base constructor runs, virtual calls do not reach
    // the Build overrides of this class. It also comes before SetPanelCaptions, which can only
    // rename labels that already exist.
    BuildForm();
    SetPanelCaptions(this, HeaderPanel(), DocModuleRow(m_module).ModuleCaption() + QStringLiteral("列表"),
                     QStringLiteral("损耗单列表"), QStringLiteral("损耗单"));
    SetLinePopup({{QStringLiteral("增加材料"), QStringLiteral("addline")},
                  {QStringLiteral("删除材料"), QStringLiteral("delline")}});
}

QString TLossMatForm::DocNo() const
{
    // The edit is null until BuildHeader has made it, so a call before that gets an empty string.
    return edtRecNo ? edtRecNo->text() : QString();
}

QList<TDocCommand> TLossMatForm::Commands() const
{
    QList<TDocCommand> commands;
    // Ids are compared by their characters, not by pointer. Only copynew drops out; the others
    // keep their order.
    for (const TDocCommand &c : StandardDocCommands())
        if (QLatin1String(c.id) != QLatin1String("copynew"))
            commands << c;
    return commands;
}

void TLossMatForm::BuildHeader(QGridLayout *layout)
{
    QWidget *panel = layout->parentWidget();
    auto label = [&](const char *text, int row, int col) {
        layout->addWidget(new QLabel(QString::fromUtf8(text), panel), row, col, Qt::AlignRight | Qt::AlignVCenter);
    };
    // Must come before the layout calls, because it fills the edit and button pointers they use.
    QWidget *handled = MakeHeaderBoxes(this, panel, "edtRecNo", edtRecNo, edtOrgNo, edtName, dtDate, edtRemark,
                                       edtHandled, btnHandled);
    // Made after the shared boxes, so Qt's tab order, which follows creation, reaches the depot
    // last, although it sits in the row above the remark.
    QWidget *depot = EditWithButton(panel, edtLibNo, btnLibNo);
    label("损耗单号*：", 0, 0);
    layout->addWidget(edtRecNo, 0, 1);
    label("原始单号：", 0, 2);
    layout->addWidget(edtOrgNo, 0, 3);
    label("单据名称*：", 0, 4);
    layout->addWidget(edtName, 0, 5);
    label("经 办 人*：", 1, 0);
    layout->addWidget(handled, 1, 1);
    label("损耗日期*：", 1, 2);
    layout->addWidget(dtDate, 1, 3);
    label("仓库编号 ：", 1, 4);
    layout->addWidget(depot, 1, 5);
    label("备    注：", 2, 0);
    // Spans one row and five columns, 1 to 5, which is the whole width right of its label.
    layout->addWidget(edtRemark, 2, 1, 1, 5);
    // Spare width goes to the edit columns; the label columns 0, 2 and 4 keep their natural size.
    for (int c : {1, 3, 5})
        layout->setColumnStretch(c, 1);
    connect(btnLibNo, &QPushButton::clicked, this, [this] {
        GuardUi([&] {
            // By the time this returns true, the edit and the depot cell of every line hold the
            // picked depot. A cancelled pick returns false and leaves the manager's default as it
            // was.
            if (PickHeaderDepot(Workspace(), edtLibNo, LineGrid(), lscLibNo, true) && DocManager())
                DocManager()->SetDefaultDepot(edtLibNo->text());
        });
    });
    // typed texts fit their columns
    toolkit::LimitToColumns(TLoss::staticMetaObject, {{edtOrgNo, QStringLiteral("OrgRecNo")},
                                                      {edtName, QStringLiteral("RecName")},
                                                      {edtHandled, QStringLiteral("Handled")},
                                                      {edtRemark, QStringLiteral("Remark")},
                                                      {edtLibNo, QStringLiteral("LibNo")}});
}

void TLossMatForm::BuildLineColumns(TdxTreeList *grid)
{
    BuildStockLineGrid(
        grid, LossLineColumns(), lscColumnCount, [this] { Run(QStringLiteral("guide")); },
        [this] {
            GuardUi([&] {
                // The status is read at the click, not when the grid is built, so the depot button
                // does nothing while the form is at esNone.
                if (m_status != shell::esNone)
                    PickDepotIntoLine(lscLibNo);
            });
        });
}

void TLossMatForm::BuildListColumns(TdxTreeList *grid)
{
    // The order must match TLossListColumn, as FillListRow writes cells by those numbers: 状态 is 0
    // and 原始单号 is 4. The hidden state column is filled too, so it cannot simply be dropped.
    grid->addColumn(QStringLiteral("状态"))->setVisible(false);
    grid->addColumn(QStringLiteral("损耗单号"));
    grid->addColumn(QStringLiteral("单据名称"));
    grid->addColumn(QStringLiteral("日期"));
    grid->addColumn(QStringLiteral("原始单号"));
}

void TLossMatForm::RegisterRights(organisation::TRightsControlList &rights)
{
    AddCommandRights(rights, QStringLiteral("32"), QStringLiteral("材料损耗"));
    rights.AddRight(QStringLiteral("327-1"), QStringLiteral("审核控制"), nullptr, QString());
    // Price and amount are separate rights, each bound to its own line column (11 and 12).
    document::AddFigureRight(rights, m_module, document::TFigure::Price, LineGrid(), lscPrice);
    document::AddFigureRight(rights, m_module, document::TFigure::Amount, LineGrid(), lscAmount);
}

// Direction 0 copies the edits into the record; any other value shows the record in the edits. A
// null record or one of another class returns false with nothing changed.
bool TLossMatForm::ExchangeHeader(int direction, db::TIoObject *record)
{
    auto *h = qobject_cast<TLoss *>(record);
    if (!h)
        return false;
    if (direction == 0) {
        h->RecNo = edtRecNo->text().trimmed();
        h->OrgRecNo = edtOrgNo->text().trimmed();
        h->RecName = edtName->text().trimmed();
        h->Handled = edtHandled->text().trimmed();
        // The edit gives a date without a time, so the record gets the start of that day.
        h->LossDate = dtDate->date().startOfDay();
        // The one text not trimmed, so spaces around a remark are kept.
        h->Remark = edtRemark->text();
        h->LibNo = edtLibNo->text().trimmed();
        return true;
    }
    edtRecNo->setText(h->RecNo);
    edtOrgNo->setText(h->OrgRecNo);
    edtName->setText(h->RecName);
    edtHandled->setText(h->Handled);
    // A record without a valid date shows today.
    dtDate->setDate(h->LossDate.isValid() ? h->LossDate.date() : QDate::currentDate());
    edtRemark->setText(h->Remark);
    edtLibNo->setText(h->LibNo);
    if (DocManager()) {
        // The opened document's depot becomes the manager's default, the value StartNewDocument
        // asks for. The lines are then fetched by the record's number, not by the text in the
        // edit.
        DocManager()->SetDefaultDepot(h->LibNo);
        DocManager()->LoadLines(h->RecNo);
    }
    return true;
}

void TLossMatForm::ClearHeader()
{
    for (QLineEdit *e : {edtRecNo, edtOrgNo, edtName, edtHandled, edtRemark, edtLibNo})
        e->clear();
    // A date edit cannot be blank, so clearing means today.
    dtDate->setDate(QDate::currentDate());
}

void TLossMatForm::SetDocNo(const QString &number)
{
    // Both boxes get the same number, so the paper number starts as a copy and loses whatever it
    // held.
    edtRecNo->setText(number);
    edtOrgNo->setText(number);
}

void TLossMatForm::EnableHeader(bool enabled)
{
    TDocModuleForm::EnableHeader(enabled);
    // The picker buttons need switching as well: their handlers write with setText, which works
    // even on a disabled or read-only edit.
    btnHandled->setEnabled(enabled);
    btnLibNo->setEnabled(enabled);
}

void TLossMatForm::StartNewDocument(const QString &)
{
    if (!DocManager())
        return;
    // Handler and depot are proposals taken from the manager; without one both edits stay as they
    // are.
    edtHandled->setText(DocManager()->UserName());
    edtLibNo->setText(DocManager()->DefaultDepot());
}

bool TLossMatForm::CheckDocument()
{
    // The text is trimmed first, so a number made only of spaces counts as missing.
    if (edtRecNo->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("单据编号有误，请取消此单据重新增加！"));
        return false;
    }
    if (dtDate->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请选择损耗日期! "));
        return false;
    }
    // the lines' rules and their batch check and split are the manager's save
    return DocManager() != nullptr;
}

QList<QPair<QString, QString>> TLossMatForm::PrintVariables()
{
    // Values come from the edits, not from the stored record, so typed changes that are not yet
    // saved are printed too.
    QList<QPair<QString, QString>> v = {
        {QStringLiteral("损耗单号"), edtRecNo->text().trimmed()},
        {QStringLiteral("原始单号"), edtOrgNo->text().trimmed()},
        {QStringLiteral("单据名称"), edtName->text().trimmed()},
        {QStringLiteral("经办人"), edtHandled->text().trimmed()},
        {QStringLiteral("损耗日期"), dtDate->date().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("备注"), edtRemark->text().trimmed()},
    };
    // With no project open the two project names are left out of the list altogether, not added
    // with empty values.
    if (DocManager() && DocManager()->Project()) {
        v << qMakePair(QStringLiteral("工程编号"), DocManager()->Project()->ProNo.trimmed())
          << qMakePair(QStringLiteral("工程名称"), DocManager()->Project()->Name.trimmed());
    }
    v << qMakePair(QStringLiteral("审批信息"), GetAuditInfoText(QStringLiteral("11200"), edtRecNo->text().trimmed(),
                                                                DocManager() ? DocManager()->DbOp() : nullptr))
      << qMakePair(QStringLiteral("制单员"), DocumentMaker());
    return v;
}

} // namespace senvara::transfer
