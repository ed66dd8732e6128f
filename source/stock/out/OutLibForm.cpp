/*
 * Shows and edits the header and line grid of one issue or return document, with captions, hints
 * and rights supplied as tables when the form is constructed. The module's row decides at run time
 * which columns, department button and depot picker apply. ExchangeHeader carries values between
 * the edits and a TOutLib record, and showing a record also loads its lines through the manager.
 * Pickers write into the edits or the grid, while approval commands are passed to the manager and
 * the approval display is refreshed once it succeeds. BuildHeader has to run before the methods
 * that read the edits without a null test.
 */
#include "stock/out/OutLibForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/MaterialPicker.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/FigureRights.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "shell/ShellHub.h"
#include "stock/out/CollarMatMan.h"
#include "stock/out/OutLibTable.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/FieldLimits.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"
#include "toolkit/SmallDialogs.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

using namespace senvara::platform;
using namespace senvara::toolkit;

namespace senvara::out {

namespace {

QString Utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// A label and an edit (and a picker button) in one row of the header grid.
QLineEdit *AddField(QGridLayout *layout, QWidget *parent, int row, int col, const QString &caption,
                    QToolButton **button = nullptr)
{
    // A field takes three grid columns: label, edit, button. Field 2 of a row therefore has its
    // label in column 6, its edit in 7 and its button in 8; a field without a button leaves the
    // third column empty.
    layout->addWidget(new QLabel(caption, parent), row, col * 3);
    auto *edit = new QLineEdit(parent);
    layout->addWidget(edit, row, col * 3 + 1);
    // Without an address no button is made and nothing is written back, so the caller's pointer
    // keeps the value it had.
    if (button) {
        *button = new QToolButton(parent);
        (*button)->setText(QStringLiteral("…"));
        layout->addWidget(*button, row, col * 3 + 2);
    }
    return edit;
}

} // namespace

TOutLibForm::TOutLibForm(document::TDocModule module, const TOutFormTexts &texts, QList<TOutRight> rights,
                         QWidget *parent)
    : document::TDocModuleForm(module, parent), m_texts(texts), m_rightRows(std::move(rights))
{}

TCollarMatMan *TOutLibForm::OutManager() const
{
    // Null when the form has no manager yet or one of another class, so callers test the result
    // before using it.
    return qobject_cast<TCollarMatMan *>(DocManager());
}

void TOutLibForm::ReloadModule()
{
    document::TDocModuleForm::ReloadModule();
    ShowMaintenanceCommands();
}

QString TOutLibForm::DocNo() const
{
    // Empty until BuildHeader has created the edit.
    return edtRecNo ? edtRecNo->text() : QString();
}

void TOutLibForm::ApplyTexts()
{
    setWindowTitle(Utf8(m_texts.formCaption));
    if (auto *box = qobject_cast<QGroupBox *>(HeaderPanel()))
        box->setTitle(Utf8(m_texts.formCaption));
    // The title goes to the first label found in the list panel; a label placed ahead of it there
    // would receive the text instead.
    if (m_listPanel) {
        const QList<QLabel *> labels = m_listPanel->findChildren<QLabel *>();
        if (!labels.isEmpty())
            labels.first()->setText(Utf8(m_texts.listTitle));
    }
}

void TOutLibForm::BuildHeader(QGridLayout *layout)
{
    QWidget *parent = layout->parentWidget();
    const bool issue = DocModuleRow(m_module).kind == okIssue;
    edtRecNo = AddField(layout, parent, 0, 0, Utf8(m_texts.numberLabel));
    MakePickerField(edtRecNo, nullptr); // given by the numbering
    // Columns 3 and 4 are the label and edit places of field 1 in AddField's scheme (1 * 3 and 1 *
    // 3 + 1), laid out by hand because a date edit is needed here.
    layout->addWidget(new QLabel(Utf8(m_texts.dateLabel), parent), 0, 3);
    dtpDate = new QDateEdit(parent);
    dtpDate->setCalendarPopup(true);
    dtpDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    layout->addWidget(dtpDate, 0, 4);
    edtHandled = AddField(layout, parent, 0, 2, QStringLiteral("经 办 人*："), &btnHandled);
    edtMatStaff = AddField(layout, parent, 1, 0, Utf8(m_texts.staffLabel), &btnMatStaff);
    MakePickerField(edtMatStaff, btnMatStaff); // picked among the employees, not typed
    // the owner-supplied issue and the returns take the department with the receiver only
    edtDepartment = AddField(layout, parent, 1, 1, QStringLiteral("所属部门*："),
                             issue && !DocModuleRow(m_module).partyA ? &btnDepartment : nullptr);
    MakePickerField(edtDepartment, btnDepartment); // the receiver's department, or picked
    edtSite = AddField(layout, parent, 1, 2, QStringLiteral("施工部位："), &btnSite);
    edtOrgRecNo = AddField(layout, parent, 2, 0, QStringLiteral("原始单号："));
    edtRecName = AddField(layout, parent, 2, 1, QStringLiteral("单据名称*："));
    edtLibNo = AddField(layout, parent, 2, 2, QStringLiteral("仓库编号 ："), &btnLibNo);
    mmoRemark = AddField(layout, parent, 3, 0, QStringLiteral("备    注："));
    // Adding the edit a second time moves it from its single cell to a span of seven columns, 1 to
    // 7, so it ends level with the edit of the third field above.
    layout->addWidget(mmoRemark, 3, 1, 1, 7);

    connect(btnMatStaff, &QToolButton::clicked, this, [this] { GuardUi([&] { PickReceiver(); }); });
    // The button is made for the bought issue alone, the one case in which AddField was given its
    // address above.
    if (btnDepartment)
        connect(btnDepartment, &QToolButton::clicked, this, [this] { GuardUi([&] { PickDepartment(); }); });
    connect(btnHandled, &QToolButton::clicked, this, [this] { GuardUi([&] { PickHandler(); }); });
    connect(btnSite, &QToolButton::clicked, this, [this] { GuardUi([&] { PickSite(false); }); });
    connect(btnLibNo, &QToolButton::clicked, this, [this] { GuardUi([&] { PickDepot(); }); });
    // When editing of the receiver ends on an empty text, the department goes with it, both the
    // shown name and the picked id, so no department stays behind without its receiver.
    connect(edtMatStaff, &QLineEdit::editingFinished, this, [this] {
        if (edtMatStaff->text().trimmed().isEmpty()) {
            edtDepartment->clear();
            m_departmentId.clear();
        }
    });
    // typed texts fit their columns
    toolkit::LimitToColumns(TOutLib::staticMetaObject, {{edtOrgRecNo, QStringLiteral("OrgOutLibNo")},
                                                        {edtRecName, QStringLiteral("RecName")},
                                                        {edtSite, QStringLiteral("Site")},
                                                        {mmoRemark, QStringLiteral("Remark")},
                                                        {edtHandled, QStringLiteral("Handled")},
                                                        {edtLibNo, QStringLiteral("LibNo")}});
}

void TOutLibForm::BuildListColumns(TdxTreeList *grid)
{
    // The order of these calls fixes the column positions: the hidden state is column 0 and the
    // original number column 4.
    grid->addColumn(QStringLiteral("状态"))->setVisible(false);
    grid->addColumn(Utf8(m_texts.listNumber));
    grid->addColumn(Utf8(m_texts.listName));
    grid->addColumn(QStringLiteral("日期"));
    grid->addColumn(QStringLiteral("原始单号"));
}

void TOutLibForm::BuildLineColumns(TdxTreeList *grid)
{
    const bool issue = DocModuleRow(m_module).kind == okIssue;
    const TOutLineColumns &c = issue ? IssueLineColumns() : ReturnLineColumns();
    struct Def {
        int index;
        QString caption;
        TdxColumnKind kind;
    };
    // Each entry names its position through the column roles, so the order of this list does not
    // matter; the sort below puts the entries in place.
    QList<Def> defs = {
        {c.Seq, QStringLiteral("序号"), TdxColumnKind::Text},
        {c.ResNo, QStringLiteral("材料编号"), TdxColumnKind::Button},
        {c.Name, QStringLiteral("材料名称"), TdxColumnKind::Text},
        {c.Spec, QStringLiteral("规格"), TdxColumnKind::Text},
        {c.Unit, QStringLiteral("单位"), TdxColumnKind::Text},
        {c.ResType, QStringLiteral("材料类别"), TdxColumnKind::Text},
        {c.Brand, QStringLiteral("品牌"), TdxColumnKind::Text},
        {c.LibNo, QStringLiteral("仓库号"), TdxColumnKind::Button},
        {c.Qty, issue ? QStringLiteral("领出数量") : QStringLiteral("返库数量"), TdxColumnKind::Currency},
        {c.Price, QStringLiteral("单价"), TdxColumnKind::Currency},
        {c.Amount, QStringLiteral("金额"), TdxColumnKind::Currency},
        {c.Location, QStringLiteral("使用部位"), TdxColumnKind::Button},
        {c.ResID, QStringLiteral("RESID"), TdxColumnKind::Text},
        {c.LineID, QStringLiteral("DetailID"), TdxColumnKind::Text},
        {c.State, QStringLiteral("状态"), TdxColumnKind::Text},
        {c.BatchNo, QStringLiteral("批次编号"), TdxColumnKind::Text},
        {c.Remark, QStringLiteral("备注"), TdxColumnKind::Text},
    };
    // The issued quantity has a position on returns only. On an issue it could be -1, which would
    // sort to the front and push every other column one place to the right.
    if (!issue)
        defs << Def{c.Issued, QStringLiteral("领出数量"), TdxColumnKind::Currency};
    // Columns are added in ascending position, so that cols[i] is the column whose role has the
    // value i. This holds only while the positions run from 0 without gaps or duplicates; a role
    // added to the column sets needs an entry in defs too, or the columns behind it shift.
    std::sort(defs.begin(), defs.end(), [](const Def &a, const Def &b) { return a.index < b.index; });
    QVector<TdxTreeListColumn *> cols;
    for (const Def &d : defs)
        cols << grid->addColumn(d.caption, d.kind);
    for (int hidden : {c.ResID, c.LineID, c.State})
        cols[hidden]->setVisible(false);
    // The material's own texts and the amount are not typed into the line, and the ids and the
    // state are for the program's use.
    for (int readOnly : {c.Seq, c.Amount, c.ResID, c.LineID, c.State, c.Name, c.Spec, c.Unit, c.ResType})
        cols[readOnly]->setReadOnly(true);
    // A position of -1 means the grid has no such column and must not be used as an index.
    if (c.Issued >= 0)
        cols[c.Issued]->setReadOnly(true);

    // The column set is captured by value, so the handler has its own copy of the positions after
    // this method has returned.
    cols[c.LibNo]->OnButtonClick = [this, c](TdxTreeList *, TdxTreeListNode *node, int) {
        GuardUi([&] {
            if (EditStatus() == shell::esNone || !node || !Workspace())
                return;
            // an issue's line takes a depot holding its material; the other forms' lines any depot, to all lines
            if (DocModuleRow(m_module).kind != okIssue || DocModuleRow(m_module).partyA) {
                PickDepotIntoLine(c.LibNo, node);
                return;
            }
            // Filled by the picker when it returns true; otherwise the line keeps the depot it
            // had.
            QString libNo;
            if (Workspace()->PickDepotWithStock(node->text(c.ResID).trimmed(), libNo))
                node->setValue(c.LibNo, libNo);
        });
    };
    // No column set is captured here, because PickSite takes the positions from the manager.
    cols[c.Location]->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int) {
        GuardUi([&] {
            if (EditStatus() != shell::esNone)
                PickSite(true);
        });
    };
    // sorting, colours and footers are the document core's (DocLineEntry.h)
}

