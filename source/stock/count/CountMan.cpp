/*
 * Links the stock count's records with the document grids and passes its effect on stock to the
 * posting functions. Stored values go from the records into grid rows, RecalcCountRow derives the
 * difference and the amounts there, and a save writes the rows back into the line records.
 * BeforeSaveLines then completes those records from the header and calls PostCountSave. Book
 * quantities come from the batches of one project and depot, so SetCountPlace has to supply both
 * before a book quantity can be filled in for a picked material.
 */
#include "stock/count/CountMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/MaterialPicker.h"
#include "basedata/materials/ResourceTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "stock/count/CountLines.h"
#include "stock/count/CountPosting.h"
#include "stock/count/CountTables.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridDecimal.h"

#include <QTime>

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::document;

namespace senvara::count {

TCountMan::TCountMan(shell::TDocumentMan &workspace) : TDocModuleMan(workspace, TDocModule::StockCount) {}

std::unique_ptr<TIoDataTable> TCountMan::CreateHeaderTable() const
{
    return TIoTable::Create<TCheckTable>(DbOp());
}

std::unique_ptr<TIoDataTable> TCountMan::CreateLineTable() const
{
    return TIoTable::Create<TCheckDetailTable>(DbOp());
}

// Qty is the counted quantity, not the difference. The fields set to -1 have no counterpart among
// the TCountColumn columns.
const TDocLineColumns &TCountMan::LineColumns() const
{
    static const TDocLineColumns columns = [] {
        TDocLineColumns c;
        c.Seq = ccSeq;
        c.ResID = ccResID;
        c.ResNo = ccResNo;
        c.Name = ccName;
        c.Spec = ccSpec;
        c.Unit = ccUnt;
        c.ResType = -1;
        c.Brand = -1;
        c.LibNo = -1;
        c.Qty = ccInventory;
        c.Price = ccAvgPrice;
        c.State = -1;
        c.Amount = ccTotalMoney;
        c.LineID = ccID;
        c.Remark = -1;
        return c;
    }();
    return columns;
}

// The share table's schema is ensured and the project names are loaded before the base opens the
// documents, because FillListRow looks the names up for its rows.
bool TCountMan::OpenDocumentTable()
{
    if (!DbOp())
        return false;
    TIoTable::Create<TCheckShareTable>(DbOp())->EnsureSchema();
    LoadProjectNames();
    return TDocModuleMan::OpenDocumentTable();
}

// The map is cleared first, so after a missing table or a failed query it is empty and FillListRow
// shows a blank project name.
void TCountMan::LoadProjectNames()
{
    m_projectNames.clear();
    TIntfDbOp *db = DbOp();
    if (!db || !db->TableExists(QStringLiteral("tbProjectInfo")))
        return;
    auto rows = db->OpenQuery(QStringLiteral("SELECT PRONO,NAME FROM tbProjectInfo"));
    if (!rows)
        return;
    for (rows->First(); !rows->Eof(); rows->Next())
        m_projectNames.insert(rows->Value(QStringLiteral("PRONO")).toString(),
                              rows->Value(QStringLiteral("NAME")).toString());
}

void TCountMan::FillListRow(TdxTreeListNode *node, TIoObject *header)
{
    auto *c = qobject_cast<TCheck *>(header);
    if (!c)
        return;
    node->setValue(0, toolkit::AuditStatusName(c->AuditStatus));
    node->setValue(1, c->CheckNo);
    node->setValue(2, m_projectNames.value(c->ProNo));
    node->setValue(3, c->Workers);
    node->setValue(4, c->BeginDate.date().toString(QStringLiteral("yyyy-MM-dd")));
    node->setValue(5, c->Remark);
}

void TCountMan::FillLineRow(TdxTreeListNode *node, TIoObject *line)
{
    auto *d = qobject_cast<TCheckDetail *>(line);
    if (!d)
        return;
    // A material that is not found leaves the number, name, specification and unit cells as they
    // are; the identifier and quantities below are still shown.
    if (const materials::TResource *r = Workspace().FindMaterial(d->ResID)) {
        node->setValue(ccResNo, r->ResNo);
        node->setValue(ccName, r->Name);
        node->setValue(ccSpec, r->Spec);
        node->setValue(ccUnt, r->Unt);
    }
    node->setValue(ccResID, d->ResID);
    node->setValue(ccStockNum, d->StockNum);
    node->setValue(ccInventory, d->InventoryNum);
    node->setValue(ccAvgPrice, d->AvgPrice);
    // Comes last because the difference and both amounts are computed from the cells set above.
    RecalcCountRow(node);
}

void TCountMan::WriteLineRecord(TdxTreeListNode *node, TIoObject *line)
{
    auto *d = qobject_cast<TCheckDetail *>(line);
    if (!d)
        return;
    // The comparison needs the record's previous material, so it has to run before ResID is
    // overwritten.
    const QString resId = node->text(ccResID).trimmed();
    if (d->ResID != resId)
        d->BatchNo.clear(); // another material: its batch is found again at the save
    d->ResID = resId;
    d->StockNum = node->number(ccStockNum);
    d->InventoryNum = node->number(ccInventory);
    d->AvgPrice = node->number(ccAvgPrice);
    // Sequence numbers start at 1 and follow the grid order: the row with index 0 is stored as 1.
    d->SEQ = node->index() + 1;
}

void TCountMan::PrepareNewHeader(TIoObject *header)
{
    TDocModuleMan::PrepareNewHeader(header);
    if (auto *c = qobject_cast<TCheck *>(header))
        c->AuditStatus = 0;
}

QList<TDocModuleMan::TRequiredHeaderField> TCountMan::RequiredHeaderFields() const
{
    return {
        {{QStringLiteral("CHECKNO")}, QStringLiteral("单据编号有误，请取消此单据重新增加！")},
        {{QStringLiteral("WORKERS")}, QStringLiteral("请选择盘点人！")},
        {{QStringLiteral("LIBNO")}, QStringLiteral("请选择目标仓库！")},
        {{QStringLiteral("PRONO")}, QStringLiteral("请选择目标项目！")},
    };
}

TDocResult TCountMan::CheckOwnLines(const TDocAnswers &answers)
{
    return DetailGrid() ? CheckCountLines(*DetailGrid(), answers) : TDocResult::Refuse();
}

// Sets the count's date to midnight and gives each line the header's depot, its difference as
// Quantity and its average price as Price. PostCountSave works from the same line objects and may
// fill in their BatchNo, so it runs once they are complete.
void TCountMan::BeforeSaveLines(TIoObject *header, const QList<TIoObject *> &lines)
{
    auto *c = qobject_cast<TCheck *>(header);
    if (!c)
        RaiseError(QStringLiteral("保存单据失败！"));
    c->BeginDate = QDateTime(c->BeginDate.date(), QTime(0, 0));
    QList<TCheckDetail *> details;
    for (TIoObject *line : lines) {
        auto *d = qobject_cast<TCheckDetail *>(line);
        if (!d)
            continue;
        d->LibNo = c->LibNo;
        d->Quantity = d->Difference();
        d->Price = d->AvgPrice;
        details << d;
    }
    PostCountSave(*DbOp(), *c, details, UserName());
}

void TCountMan::DeleteExtras(const QString &docNo)
{
    PostCountDeletion(*DbOp(), docNo, UserName());
}

// Trimming turns a blank project or depot into an empty string, which is what FillBookFromStock
// tests for.
void TCountMan::SetCountPlace(const QString &proNo, const QString &libNo)
{
    m_proNo = proNo.trimmed();
    m_libNo = libNo.trimmed();
}

QString TCountMan::OwnCountNo() const
{
    return EditStatus() == shell::esAlter ? FocusedDocNo().trimmed() : QString();
}

bool TCountMan::FillStockQuantities()
{
    if (!DbOp() || !DetailGrid())
        return false;
    // The count:: qualifier is needed: inside the class the plain name means this member function,
    // which hides the free function.
    return count::FillStockQuantities(*DbOp(), m_libNo, m_proNo, *DetailGrid(), OwnCountNo());
}

// The zeros stay in place when the project or depot is not set or the stock query fails, so the
// row never keeps figures of a material it held before.
void TCountMan::FillPickedRow(TdxTreeListNode *node, const materials::TResRec &)
{
    // A material taken from the guide is counted as what the batches of the count's project and depot hold.
    node->setValue(ccStockNum, 0.0);
    node->setValue(ccInventory, 0.0);
    node->setValue(ccAvgPrice, 0.0);
    FillBookFromStock(node);
}

// Fills a single line by running the whole-grid query on a scratch grid that holds only a copy of
// it, so the other lines keep their values. Without a place, or when the query fails, the
// quantities stay and only the derived cells are recalculated.
void TCountMan::FillBookFromStock(TdxTreeListNode *node)
{
    if (!node)
        return;
    if (DbOp() && !m_proNo.isEmpty() && !m_libNo.isEmpty()) {
        TdxTreeList one;
        SetupCountLineGrid(one);
        TdxTreeListNode *copy = one.add();
        copy->setValues(node->values());
        if (count::FillStockQuantities(*DbOp(), m_libNo, m_proNo, one, OwnCountNo())) {
            node->setValue(ccStockNum, copy->value(ccStockNum));
            // The counted quantity starts equal to the book. With a book of 12 at an average price
            // of 3.5 the line shows 12 counted, a difference of 0 and an amount of 42.
            node->setValue(ccInventory, copy->value(ccStockNum));
            node->setValue(ccAvgPrice, copy->value(ccAvgPrice));
        }
    }
    RecalcCountRow(node);
}

} // namespace senvara::count

namespace senvara::count {

void TCountMan::AfterSave(TIoObject *)
{
    if (OnStockChanged)
        OnStockChanged();
}

} // namespace senvara::count
