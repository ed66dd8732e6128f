/*
 * Carries out what the user does with fees: listing, adding, changing, deleting and picking. The
 * records are held per grid, so the tab and the payment picker each have their own list, and
 * m_grid says which one the methods work on at the moment. Database work on fees goes through the
 * store functions, around which this code puts the rights check, the messages and the grid rows.
 * Rows are changed only after the store has reported success. The dialogs are reached through
 * EditFee and RunPicker; while these are unset, adding, changing and the payment picker do
 * nothing.
 */
#include "projectcost/OtherFeeMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RecNo.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/MessageBoxes.h"
#include "projectcost/ProjectVisibility.h"
#include "shell/DocumentMan.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridDecimal.h"

#include <QDialog>
#include <QScopeGuard>

using namespace senvara::platform;

namespace senvara::projectcost {

// Rounds a readable amount to cents, so 12.346 becomes 12.35. The dialog's display and its save
// both come through here and thus agree. When Ok is false the value has not been rounded and
// should not be used.
TAmountText ParseAmount(const QString &text)
{
    TAmountText amount = util::ParseTypedNumber(text);
    if (amount.Ok)
        amount.Value = toolkit::RoundValue(2, amount.Value);
    return amount;
}

TOtherFeeMan::TOtherFeeMan(shell::TDocumentMan &workspace) : TWorkspaceManager(workspace) {}

TOtherFeeMan::~TOtherFeeMan() = default;

void TOtherFeeMan::EnsureTables()
{
    if (DbOp())
        TOtherFeeTable(DbOp()).EnsureSchema();
}

db::TIntfDbOp *TOtherFeeMan::DbOp() const
{
    return Workspace().DbOp();
}

void TOtherFeeMan::SetGrid(TdxTreeList *grid)
{
    // The first time a grid is seen it gets an empty record list and a connection that drops this
    // list when the grid is destroyed. Later calls skip both, so the connection is not made twice.
    // The lambda uses the pointer only as a key, as the grid is already being destroyed then.
    if (grid && !m_records.count(grid)) {
        m_records[grid];
        connect(grid, &QObject::destroyed, this, [this, grid] { m_records.erase(grid); });
    }
    // Null is allowed and means that no grid is current; the public methods that need one then
    // return false.
    m_grid = grid;
}

void TOtherFeeMan::SetPickerWindow(std::unique_ptr<QDialog> window)
{
    m_pickerWindow = std::move(window);
}

void TOtherFeeMan::DefineColumns(TdxTreeList &grid)
{
    using K = TdxColumnKind;
    // The position in this list is the column's index, so the order must match the of... constants
    // used to address the columns here and in WriteRow.
    const QList<QPair<const char *, K>> columns = {
        {"ID", K::Text},           {"序号", K::Text},      {"费用编号", K::Text}, {"所属工程", K::Text},
        {"费用名称", K::Text},     {"费用类型", K::Combo}, {"金额", K::Currency}, {"已付金额", K::Currency},
        {"未付金额", K::Currency}, {"收款方", K::Text},    {"经办人", K::Text},   {"编制时间", K::Text},
        {"备注", K::Text}};
    for (const auto &c : columns)
        grid.addColumn(QString::fromUtf8(c.first), c.second)->setReadOnly(true);
    grid.column(ofID)->setVisible(false);
    grid.column(ofKind)->setItems({QStringLiteral("运费"), QStringLiteral("其他费用")});
    for (int c : {ofTotal, ofPayable, ofUnpaid}) {
        grid.column(c)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid.column(c)->setSummary(true);
    }
    ShowAmountsInCents(grid);
    // rows are shown whole, one at a time; what is typed into a cell is not kept
    grid.setOption(aoEditing, false);
    grid.setOption(aoMultiSelect, false);
    grid.setOption(aoRowSelect, true);
    grid.setShowFooter(true);
    // the footers sum the three amounts ("0.00"); a sort keeps 序号 the row position
    grid.OnIsExistFooterCell = [](TdxTreeList *, int column, bool &exist) {
        exist = column == ofTotal || column == ofPayable || column == ofUnpaid;
    };
    grid.OnGetFooterCellText = nullptr;
    // Works on the grid it is given, not on m_grid, because the sorted grid need not be the
    // manager's current one.
    grid.OnColumnSorted = [](TdxTreeList *g) {
        for (int i = 0; i < g->count(); ++i)
            g->item(i)->setText(ofSeq, QString::number(i + 1));
    };
}

void TOtherFeeMan::ShowAmountsInCents(TdxTreeList &grid)
{
    for (int c : {ofTotal, ofPayable, ofUnpaid}) {
        grid.column(c)->setDecimalPlaces(2);
        grid.column(c)->setDisplayFormat(QStringLiteral("0.00"));
    }
}

std::vector<std::unique_ptr<TOtherFee>> &TOtherFeeMan::RecordsOf(TdxTreeList *grid)
{
    // Looking up an unknown grid would create its entry, and SetGrid would then skip the
    // connection that removes it. A grid must therefore go through SetGrid first.
    return m_records[grid];
}

// The row keeps only a bare pointer to the fee, so the fee must stay alive in RecordsOf as long as
// the row exists. The column 序号 is not written here; Renumber has to follow when rows are added.
void TOtherFeeMan::WriteRow(TdxTreeListNode *node, TOtherFee *fee, const QString &proName)
{
    node->setText(ofID, fee->ID);
    node->setText(ofRecNo, fee->RecNo);
    node->setText(ofProName, proName);
    node->setText(ofFeeName, fee->FeeName);
    node->setText(ofKind, fee->Kind);
    node->setValue(ofTotal, fee->Total);
    node->setValue(ofPayable, fee->Payable);
    node->setValue(ofUnpaid, fee->Unpaid());
    node->setText(ofPayee, fee->Payee);
    node->setText(ofHandled, fee->Handled);
    node->setText(ofEditDate,
                  fee->EditDate.isValid() ? fee->EditDate.date().toString(QStringLiteral("yyyy-MM-dd")) : QString());
    node->setText(ofRemark, fee->Remark);
    node->setRecord(fee);
}

void TOtherFeeMan::Renumber()
{
    for (int i = 0; i < m_grid->count(); ++i)
        m_grid->item(i)->setText(ofSeq, QString::number(i + 1));
}

bool TOtherFeeMan::ListFees(const TOtherFeeSearch &search)
{
    if (!m_grid || !DbOp())
        return false;
    // Everything is read into this local list before the grid is touched, so a failed read leaves
    // the old rows and records in place.
    std::vector<TListedFee> fees;
    try {
        // only the projects the user may see
        TOtherFeeSearch visible = search;
        // Replaces whatever project list the caller put into the search, so no caller can widen
        // the listing beyond the user's projects.
        visible.Projects = VisibleProjectNumbers(DbOp(), Workspace().LoggedInUser());
        fees = ReadOtherFees(*DbOp(), visible);
    } catch (const db::EDatabaseError &e) {
        ErrorBox(e.message());
        return false;
    }
    std::vector<std::unique_ptr<TOtherFee>> &records = RecordsOf(m_grid);
    m_grid->beginUpdate();
    // The rows go before the records, because each row points to its record.
    m_grid->clearNodes();
    records.clear();
    for (TListedFee &listed : fees) {
        WriteRow(m_grid->add(), listed.Fee.get(), listed.ProName);
        // Moving the unique_ptr does not move the fee itself, so the pointer just written into the
        // row stays valid.
        records.push_back(std::move(listed.Fee));
    }
    Renumber();
    m_grid->endUpdate();
    return true;
}

TOtherFee *TOtherFeeMan::FocusedFee() const
{
    TdxTreeListNode *node = m_grid ? m_grid->focusedNode() : nullptr;
    return node ? node->recordAs<TOtherFee>() : nullptr;
}

bool TOtherFeeMan::HoldsFeeRight() const
{
    const organisation::TSysUser *user = Workspace().LoggedInUser();
    // With nobody logged in there is no right.
    return user && organisation::IsRightHeld(user->Permission, QString::fromLatin1(kFeeRight));
}

// Stores one fee and returns true only if the store accepted it. A refusal is shown here, so the
// dialog merely stays open on false. The right is tested here as well as in AddFee and ModifyFee,
// so a direct call is checked too.
bool TOtherFeeMan::SaveFee(TOtherFee &fee, const TOtherFee *opened)
{
    if (!DbOp())
        return false;
    if (!HoldsFeeRight()) {
        HintBox(QStringLiteral("没有此功能的权限！"));
        return false;
    }
    // the projects the user may see, read inside the save's transaction: the lists show the fees of no others
    const auto allowed = [this](const QString &proNo) {
        return ProjectShown(VisibleProjectNumbers(DbOp(), Workspace().LoggedInUser()), proNo);
    };
    const TFeeWrite written = StoreOtherFee(*DbOp(), fee, opened, allowed);
    if (!written.Refusal.isEmpty())
        HintBox(written.Refusal);
    return written.Ok;
}

// The two lists belong together: shown holds, at the same position, the record of the row whose ID
// is in ids, as DeleteFees builds them.
bool TOtherFeeMan::DeleteFeesByID(const QStringList &ids, const QList<const TOtherFee *> &shown)
{
    if (!DbOp() || ids.isEmpty())
        return false;
    if (!HoldsFeeRight()) {
        HintBox(QStringLiteral("没有此功能的权限！"));
        return false;
    }
    const TFeeWrite written = RemoveOtherFees(*DbOp(), ids, shown);
    if (!written.Refusal.isEmpty())
        HintBox(written.Refusal);
    return written.Ok;
}

bool TOtherFeeMan::AddFee()
{
    if (!m_grid || !EditFee)
        return false;
    if (!HoldsFeeRight()) {
        HintBox(QStringLiteral("没有此功能的权限！"));
        return false;
    }
    auto fee = std::make_unique<TOtherFee>();
    // The ID is given before the dialog opens, so the save already finds it in the fee. A
    // cancelled dialog simply drops the fee with its ID.
    fee->ID = db::NewObjectID();
    if (!EditFee(*this, *fee, nullptr))
        return false;
    // The row goes to the top while the record is appended at the end of its list. The orders may
    // differ, because a row finds its record by pointer and not by position.
    TdxTreeListNode *node = m_grid->addFirst();
    WriteRow(node, fee.get(), GetProjectName(fee->ProNo));
    RecordsOf(m_grid).push_back(std::move(fee));
    Renumber();
    m_grid->setFocusedNode(node);
    HintBox(QStringLiteral("保存成功！"));
    return true;
}

bool TOtherFeeMan::ModifyFee()
{
    TOtherFee *fee = FocusedFee();
    if (!fee || !EditFee)
        return false;
    if (!HoldsFeeRight()) {
        HintBox(QStringLiteral("没有此功能的权限！"));
        return false;
    }
    // the dialog works on a copy: the listed record changes only with what was stored
    std::unique_ptr<TOtherFee> work = fee->CloneAs<TOtherFee>();
    if (!work || !EditFee(*this, *work, fee))
        return false;
    // Copies into the existing object and does not replace it, so the row's pointer and the entry
    // in RecordsOf stay valid.
    fee->CopyFrom(*work);
    // Relies on the focus still being on the row that was opened, as the dialog is modal.
    WriteRow(m_grid->focusedNode(), fee, GetProjectName(fee->ProNo));
    HintBox(QStringLiteral("保存成功！"));
    return true;
}

bool TOtherFeeMan::DeleteFees()
{
    if (!m_grid || !m_grid->focusedNode())
        return false;
    // a user who may not delete is told before being asked
    if (!HoldsFeeRight()) {
        HintBox(QStringLiteral("没有此功能的权限！"));
        return false;
    }
    if (AskDestructive(QStringLiteral("确定删除？")) == mrNo)
        return false;
    // Without a selection the focused row is deleted; the check at the top has made sure there is
    // one.
    QList<TdxTreeListNode *> rows = m_grid->selectedNodes();
    if (rows.isEmpty())
        rows << m_grid->focusedNode();
    QStringList ids;
    QList<const TOtherFee *> shown;
    // IDs and records are collected while the rows still exist, in the same order in both lists.
    for (TdxTreeListNode *row : rows) {
        ids << row->text(ofID);
        shown << row->recordAs<TOtherFee>();
    }
    if (!DeleteFeesByID(ids, shown))
        return false;
    // the rows go once the deletion is committed
    m_grid->deleteNodes(rows);
    // Closes the gap in 序号: when row 2 of 3 is deleted, the former row 3 becomes 2. The records of
    // deleted rows stay in RecordsOf, without a row, until the next ListFees clears them.
    Renumber();
    HintBox(QStringLiteral("删除成功！"));
    return true;
}

bool TOtherFeeMan::NewFeeNumber(QString &number)
{
    if (!DbOp())
        return false;
    // the open project's number prefix; a fee added while no project is open (its project is chosen in the dialog)
    // is numbered without one
    organisation::TProjectInfo *project = Project();
    const QString prefix = project && !project->ProNo.trimmed().isEmpty() ? project->RecNo.trimmed() : QString();
    const QString stem = QStringLiteral("QTF-") + prefix + toolkit::GetServerDateStamp(DbOp());
    QString error;
    // a failing reservation is tried again from the next serial, a few times, then given up with its reason
    for (int attempt = 1; attempt <= kNumberAttempts; ++attempt) {
        // The first attempt ends in 001, the second in 002. With the prefix P7 the first candidate
        // is QTF-P7, then the server's date stamp, then 001.
        QString candidate = stem + shell::PadWithZeros(attempt, 3);
        // pending until the save confirms it: given again when this program ends without saving the fee
        if (shell::ReserveDocumentNumber(*DbOp(), candidate, &error, true)) {
            number = candidate;
            return true;
        }
    }
    // Shows the reason left by the last attempt.
    ErrorBox(QStringLiteral("费用编号生成失败！") + error);
    return false;
}

bool TOtherFeeMan::FreeFeeNumber(const QString &number)
{
    // A blank number is refused here and never reaches the workspace.
    return !number.trimmed().isEmpty() && Workspace().FreeNumber(number.trimmed());
}

QStringList TOtherFeeMan::GetFeeKinds()
{
    return DbOp() ? StoredFeeValues(*DbOp(), QStringLiteral("KIND")) : QStringList();
}

QStringList TOtherFeeMan::GetPayees()
{
    return DbOp() ? StoredFeeValues(*DbOp(), QStringLiteral("PAYEE")) : QStringList();
}

bool TOtherFeeMan::PickProject(QString &proNo, QString &name)
{
    // the picker takes only a project whose fees the lists show: a group project the user may not see is there
    // only as the way to the projects below it
    std::optional<QSet<QString>> visible;
    try {
        visible = VisibleProjectNumbers(DbOp(), Workspace().LoggedInUser());
    } catch (const db::EDatabaseError &e) {
        ErrorBox(e.message());
        // Without the list of visible projects the picker is not opened at all, as it could not
        // tell which projects may be chosen.
        return false;
    }
    const auto pickable = [&visible](const organisation::TProjectInfo &project) {
        return ProjectShown(visible, project.ProNo);
    };
    // A confirmed pick whose project has no number counts as no pick. The two outputs may have
    // been changed by then, so callers must use them only when the result is true.
    if (!Workspace().PickProject(proNo, name, pickable) || proNo.trimmed().isEmpty())
        return false;
    proNo = proNo.trimmed();
    return true;
}

bool TOtherFeeMan::PickHandler(QString &employeeId, QString &name)
{
    return Workspace().PickEmployee(employeeId, name);
}

QString TOtherFeeMan::GetProjectName(const QString &proNo)
{
    if (proNo.trimmed().isEmpty() || !DbOp())
        return {};
    try {
        return DbOp()
            ->QueryValue(QStringLiteral("SELECT NAME FROM tbProjectInfo WHERE PRONO=?"), {proNo.trimmed()})
            .toString()
            .trimmed();
    } catch (const db::EDatabaseError &) {
        // The name is only for display, so a failed read gives an empty one without a message.
        // AddFee and ModifyFee call this after the save, and a stored fee still gets its row.
        return {};
    }
}

void TOtherFeeMan::LocateDocument(const QString &, const QString &, const QString &docNo)
{
    // Lists without the panel's criteria first, so a fee that an earlier search had left out can
    // be found. Success also means that m_grid is set, which the loop needs.
    if (!ListFees())
        return;
    // Focuses the first row with this number. When there is none, the full list simply stays.
    for (int i = 0; i < m_grid->count(); ++i)
        if (m_grid->item(i)->text(ofRecNo) == docNo.trimmed()) {
            m_grid->setFocusedNode(m_grid->item(i));
            m_grid->makeNodeVisible(m_grid->item(i));
            return;
        }
}

void TOtherFeeMan::ShowPaymentPicker(const TPaymentPick &pick, QObject *payManager)
{
    if (!RunPicker)
        return;
    // whatever happens in the picker, the tab's grid is the manager's grid again afterwards
    TdxTreeList *before = m_grid;
    // The field is set directly, without SetGrid: the earlier grid already has its entry in
    // m_records, and it may also be null. The guard acts on every way out, an exception included.
    const auto restore = qScopeGuard([this, before] { m_grid = before; });
    RunPicker(*this, pick, payManager);
}

} // namespace senvara::projectcost