void TOutLibForm::RegisterRights(organisation::TRightsControlList &rights)
{
    const TOutLineColumns &c = DocModuleRow(m_module).kind == okIssue ? IssueLineColumns() : ReturnLineColumns();
    // A target of "price" or "amount" ties the right to that figure's grid column. Any other text
    // is looked up as a command id, and an empty target registers the right with no command
    // attached.
    for (const TOutRight &r : m_rightRows) {
        const QString target = QString::fromLatin1(r.target);
        if (target == QLatin1String("price")) {
            document::AddFigureRight(rights, m_module, document::TFigure::Price, m_lineGrid, c.Price);
        } else if (target == QLatin1String("amount")) {
            document::AddFigureRight(rights, m_module, document::TFigure::Amount, m_lineGrid, c.Amount);
        } else {
            rights.AddRight(Utf8(r.code), Utf8(r.name), target.isEmpty() ? nullptr : Command(target), Utf8(r.mark));
        }
    }
}

bool TOutLibForm::ExchangeHeader(int direction, db::TIoObject *record)
{
    // A record of another class, or none, is refused with false before any edit or field is
    // touched.
    auto *h = qobject_cast<TOutLib *>(record);
    if (!h)
        return false;
    // Direction 0 reads the screen into the record; any other value shows the record on the
    // screen.
    if (direction == 0) {
        // every field the form shows is stored
        h->OutLibNo = edtRecNo->text().trimmed();
        h->OrgOutLibNo = edtOrgRecNo->text().trimmed();
        h->RecName = edtRecName->text().trimmed();
        h->MatStaff = edtMatStaff->text().trimmed();
        h->Department = edtDepartment->text().trimmed();
        h->Handled = edtHandled->text().trimmed();
        h->Site = edtSite->text().trimmed();
        // The document date is stored as midnight of the chosen day, without a time of day.
        h->OutLibDate = QDateTime(dtpDate->date(), QTime(0, 0));
        h->Remark = mmoRemark->text().trimmed();
        h->LibNo = edtLibNo->text().trimmed();
        return true;
    }
    edtRecNo->setText(h->OutLibNo);
    edtOrgRecNo->setText(h->OrgOutLibNo);
    edtRecName->setText(h->RecName);
    edtMatStaff->setText(h->MatStaff);
    edtDepartment->setText(h->Department);
    edtHandled->setText(h->Handled);
    edtSite->setText(h->Site);
    // A record without a valid date shows today's date of this computer, and that date is stored
    // if the record is then saved from the screen.
    dtpDate->setDate(h->OutLibDate.isValid() ? h->OutLibDate.date() : QDate::currentDate());
    mmoRemark->setText(h->Remark);
    edtLibNo->setText(h->LibNo);
    // Showing a header also replaces the context of the lines: the default depot is set first,
    // then the lines are loaded by the record's number.
    if (m_man) {
        m_man->SetDefaultDepot(h->LibNo);
        m_man->LoadLines(h->OutLibNo);
    }
    return true;
}

