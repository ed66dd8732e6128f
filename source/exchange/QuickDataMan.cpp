// The worksheet manager (QuickDataMan.h): the sheet list, a sheet's rows, the row commands, the save and the
// deletion of a sheet, and the runs over the stock documents.
#include "exchange/QuickDataMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "DB/Engine/RowLock.h"
#include "exchange/QuickDataTable.h"
#include "exchange/QuickRows.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "toolkit/GridSetup.h"

#include <QSet>
#include <cmath>

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::document;

namespace senvara::exchange {

QDate EarliestQuickDate()
{
    return QDate(1990, 1, 1);
}

TQuickDataMan::TQuickDataMan(shell::TDocumentMan *workspace, QObject *parent) : QObject(parent), m_workspace(workspace)
{}

TQuickDataMan::~TQuickDataMan()
{
    // the grids' rows point at the tables' records
    if (m_rows)
        m_rows->clearNodes();
    if (m_sheets)
        m_sheets->clearNodes();
}

// Null without a workspace; Reload, SaveSheet and DeleteSheet test the result before they touch a
// table.
TIntfDbOp *TQuickDataMan::DbOp() const
{
    return m_workspace ? m_workspace->DbOp() : nullptr;
}

// The order of the addColumn calls has to be that of scRecName, scProName, scDate and scID, the
// indexes by which LoadSheetList fills the cells. A column put in between shifts the ones after
// it.
void TQuickDataMan::DefineSheetColumns(TdxTreeList *grid)
{
    grid->clearColumns();
    grid->addColumn(QStringLiteral("单据名称"));
    grid->addColumn(QStringLiteral("工程名称"));
    grid->addColumn(QStringLiteral("日期"));
    // Hidden, but needed: SaveSheet and DeleteSheet find a sheet again by this cell after the list
    // was rebuilt and its nodes replaced.
    grid->addColumn(QStringLiteral("ID"))->setVisible(false);
    for (int i = 0; i < grid->columnCount(); ++i)
        grid->column(i)->setReadOnly(true);
    grid->setOption(aoEditing, false);
}

// ---- sheets ---------------------------------------------------------------------------------------------------

void TQuickDataMan::Reload()
{
    TIntfDbOp *db = DbOp();
    // Done before the connection is tested, so that without a database no header or rows of the
    // previous sheet stay on the form.
    ClearSheet();
    if (!db)
        return;
    EnsureQuickTables(*db);
    // The nodes of both grids go before the tables are replaced below, because they hold pointers
    // to the records of the old ones.
    if (m_rows)
        m_rows->clearNodes();
    if (m_sheets)
        m_sheets->clearNodes();
    m_sheetTable = TIoTable::Create<TQuickDataTable>(db);
    m_rowTable = TIoTable::Create<TQuickDataDetailTable>(db);
    // The condition matches no row. The table is opened all the same, so that a new sheet can take
    // records from it before any stored sheet was shown.
    m_rowTable->Open(QStringLiteral("1<>1"));
    // Has to precede LoadSheetList, which looks up the project of each sheet: the first lookup
    // then reads the projects anew, not from the previous load.
    m_projectsRead = false;
    LoadSheetList();
    m_editState = qsBrowse;
    if (m_sheets && m_sheets->count() > 0) {
        // The focus is set first because FocusedSheet reads it; ShowSheet then fills the header
        // and the rows of the newest sheet.
        m_sheets->setFocusedNode(m_sheets->item(0));
        ShowSheet(FocusedSheet());
    }
}

void TQuickDataMan::LoadSheetList()
{
    if (!m_sheetTable || !m_sheets)
        return;
    // The nodes go before the table is closed, since each points at one of its records.
    m_sheets->clearNodes();
    m_sheetTable->Close();
    // Newest date first, sheets of one day by ID. The condition is always true and serves to carry
    // the ORDER BY.
    m_sheetTable->Open(QStringLiteral("1=1 ORDER BY RECDATE DESC, ID"));
    m_sheets->beginUpdate();
    for (TIoObject *r = m_sheetTable->FirstRecord(true); r; r = m_sheetTable->NextRecord(true)) {
        auto *sheet = qobject_cast<TQuickData *>(r);
        TdxTreeListNode *node = m_sheets->add();
        node->setValue(scRecName, sheet->RecName);
        // Blank when the project is unknown or disabled; the sheet is listed all the same and
        // keeps its project number.
        node->setValue(scProName, LookupProject(sheet->ProNo));
        node->setValue(scDate, sheet->RecDate.date().toString(QStringLiteral("yyyy-MM-dd")));
        node->setValue(scID, sheet->ID);
        // The link FocusedSheet follows back from the list to the record.
        node->setRecord(sheet);
    }
    m_sheets->endUpdate();
    toolkit::PrepareTreeList(m_sheets, true);
}

// Null when there is no list or nothing is focused. The record belongs to m_sheetTable, which
// LoadSheetList closes and reads again, so SaveSheet and DeleteSheet copy the ID before they call
// it.
TQuickData *TQuickDataMan::FocusedSheet() const
{
    return m_sheets && m_sheets->focusedNode() ? m_sheets->focusedNode()->recordAs<TQuickData>() : nullptr;
}

// Empties the header, the pending deletions and the rows, but leaves m_editState to the caller:
// ShowSheet sets browse, NewSheet sets new. With m_shownSheetId empty, RefreshRows does nothing
// until a stored sheet is loaded.
void TQuickDataMan::ClearSheet()
{
    Header = TQuickSheetHeader{QDate::currentDate(), {}, {}, {}, {}};
    m_deletedIds.clear();
    m_shownSheetId.clear();
    if (m_rows)
        m_rows->clearNodes();
}

// Ends any editing without saving: the rows marked for deletion are forgotten with the rest, so
// they stay stored. A null sheet leaves an empty form with today's date.
void TQuickDataMan::ShowSheet(TQuickData *sheet)
{
    m_editState = qsBrowse;
    ClearSheet();
    if (!sheet)
        return;
    Header.RegDate = sheet->RecDate.date();
    Header.Handled = sheet->Handled;
    Header.ProNo = sheet->ProNo;
    Header.ProName = LookupProject(sheet->ProNo);
    Header.RecName = sheet->RecName;
    LoadSheetRows(sheet->ID);
}

// Loads the rows alone and leaves the header as it is, which lets RefreshRows use it after a run.
// Edits not yet saved are lost with the nodes.
void TQuickDataMan::LoadSheetRows(const QString &sheetId)
{
    TIntfDbOp *db = DbOp();
    m_deletedIds.clear();
    m_shownSheetId = sheetId.trimmed();
    if (!m_rows || !db)
        return;
    // Again the nodes before the table: the assignment below frees the records they point at.
    m_rows->clearNodes();
    m_rowTable = TIoTable::Create<TQuickDataDetailTable>(db);
    // SEQ comes last, so rows are shown by date and original number first and the typed order only
    // decides among equals. After a save a row may therefore stand elsewhere than where it was
    // entered.
    m_rowTable->Open(QStringLiteral("MASTERID=? ORDER BY INDATE, ORGRECNO, SEQ"), {m_shownSheetId});
    // the materials' texts as the library holds them now
    QHash<QString, QStringList> materials;
    // One query for the materials of the whole sheet rather than one for each row. The key is the
    // ID trimmed and in upper case, and the lookup below treats ResID the same way, so \"ab1 \"
    // and \"AB1\" meet.
    if (std::unique_ptr<TDataSet> ds = db->OpenQuery(
            QStringLiteral("SELECT ID, RESNO, NAME, SPEC, UNT FROM TBRESOURCE WHERE ID IN (SELECT RESID FROM "
                           "tbQuickDataDetail WHERE MASTERID=?)"),
            {m_shownSheetId})) {
        for (ds->First(); !ds->Eof(); ds->Next())
            materials.insert(
                ds->Value(0).toString().trimmed().toUpper(),
                {ds->Value(1).toString(), ds->Value(2).toString(), ds->Value(3).toString(), ds->Value(4).toString()});
    }
    m_rows->beginUpdate();
    for (TIoObject *r = m_rowTable->FirstRecord(true); r; r = m_rowTable->NextRecord(true)) {
        auto *row = qobject_cast<TQuickDataDetail *>(r);
        TdxTreeListNode *node = m_rows->add();
        FillQuickRow(node, row);
        // a row is named by the 序号 it is shown with (a failed run names its rows by it)
        row->Seq = m_rows->count();
        const auto it = materials.constFind(row->ResID.trimmed().toUpper());
        if (it != materials.constEnd()) {
            node->setValue(qcResNo, it->at(0));
            node->setValue(qcResName, it->at(1));
            node->setValue(qcSpec, it->at(2));
            node->setValue(qcUnt, it->at(3));
            MarkRow(node, false);
        } else {
            // a material the library no longer holds: the row stays, red, until another material is chosen
            MarkRow(node, true);
        }
    }
    m_rows->endUpdate();
    toolkit::PrepareTreeList(m_rows);
}

// Gives the name of a project, and its RECNO through prefix when the caller asks. An unknown,
// disabled or blank number gives an empty string and leaves prefix untouched, so the caller has to
// initialise it.
QString TQuickDataMan::LookupProject(const QString &proNo, QString *prefix)
{
    TIntfDbOp *db = DbOp();
    if (!m_projectsRead && db) {
        // Set before the query, so a query that fails is not repeated for each sheet of the list;
        // Reload resets the flag.
        m_projectsRead = true;
        m_projects.clear();
        // A DISABLE that is NULL counts as 0, that is, as a project in use.
        if (std::unique_ptr<TDataSet> ds = db->OpenQuery(
                QStringLiteral("SELECT PRONO, NAME, RECNO FROM TBPROJECTINFO WHERE COALESCE(DISABLE,0)<>1"))) {
            for (ds->First(); !ds->Eof(); ds->Next())
                m_projects.insert(ds->Value(0).toString().trimmed().toUpper(),
                                  {ds->Value(1).toString(), ds->Value(2).toString()});
        }
    }
    const auto it = m_projects.constFind(proNo.trimmed().toUpper());
    if (it == m_projects.constEnd() || proNo.trimmed().isEmpty())
        return QString();
    if (prefix)
        *prefix = it->second;
    return it->first;
}

void TQuickDataMan::NewSheet(const QString &userName)
{
    // Must come first: it empties Header, so the user name set below would be lost otherwise. The
    // focus in the sheet list is not moved, which is why SaveSheet does not ask FocusedSheet for a
    // new sheet.
    ClearSheet();
    m_editState = qsNew;
    Header.Handled = userName;
    AddRow();
    if (m_rows)
        toolkit::PrepareTreeList(m_rows);
}

// ---- rows -------------------------------------------------------------------------------------------------------

TdxTreeListNode *TQuickDataMan::AddRow()
{
    if (!m_rows)
        return nullptr;
    // The node has neither an ID nor a record yet; CollectRows gives it both when the sheet is
    // saved.
    TdxTreeListNode *node = m_rows->add();
    node->setValue(qcSeq, QString::number(m_rows->count()));
    // The starting kinds agree with ToggleKind: qcZJZCD on goes with qcRKD and qcCKD on, and qcTHD
    // and qcFLD, which exclude those three, are off.
    node->setValue(qcRKD, true);
    node->setValue(qcCKD, true);
    node->setValue(qcZJZCD, true);
    node->setValue(qcTHD, false);
    node->setValue(qcFLD, false);
    m_rows->setFocusedNode(node);
    m_rows->makeNodeVisible(node);
    return node;
}

TdxTreeListNode *TQuickDataMan::AddCopyRow(bool insertBefore)
{
    TdxTreeListNode *source = m_rows ? m_rows->focusedNode() : nullptr;
    if (!source)
        return nullptr;
    TdxTreeListNode *node = m_rows->add();
    // This copies the ID cell too, and the loop below has to empty it: with the ID kept,
    // CollectRows would find the source's record and write both rows into it.
    node->setValues(source->values());
    // The number is the new row count even for an inserted row. In a sheet of 5 rows a copy put
    // before row 2 shows 6, and becomes 2 when NumberRows runs at the save.
    node->setValue(qcSeq, QString::number(m_rows->count()));
    // without its material (the hidden material identifier goes with the number and name shown) and without the
    // documents of the row it copies: the copy is a row of its own, generated by a run of its own
    for (int column : {qcResID, qcResNo, qcResName, qcSpec, qcUnt, qcBrand, qcQty, qcPrice, qcTotal, qcState,
                       qcResRemark, qcID, qcSCDJ, qcInOutRecNo, qcInLibNo, qcOutLibNo, qcBatchNo})
        node->setValue(column, QVariant());
    if (insertBefore)
        node->moveTo(source, TdxNodeAttachMode::Insert);
    m_rows->setFocusedNode(node);
    m_rows->makeNodeVisible(node);
    return node;
}

void TQuickDataMan::DeleteSelectedRows()
{
    if (!m_rows)
        return;
    // Closes the cell editor first, so that it is not left open on a node about to be deleted.
    m_rows->postEditor();
    QList<TdxTreeListNode *> rows = m_rows->selectedNodes();
    if (rows.isEmpty() && m_rows->focusedNode())
        rows << m_rows->focusedNode();
    if (rows.isEmpty())
        return;
    // The row to focus afterwards is chosen while its neighbour can still be reached, and only for
    // a single deletion: with several rows selected the neighbour might be among those deleted.
    TdxTreeListNode *next = nullptr;
    if (rows.size() == 1)
        next = rows.first()->nextSibling() ? rows.first()->nextSibling() : rows.first()->prevSibling();
    // Nothing is deleted from the database here. The IDs are gathered before the nodes go, each
    // once, and SaveSheet deletes them inside its transaction. A row never stored has nothing to
    // delete and is left out.
    for (TdxTreeListNode *node : rows) {
        // a stored row is deleted by the next save
        if (auto *record = node->recordAs<TQuickDataDetail>())
            if (!record->ID.isEmpty() && record->ObjState() != osNew && !m_deletedIds.contains(record->ID))
                m_deletedIds << record->ID;
    }
    m_rows->deleteNodes(rows);
    if (next) {
        m_rows->setFocusedNode(next);
        m_rows->makeNodeVisible(next);
        next->setSelected(true);
    }
}

void TQuickDataMan::ToggleKind(TdxTreeListNode *node, int column, bool everyRow)
{
    if (!m_rows || !node)
        return;
    // Read once from the clicked row: with everyRow all rows take this state, instead of each
    // turning its own over.
    const bool on = RowCheck(node, column);
    const auto apply = [&](TdxTreeListNode *row) {
        QList<QPair<int, bool>> set;
        switch (column) {
        case qcZJZCD: set = {{qcZJZCD, on}, {qcCKD, on}, {qcRKD, on}}; break;
        // Switching on qcRKD drops qcTHD, and switching on qcCKD drops qcFLD. Switching either off
        // changes no other cell.
        case qcRKD:
            set = {{qcRKD, on}};
            if (on)
                set << QPair<int, bool>{qcTHD, false};
            break;
        case qcCKD:
            set = {{qcCKD, on}};
            if (on)
                set << QPair<int, bool>{qcFLD, false};
            break;
        // On, this kind stands alone. A fresh row has qcRKD, qcCKD and qcZJZCD on; ticking qcTHD
        // leaves just qcTHD. Unticking it does not bring the other three back. qcFLD works the
        // same way.
        case qcTHD:
            set = {{qcTHD, on}};
            if (on)
                set << QPair<int, bool>{qcZJZCD, false} << QPair<int, bool>{qcRKD, false}
                    << QPair<int, bool>{qcCKD, false} << QPair<int, bool>{qcFLD, false};
            break;
        case qcFLD:
            set = {{qcFLD, on}};
            if (on)
                set << QPair<int, bool>{qcZJZCD, false} << QPair<int, bool>{qcRKD, false}
                    << QPair<int, bool>{qcCKD, false} << QPair<int, bool>{qcTHD, false};
            break;
        default: return;
        }
        for (const auto &[c, v] : set)
            row->setValue(c, v);
    };
    if (everyRow) {
        m_rows->postEditor();
        for (int i = 0; i < m_rows->count(); ++i)
            apply(m_rows->item(i));
    } else {
        apply(node);
    }
    m_rows->refresh();
}

void TQuickDataMan::FillPicked(int column, const QString &value, const QString &id, int mode, int count)
{
    if (!m_rows)
        return;
    const auto put = [&](TdxTreeListNode *row) {
        row->setValue(column, value);
        // The name shown and the hidden identifier have to change together, because the checks and
        // the grouping compare the identifier. The red mark goes as well, now that a supplier has
        // been chosen.
        if (column == qcSupplier) {
            row->setValue(qcSupplierID, id);
            MarkRow(row, false);
        }
    };
    // Mode 1 fills every row, mode 2 a run of count rows downwards with the focused one included,
    // any other mode the focused row. In a sheet of 5 rows, focus on row 3 and count 4 fills rows
    // 3 to 5 and stops at the end.
    if (mode == 1) {
        m_rows->postEditor();
        for (int i = 0; i < m_rows->count(); ++i)
            put(m_rows->item(i));
    } else if (mode == 2) {
        TdxTreeListNode *row = m_rows->focusedNode();
        for (int i = 0; row && i < count; ++i, row = row->nextSibling())
            put(row);
    } else if (TdxTreeListNode *row = m_rows->focusedNode()) {
        put(row);
    }
    m_rows->refresh();
}

// Carries the cells over into records of m_rowTable and returns those to save, in grid order. It
// overwrites the copies as loaded, so CheckStoredRows has to run before it, and RestoreStoredRows
// after a save that fails.
QList<TQuickDataDetail *> TQuickDataMan::CollectRows(const QString &sheetId)
{
    QList<TQuickDataDetail *> list;
    if (!m_rows || !m_rowTable)
        return list;
    for (int i = 0; i < m_rows->count(); ++i) {
        TdxTreeListNode *node = m_rows->item(i);
        // A blank row gets no record and is not stored.
        if (QuickRowBlank(node))
            continue;
        const QString id = RowText(node, qcID);
        auto *record = id.isEmpty() ? nullptr : qobject_cast<TQuickDataDetail *>(m_rowTable->FindByID(id));
        // A row without an ID, or with one the table does not hold, becomes a new record. The ID
        // goes back into the cell, so that the row and its record can be matched again.
        if (!record) {
            record = qobject_cast<TQuickDataDetail *>(m_rowTable->NewRecord());
            node->setValue(qcID, record->ID);
            node->setRecord(record);
            record->LinkObject = node;
            record->SetObjState(osNew);
        } else {
            // Taken before the fields are assigned. CheckModified at the end of the loop compares
            // against it, and SaveSheet passes over a row that is still unchanged. A new record
            // has no snapshot and stays osNew.
            record->TakeSnapshot();
        }
        bool ok = false;
        record->Seq = RowText(node, qcSeq).toInt(&ok);
        if (!ok)
            record->Seq = 0;
        record->MasterID = sheetId;
        // Each row repeats the project of the header, so changing the project of a sheet changes
        // its rows too.
        record->ProNo = Header.ProNo;
        record->SetRKD(RowCheck(node, qcRKD));
        record->SetCKD(RowCheck(node, qcCKD));
        record->SetZJZCD(RowCheck(node, qcZJZCD));
        const QDate date = RowDate(node, qcDate);
        // Stored at midnight, since only the day counts; an empty or unreadable date is stored as
        // a null one.
        record->InDate = date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
        record->OrgRecNo = RowText(node, qcOrgRecNo);
        record->RecName = RowText(node, qcRecName);
        record->Handled = RowText(node, qcHandled);
        record->EditUser = RowText(node, qcEditUser);
        record->Supplier = RowText(node, qcSupplier);
        record->SupplierID = RowText(node, qcSupplierID);
        record->InLibRemark = RowText(node, qcInLibRemark);
        record->LLR = RowText(node, qcLLR);
        record->Depart = RowText(node, qcDepart);
        record->LibNo = RowText(node, qcLibNo);
        record->Site = RowText(node, qcSite);
        record->ResID = RowText(node, qcResID);
        record->Brand = RowText(node, qcBrand);
        record->ResRemark = RowText(node, qcResRemark);
        record->Price = RowNumber(node, qcPrice);
        record->Quantity = RowNumber(node, qcQty);
        list << record;
        if (record->SnapshotTaken())
            record->CheckModified();
    }
    return list;
}

// ---- save and deletion ------------------------------------------------------------------------------------------

TDocResult TQuickDataMan::SaveSheet()
{
    TIntfDbOp *db = DbOp();
    if (!db || !m_sheetTable || !m_rowTable || !Editing())
        return TDocResult::Refuse();
    const bool isNew = m_editState == qsNew;
    // While a new sheet is entered the list may still have an older sheet in focus; taking that
    // one would overwrite it.
    TQuickData *shown = isNew ? nullptr : FocusedSheet();
    if (!isNew && !shown)
        return TDocResult::Refuse(QStringLiteral("请选中一张单据再操作！"));
    // The cell being typed in is taken over and the rows are numbered by position before anything
    // is checked, because refusals name rows by that number and CollectRows stores it.
    if (m_rows) {
        m_rows->postEditor();
        NumberRows();
    }
    // the header as stored, for a save that does not commit
    struct {
        QDateTime date;
        QString handled, proNo, recName;
    } kept;
    if (shown)
        kept = {shown->RecDate, shown->Handled, shown->ProNo, shown->RecName};
    TQuickData *sheet = nullptr;
    bool collected = false;
    const QStringList deleted = m_deletedIds;
    QString error;
    // All checks and writes share one transaction. StopCommand leaves it with a refusal meant for
    // the user, RaiseError with a failure, and after either of them the part below puts the
    // objects in memory back.
    const TDocResult r = RunDocTransaction(
        *db,
        [&] {
            // the checks, against what is stored now
            if (const TDocResult c = CheckRowKinds(); !c.IsDone())
                StopCommand(c);
            if (const TDocResult c = ValidateRows(); !c.IsDone())
                StopCommand(c);
            if (shown) {
                // Asks for an exclusive lock on the sheet's row before its details are compared,
                // so that two clients saving the same sheet take turns and the comparison still
                // holds when the rows are written. No value back means that the sheet has been
                // deleted meanwhile.
                if (!db->QueryValue(QStringLiteral("SELECT ID FROM tbQuickData WHERE ID=?") +
                                        RowLockClause(*db, TRowLock::Exclusive),
                                    {shown->ID})
                         .isValid())
                    StopCommand(TDocResult::Refuse(QStringLiteral("单据已被他人修改，请刷新后查看！")));
                // Has to precede CollectRows: it compares the records as loaded with those stored
                // now, and CollectRows replaces the loaded values with the cells.
                if (const TDocResult c = CheckStoredRows(shown->ID); !c.IsDone())
                    StopCommand(c);
            }
            // NewRecord supplies the ID the details need as their MasterID, so the sheet's record
            // exists before the rows are collected.
            sheet = shown ? shown : qobject_cast<TQuickData *>(m_sheetTable->NewRecord());
            if (isNew)
                sheet->SetObjState(osNew);
            else
                sheet->TakeSnapshot();
            sheet->RecDate = QDateTime(Header.RegDate.isValid() ? Header.RegDate : QDate::currentDate(), QTime(0, 0));
            sheet->Handled = Header.Handled.trimmed();
            sheet->ProNo = Header.ProNo.trimmed();
            sheet->RecName = Header.RecName.trimmed();
            // An existing sheet counts as modified even when only its rows changed, so its header
            // is written at each save.
            if (!isNew)
                sheet->SetObjState(osModified);
            // Set before the call, so that rows are also restored when collecting them stops
            // halfway.
            collected = true;
            const QList<TQuickDataDetail *> rows = CollectRows(sheet->ID);
            for (const QString &id : deleted)
                if (!db->ExecSQL(QStringLiteral("DELETE FROM tbQuickDataDetail WHERE ID=?"), {id}))
                    RaiseError(QStringLiteral("删除明细失败！"));
            if (!sheet->Save() || db->TransactionFailed())
                RaiseError(QStringLiteral("保存单据失败！"));
            // The batch flag is switched through the first row, for the table as a whole. It has
            // to be off again on both ways out, so the failing branch resets it before RaiseError
            // leaves the loop.
            if (!rows.isEmpty())
                rows.first()->SetTableBatchFlag(true);
            for (TQuickDataDetail *row : rows)
                if ((row->ObjState() != osUnchanged && !row->Save()) || db->TransactionFailed()) {
                    rows.first()->SetTableBatchFlag(false);
                    RaiseError(QStringLiteral("保存单据明细失败！"));
                }
            if (!rows.isEmpty())
                rows.first()->SetTableBatchFlag(false);
        },
        &error);
    if (!r.IsDone()) {
        // the tables as stored: a later save writes everything again, and a new sheet leaves the list as it was
        if (collected)
            RestoreStoredRows(shown ? shown->ID : QString());
        if (isNew && sheet)
            m_sheetTable->Uncache(sheet);
        // The list still shows this same record, so its fields go back to the stored values. The
        // edit state, the cells and the pending deletions stay, and the user can correct the sheet
        // and save again.
        if (shown) {
            shown->RecDate = kept.date;
            shown->Handled = kept.handled;
            shown->ProNo = kept.proNo;
            shown->RecName = kept.recName;
        }
        // A refusal keeps its own text; only a failure takes the text the transaction reported.
        return r.kind == TDocResult::Kind::Failed ? TDocResult::Fail(error) : r;
    }
    m_deletedIds.clear();
    m_editState = qsBrowse;
    // the saved sheet first in the list, shown as stored
    const QString id = sheet->ID;
    LoadSheetList();
    if (m_sheets)
        for (int i = 0; i < m_sheets->count(); ++i)
            if (m_sheets->item(i)->text(scID) == id) {
                // Moved to the front whatever its date is; the next LoadSheetList puts it back in
                // date order.
                TdxTreeListNode *node = m_sheets->item(i);
                node->moveTo(m_sheets->topNode(), TdxNodeAttachMode::Insert);
                m_sheets->setFocusedNode(node);
                break;
            }
    ShowSheet(FocusedSheet());
    return r;
}

void TQuickDataMan::NumberRows()
{
    for (int i = 0; m_rows && i < m_rows->count(); ++i)
        m_rows->item(i)->setValue(qcSeq, QString::number(i + 1));
}

// Three checks against the rows stored now: that nobody else changed them, that rows with
// documents keep what these carry, and that no other row joins a group already generated.
// SaveSheet calls it inside the transaction, with the sheet locked.
TDocResult TQuickDataMan::CheckStoredRows(const QString &sheetId)
{
    TQuickStoredRows stored(*DbOp(), sheetId);
    // another client changed or deleted a row shown here
    for (int i = 0; i < m_rows->count(); ++i) {
        const auto *copy = m_rows->item(i)->recordAs<TQuickDataDetail>();
        // A row with no record, or with a new one, has nothing stored to compare with.
        if (!copy || copy->ObjState() == osNew)
            continue;
        const TQuickDataDetail *row = stored.Find(copy->ID);
        // Compares the loaded record, not the cells: the cells hold this user's edits, and those
        // are no conflict.
        if (!row || !SameQuickRow(*row, *copy))
            return TDocResult::Refuse(QStringLiteral("单据已被他人修改，请刷新后查看！"));
    }
    // a row with documents keeps what its documents carry, and the sheet its project
    QList<TdxTreeListNode *> changed;
    int firstColumn = -1;
    for (int i = 0; i < m_rows->count(); ++i) {
        TdxTreeListNode *node = m_rows->item(i);
        const auto *copy = node->recordAs<TQuickDataDetail>();
        const TQuickDataDetail *row = copy ? stored.Find(copy->ID) : nullptr;
        // From here on the cells are compared, for this check is about what the user changed. Rows
        // without documents may change freely.
        if (!row || !QuickRowGenerated(*row))
            continue;
        if (row->ProNo.trimmed().compare(Header.ProNo.trimmed(), Qt::CaseInsensitive) != 0)
            return TDocResult::Refuse(
                QStringLiteral("已生成业务单据的单据不能修改项目，请先执行\"删除对应业务单据\"！"));
        const auto sameText = [node](int column, const QString &value) {
            return RowText(node, column).compare(value.trimmed(), Qt::CaseInsensitive) == 0;
        };
        // A tolerance, because a number typed or calculated need not match the stored double to
        // the last bit: 0.1 + 0.2 against 0.3 counts as the same, 0.301 does not.
        const auto sameNumber = [node](int column, double value) {
            return std::abs(RowNumber(node, column) - value) < 1e-9;
        };
        // Each pair names the column to point at and whether it is unchanged. Material and
        // supplier are compared by their hidden identifiers but point at the number and the name,
        // since Refuse moves the cursor only to a visible column.
        const QList<QPair<int, bool>> cells = {{qcDate, RowDate(node, qcDate) == row->InDate.date()},
                                               {qcOrgRecNo, sameText(qcOrgRecNo, row->OrgRecNo)},
                                               {qcResNo, sameText(qcResID, row->ResID)},
                                               {qcSupplier, sameText(qcSupplierID, row->SupplierID)},
                                               {qcLibNo, sameText(qcLibNo, row->LibNo)},
                                               {qcQty, sameNumber(qcQty, row->Quantity)},
                                               {qcPrice, sameNumber(qcPrice, row->Price)},
                                               {qcZJZCD, RowCheck(node, qcZJZCD) == row->IsZJZCD()},
                                               {qcRKD, RowCheck(node, qcRKD) == row->IsRKD()},
                                               {qcCKD, RowCheck(node, qcCKD) == row->IsCKD()}};
        for (const auto &[column, same] : cells)
            if (!same) {
                // Tested before the row is appended, so firstColumn belongs to the first changed
                // row, the one the message names. The break enters each row once.
                if (changed.isEmpty())
                    firstColumn = column;
                changed << node;
                break;
            }
    }
    if (!changed.isEmpty()) {
        MarkRows(changed);
        return Refuse(
            QStringLiteral("标记为红色的行已生成业务单据，修改日期、原始单号、材料、供应商、仓库、数量、单价或生成的"
                           "种类，要先执行\"删除对应业务单据\"！"),
            changed.first(), firstColumn);
    }
    // a row added to (or moved into) the group of rows already generated, even of rows deleted by this save: a
    // later run would make a second document for one paper document
    const auto keyOf = [this](const QDate &date, const QString &supplierId, const QString &orgRecNo) {
        return QuickGroupKey(date, Header.ProNo, supplierId, orgRecNo, Options.DateGroup);
    };
    QSet<QString> generated;
    // Runs over the stored rows and not the grid, so that a generated row the user has just
    // deleted still guards its group.
    for (const TQuickDataDetail *row : stored.Rows())
        if (QuickRowGenerated(*row))
            generated.insert(keyOf(row->InDate.date(), row->SupplierID, row->OrgRecNo));
    QList<TdxTreeListNode *> joining;
    for (int i = 0; i < m_rows->count() && !generated.isEmpty(); ++i) {
        TdxTreeListNode *node = m_rows->item(i);
        if (QuickRowBlank(node))
            continue;
        const auto *copy = node->recordAs<TQuickDataDetail>();
        const TQuickDataDetail *row = copy ? stored.Find(copy->ID) : nullptr;
        const QString key = keyOf(RowDate(node, qcDate), RowText(node, qcSupplierID), RowText(node, qcOrgRecNo));
        // Let through: a row that has documents itself, and one stored in this same group before,
        // such as a row an unfinished run left over. Only rows entering the group now are stopped.
        if (row && (QuickRowGenerated(*row) || keyOf(row->InDate.date(), row->SupplierID, row->OrgRecNo) == key))
            continue;
        // Say a generated row has supplier S1 and original number X5. A new row of the same day
        // with S1 and X5 is refused, while one with X6 passes, unless Options.DateGroup is on:
        // then the original number does not separate groups and it is refused too.
        if (generated.contains(key))
            joining << node;
    }
    if (joining.isEmpty())
        return TDocResult::Ok();
    MarkRows(joining);
    return Refuse(Options.DateGroup
                      ? QStringLiteral("标记为红色的行与已生成业务单据的行日期、供应商都相同，会再生成一张单据，"
                                       "请先执行\"删除对应业务单据\"！")
                      : QStringLiteral("标记为红色的行与已生成业务单据的行日期、原始单号、供应商都相同，会再生成一张"
                                       "单据，请另填原始单号，或先执行\"删除对应业务单据\"！"),
                  joining.first(), qcOrgRecNo);
}

// After a save that did not commit, links the rows on screen to freshly read records. Apart from
// the ID, the cells are not touched, so what the user typed is kept.
void TQuickDataMan::RestoreStoredRows(const QString &sheetId)
{
    TIntfDbOp *db = DbOp();
    if (!db || !m_rows)
        return;
    std::unique_ptr<TQuickDataDetailTable> table = TIoTable::Create<TQuickDataDetailTable>(db);
    // An empty ID stands for a new sheet, of which nothing is stored; each row then loses the ID
    // CollectRows gave it.
    if (sheetId.isEmpty())
        table->Open(QStringLiteral("1<>1"));
    else
        table->Open(QStringLiteral("MASTERID=?"), {sheetId});
    QHash<QString, TQuickDataDetail *> byId;
    for (TIoObject *r = table->FirstRecord(true); r; r = table->NextRecord(true))
        byId.insert(r->ID.trimmed().toUpper(), qobject_cast<TQuickDataDetail *>(r));
    for (int i = 0; i < m_rows->count(); ++i) {
        TdxTreeListNode *node = m_rows->item(i);
        if (TQuickDataDetail *record = byId.value(RowText(node, qcID).toUpper())) {
            node->setRecord(record);
            record->LinkObject = node;
        } else {
            // The ID belongs to a record that is not stored. Without it the next CollectRows makes
            // a new record for the row.
            node->setValue(qcID, QVariant());
            node->setRecord(nullptr);
        }
    }
    // Replaced only now: until the loop has relinked the nodes, they may still point at records of
    // the old table.
    m_rowTable = std::move(table);
}

// Generated documents do not stop the deletion of a sheet; only editing, or no sheet in focus,
// does. The latter is refused without a message.
TDocResult TQuickDataMan::CheckCanDeleteSheet()
{
    if (Editing())
        return TDocResult::Refuse(QStringLiteral("编辑状态不允许操作！"));
    if (!FocusedSheet())
        return TDocResult::Refuse();
    return TDocResult::Ok();
}

TDocResult TQuickDataMan::DeleteSheet()
{
    TIntfDbOp *db = DbOp();
    TQuickData *sheet = FocusedSheet();
    if (!db || !sheet || !m_sheets)
        return TDocResult::Refuse();
    if (const TDocResult r = CheckCanDeleteSheet(); !r.IsDone())
        return r;
    const QString id = sheet->ID;
    QString error;
    auto rows = TIoTable::Create<TQuickDataDetailTable>(db);
    const TDocResult r = RunDocTransaction(
        *db,
        [&] {
            // Details before the sheet they belong to, both in one transaction: if either
            // statement fails, neither deletion stays.
            if (!rows->DeleteWhere(QStringLiteral("MASTERID=?"), {id}) ||
                !db->ExecSQL(QStringLiteral("DELETE FROM tbQuickData WHERE ID=?"), {id}))
                RaiseError(QStringLiteral("删除失败！"));
        },
        &error);
    if (!r.IsDone())
        return TDocResult::Fail(error);
    // the next entry takes the focus, else the previous one
    TdxTreeListNode *node = m_sheets->focusedNode();
    // The deleted sheet's node is still in the list here. Its neighbour is remembered by ID,
    // because LoadSheetList replaces all the nodes.
    TdxTreeListNode *next = node->nextSibling() ? node->nextSibling() : node->prevSibling();
    const QString nextId = next ? next->text(scID) : QString();
    LoadSheetList();
    TdxTreeListNode *focus = nullptr;
    for (int i = 0; i < m_sheets->count(); ++i)
        if (m_sheets->item(i)->text(scID) == nextId)
            focus = m_sheets->item(i);
    if (focus) {
        m_sheets->setFocusedNode(focus);
        m_sheets->makeNodeVisible(focus);
        ShowSheet(FocusedSheet());
    } else {
        // No neighbour, or one that is no longer in the list: the form is emptied rather than left
        // showing the deleted sheet.
        ClearSheet();
    }
    return r;
}

// ---- documents --------------------------------------------------------------------------------------------------

TDocResult TQuickDataMan::CheckCanGenerate()
{
    if (Editing())
        return TDocResult::Refuse(QStringLiteral("编辑状态不允许操作！"));
    if (!FocusedSheet())
        return TDocResult::Refuse(QStringLiteral("请选中一张单据再操作！"));
    if (!m_rows || m_rows->count() == 0)
        return TDocResult::Refuse(QStringLiteral("无法生成业务单据！"));
    if (const TDocResult r = CheckRowKinds(); !r.IsDone())
        return r;
    // the grouping may have changed since the save: what the documents' modules would refuse is said before the run
    if (m_workspace)
        if (TQuickGenerator docs(*m_workspace, FocusedSheet()->ProNo); docs.Ready())
            if (const TDocResult r = CheckRepeatedMaterials(docs); !r.IsDone())
                return r;
    // a run that was cancelled or refused for some groups goes on with the rows left; a sheet whose every row is
    // generated is not generated again
    TdxTreeListNode *first = nullptr;
    for (int i = 0; i < m_rows->count(); ++i) {
        TdxTreeListNode *node = m_rows->item(i);
        // Generated means ticked as such, or all three document numbers filled. A row with two of
        // the three still counts as left over and lets the run start.
        const bool generated =
            RowCheck(node, qcSCDJ) || (!RowText(node, qcInOutRecNo).isEmpty() && !RowText(node, qcInLibNo).isEmpty() &&
                                       !RowText(node, qcOutLibNo).isEmpty());
        if (!generated)
            return TDocResult::Ok();
        if (!first)
            first = node;
    }
    return Refuse(QStringLiteral("已生成单据,不允许再生成.\r\n如需重新生成单据,请先执行\"删除对应业务单据\"功能,"
                                 "再执行生成单据！"),
                  first, qcSCDJ);
}

// Does not ask whether any row has documents; RemoveGenerated hands all rows of the sheet to the
// generator.
TDocResult TQuickDataMan::CheckCanRemove()
{
    if (Editing())
        return TDocResult::Refuse(QStringLiteral("编辑状态不允许操作！"));
    if (!FocusedSheet())
        return TDocResult::Refuse(QStringLiteral("请选中一张单据再操作！"));
    return TDocResult::Ok();
}

void TQuickDataMan::RefreshRows()
{
    if (!m_shownSheetId.isEmpty())
        LoadSheetRows(m_shownSheetId);
}

// The frame shared by Generate and RemoveGenerated: gather the sheet's records, run, reload the
// rows, mark the failed ones. Both refuse while a sheet is edited, so the reload discards no
// edits.
TQuickRunResult TQuickDataMan::RunOverRows(
    const std::function<TQuickRunResult(TQuickGenerator &, const QList<TQuickDataDetail *> &)> &run)
{
    TQuickRunResult result;
    TQuickData *sheet = FocusedSheet();
    if (!m_workspace || !sheet || !m_rowTable) {
        result.Error = QStringLiteral("请选中一张单据再操作！");
        return result;
    }
    QList<TQuickDataDetail *> rows;
    for (TIoObject *r = m_rowTable->FirstRecord(true); r; r = m_rowTable->NextRecord(true))
        rows << qobject_cast<TQuickDataDetail *>(r);
    {
        // The inner block ends the generator before RefreshRows, which replaces the table and with
        // it the records the generator was given.
        TQuickGenerator generator(*m_workspace, sheet->ProNo);
        result = run(generator, rows);
    }
    // the rows as committed; those the run could not do are red
    RefreshRows();
    // The records from before the run are gone, so failed rows are found by number. LoadSheetRows
    // numbers rows by position at each load: a failure listing 2 and 5 turns red the rows now
    // numbered 2 and 5.
    QSet<int> failed;
    for (const TQuickFailure &f : result.Failures)
        for (int seq : f.Rows)
            failed.insert(seq);
    if (m_rows && !failed.isEmpty()) {
        for (int i = 0; i < m_rows->count(); ++i) {
            TdxTreeListNode *node = m_rows->item(i);
            auto *record = node->recordAs<TQuickDataDetail>();
            if (record && failed.contains(record->Seq))
                MarkRow(node, true);
        }
        m_rows->refresh();
    }
    return result;
}

TQuickRunResult TQuickDataMan::Generate(const TQuickRunHooks &hooks)
{
    // Asked again here, so that a caller who skipped the check gets the refusal in Error instead
    // of a run.
    if (const TDocResult r = CheckCanGenerate(); !r.IsDone()) {
        TQuickRunResult refused;
        refused.Error = r.text;
        return refused;
    }
    // the register of generated documents is there before the first group
    if (TIntfDbOp *db = DbOp())
        EnsureQuickTables(*db);
    // Options goes in as it stands at this moment, so a grouping changed since the save applies to
    // this run.
    const TQuickRunResult result = RunOverRows([&](TQuickGenerator &generator, const QList<TQuickDataDetail *> &rows) {
        return generator.Generate(rows, Options, hooks);
    });
    WriteRunLog(QStringLiteral("生成业务单据"), result);
    return result;
}

TQuickRunResult TQuickDataMan::RemoveGenerated(const TQuickRunHooks &hooks)
{
    if (const TDocResult r = CheckCanRemove(); !r.IsDone()) {
        TQuickRunResult refused;
        refused.Error = r.text;
        return refused;
    }
    if (TIntfDbOp *db = DbOp())
        EnsureQuickTables(*db);
    const TQuickRunResult result = RunOverRows([&](TQuickGenerator &generator, const QList<TQuickDataDetail *> &rows) {
        return generator.Remove(rows, hooks);
    });
    WriteRunLog(QStringLiteral("删除对应业务单据"), result);
    return result;
}

void TQuickDataMan::WriteRunLog(const QString &command, const TQuickRunResult &result)
{
    // one row a run (the documents themselves name no sheet in the log, so "查询错误" finds those whose rows are gone)
    TQuickData *sheet = FocusedSheet();
    // A run that took no step leaves no entry; a cancelled or partly failed one does. FocusedSheet
    // still answers here, because the run reloads the rows and not the sheet list.
    if (!m_workspace || !sheet || result.Steps == 0)
        return;
    m_workspace->WriteLog(QString(), QStringLiteral("快速录入数据"),
                          QStringLiteral("%1：%2，完成%3组，单据%4张，失败%5组%6")
                              .arg(command, sheet->RecName)
                              .arg(result.Done)
                              .arg(result.Documents)
                              .arg(result.Failures.size())
                              .arg(result.Cancelled ? QStringLiteral("，已取消") : QString()));
}

// ---- marks ----------------------------------------------------------------------------------------------------

void TQuickDataMan::ClearMarks()
{
    if (!m_rows)
        return;
    m_rows->clearSelection();
    for (int i = 0; i < m_rows->count(); ++i)
        MarkRow(m_rows->item(i), false);
}

// Adds to the marks already there; ClearMarks is what removes them, together with the selection.
void TQuickDataMan::MarkRows(const QList<TdxTreeListNode *> &rows)
{
    for (TdxTreeListNode *node : rows)
        MarkRow(node, true);
    if (m_rows)
        m_rows->refresh();
}

// Builds a refusal and, given a row, also scrolls to it and adds a line with its number and the
// column's caption, so a row numbered 3 is named as 第3行. Without a row the message goes out
// unchanged.
TDocResult TQuickDataMan::Refuse(const QString &message, TdxTreeListNode *row, int column)
{
    if (!row)
        return TDocResult::Refuse(message);
    if (m_rows) {
        m_rows->makeNodeVisible(row);
        // A negative column means none, and a hidden one cannot show a cursor; in both cases the
        // focused column stays where it was.
        if (column >= 0 && m_rows->column(column) && m_rows->column(column)->isVisible())
            m_rows->setFocusedColumn(column);
    }
    return TDocResult::Refuse(message +
                              QStringLiteral("\r\n第%1行“%2”").arg(RowText(row, qcSeq), QuickColumnCaption(column)));
}

} // namespace senvara::exchange