void TOutLibForm::ClearHeader()
{
    // The null tests allow a call before BuildHeader has made the edits.
    for (QLineEdit *e :
         {edtRecNo, edtOrgRecNo, edtRecName, edtMatStaff, edtDepartment, edtHandled, edtSite, mmoRemark, edtLibNo})
        if (e)
            e->clear();
    // A fresh header starts with the server's date, so the documents of several workstations do
    // not depend on their own clocks.
    if (dtpDate)
        dtpDate->setDate(GetServerDate(m_man ? m_man->DbOp() : nullptr).date());
    m_staffId.clear();
    m_departmentId.clear();
}

void TOutLibForm::SetDocNo(const QString &number)
{
    edtRecNo->setText(number);
}

void TOutLibForm::StartNewDocument(const QString &number)
{
    // Set ahead of the copy test, so a copy gets its new number here as well and does not keep the
    // original number of the document it was copied from.
    edtOrgRecNo->setText(number);
    if (CopyingDocument()) {
        // a copy keeps the header and the lines as shown; an issue's lines take their batches anew at the save
        if (m_man && DocModuleRow(m_module).kind == okIssue)
            FillColumn(m_lineGrid, m_man->LineColumns().BatchNo, QString());
        return;
    }
    // Without a manager or an open project the depot starts empty.
    const QString depot = m_man && m_man->Project() ? m_man->Project()->LibNo : QString();
    edtLibNo->setText(depot);
    if (m_man)
        edtHandled->setText(m_man->UserName());
}

void TOutLibForm::EnableHeader(bool enabled)
{
    // The base runs first, so that the three edits below end up disabled whatever it does with
    // them.
    document::TDocModuleForm::EnableHeader(enabled);
    // never typed: the number, the receiver (set by its picker) and the department
    for (QLineEdit *e : {edtRecNo, edtMatStaff, edtDepartment})
        if (e)
            e->setEnabled(false);
}

QList<document::TDocCommand> TOutLibForm::StateCommands()
{
    return document::MaintenanceCommands();
}

bool TOutLibForm::RunCommand(const QString &id)
{
    // The result tells whether the command was dealt with here, not whether it succeeded: a
    // refused approval or a "No" to the question still returns true, and only an unknown id or a
    // missing manager gives false.
    TCollarMatMan *man = OutManager();
    if (!man)
        return false;
    if (id == QLatin1String("print1")) {
        PrintStoredDocument(shell::TDataReport::OutLib);
        return true;
    }
    // Both commands work on the selected documents and differ in the status they set: 0 for
    // "clearaudit", 2 for "batchaudit".
    if (id == QLatin1String("clearaudit") || id == QLatin1String("batchaudit")) {
        if (man->SetAuditStatusOfSelected(id == QLatin1String("clearaudit") ? 0 : 2))
            ShowAuditState();
        return true;
    }
    if (id == QLatin1String("audit")) {
        if (man->AuditDocument()) {
            SetEditStatus(shell::esNone); // the commands follow the new state
            ShowAuditState();
        }
        return true;
    }
    if (id == QLatin1String("unaudit")) {
        if (AskBox(QStringLiteral("确定反审核？")) != mrYes)
            return true;
        // Leaving the edit state and showing the new approval state follow success only; after a
        // refusal the form stays as it was.
        if (man->UnauditDocument()) {
            SetEditStatus(shell::esNone);
            ShowAuditState();
        }
        return true;
    }
    return false;
}

// Stops at the first failing field with one hint, so the user sees the problems one at a time. The
// handler is tested only if the caller asks for it.
bool TOutLibForm::CheckHeader(bool needsHandler)
{
    if (edtRecNo->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("单据编号有误，请取消此单据重新增加！"));
        return false;
    }
    if (needsHandler && edtHandled->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请输入经办人！"));
        return false;
    }
    if (edtMatStaff->text().trimmed().isEmpty()) {
        HintBox(Utf8(m_texts.staffHint));
        return false;
    }
    if (!dtpDate->date().isValid()) {
        HintBox(Utf8(m_texts.dateHint));
        return false;
    }
    return true;
}

QList<QPair<QString, QString>> TOutLibForm::HeaderPrintVariables(const QString &numberName, const QString &dateName,
                                                                 const QString &dateFormat, const QString &staffName)
{
    // The values below come from the edits as they stand on the screen; only the document's maker
    // (制单员) is read from the focused header record, and it is empty without one.
    auto *h = m_man ? qobject_cast<TOutLib *>(m_man->FocusedHeader()) : nullptr;
    const QString depot = edtLibNo->text().trimmed();
    QList<QPair<QString, QString>> vars = {
        {numberName, edtRecNo->text().trimmed()},
        {QStringLiteral("原始单号"), edtOrgRecNo->text().trimmed()},
        {QStringLiteral("单据名称"), edtRecName->text().trimmed()},
        {QStringLiteral("经办人"), edtHandled->text().trimmed()},
        {dateName, dtpDate->date().toString(dateFormat)},
        {staffName, edtMatStaff->text().trimmed()},
        {QStringLiteral("备注"), mmoRemark->text()},
        {QStringLiteral("施工部位"), edtSite->text().trimmed()},
        {QStringLiteral("仓库号"), depot},
        {QStringLiteral("仓库名"), Workspace() ? Workspace()->DepotName(depot) : QString()},
        {QStringLiteral("领料部门"), edtDepartment->text().trimmed()},
        {QStringLiteral("材料金额"),
         QString::number(SumColumn(m_lineGrid, m_man ? m_man->LineColumns().Amount : -1), 'f', 2)},
        {QStringLiteral("制单员"), h ? h->OpUser : QString()},
    };
    // The project's number and name are added only while a project is open; otherwise these two
    // variables are absent, not empty.
    if (m_man && m_man->Project()) {
        vars << qMakePair(QStringLiteral("工程编号"), m_man->Project()->ProNo)
             << qMakePair(QStringLiteral("工程名称"), m_man->Project()->Name);
    }
    // the owner-supplied return to store prints no approval history
    if (m_man && m_module != document::TDocModule::PartyAReturnToStore)
        vars << qMakePair(QStringLiteral("审批信息"), GetAuditInfoText(DocModuleRow(m_module).ApprovalId(),
                                                                       edtRecNo->text().trimmed(), m_man->DbOp()));
    return vars;
}

// ---- pickers -------------------------------------------------------------------------------------------------

void TOutLibForm::PickReceiver()
{
    TCollarMatMan *man = OutManager();
    if (!man || !Workspace())
        return;
    // issues of a user who holds "279-1" take the receiver by fingerprint
    const bool byFingerprint = man->IsIssue() && man->HoldsRight(QStringLiteral("279-1"));
    QObject *picked = shell::ServiceObject<QObject>(Workspace()->GetBasicService(
        byFingerprint ? shell::TBasicService::PickEmployeeByFingerprint : shell::TBasicService::PickEmployee));
    // Nothing picked leaves the receiver and department as they were.
    if (!picked)
        return;
    // The values are read as properties by name, so a property the object does not have gives an
    // empty text without an error.
    m_staffId = picked->property("ID").toString();
    edtMatStaff->setText(picked->property("Name").toString());
    edtDepartment->setText(picked->property("DepartName").toString());
}

void TOutLibForm::PickDepartment()
{
    QString id, name;
    if (Workspace() && Workspace()->PickDepartment(id, name)) {
        m_departmentId = id;
        edtDepartment->setText(name);
    }
}

void TOutLibForm::PickHandler()
{
    QString id, name;
    // The handler is stored as a name, so the picked id is not kept.
    if (Workspace() && Workspace()->PickEmployee(id, name))
        edtHandled->setText(name);
}

void TOutLibForm::PickDepot()
{
    QString libNo, name;
    if (!Workspace() || !Workspace()->PickDepot(libNo, name))
        return;
    edtLibNo->setText(libNo);
    if (m_man) {
        // The manager is told as well as the grid, so its default depot agrees with the header.
        // The depot column is filled without asking, unlike the place of use in PickSite.
        m_man->SetDefaultDepot(libNo);
        FillColumn(m_lineGrid, m_man->LineColumns().LibNo, libNo);
    }
}

void TOutLibForm::PickSite(bool intoFocusedLine)
{
    TCollarMatMan *man = OutManager();
    if (!man || !man->DbOp())
        return;
    QString site;
    // Leaving the dialog without a choice ends here, before any text is changed and before the
    // question below.
    if (!ChooseFromDataSet(man->OpenSiteChoices(), site, this))
        return;
    const TOutLineColumns &c = man->OutColumns();
    if (intoFocusedLine) {
        // With no focused line nothing is written at this point, but the question below still
        // follows and a Yes fills the column.
        if (TdxTreeListNode *node = m_lineGrid->focusedNode())
            node->setValue(c.Location, site);
    } else {
        edtSite->setText(site);
    }
    // Asked for the header's picker as well as for a line's. On Yes the place goes into the whole
    // column, replacing places chosen line by line before.
    if (AskBox(QStringLiteral("是否填写到全部明细？")) == mrYes)
        FillColumn(m_lineGrid, c.Location, site);
}

} // namespace senvara::out
