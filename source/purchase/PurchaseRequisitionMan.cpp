/*
 * Fits the shared purchase document manager to requisitions: which tables, columns and search
 * fields it works with, and what a line has beyond the common ones, a place and a date of use.
 * Most overrides run the base version first and then add their part. FillLineRow and
 * WriteLineRecord are a pair that carries a line from record to grid row and back, so a field
 * added to one belongs in the other too. Picked and imported materials enter through the grid, and
 * CheckOwnLines tests the rows there.
 */
#include "purchase/PurchaseRequisitionMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/MaterialPicker.h"
#include "document/DocLineChecks.h"
#include "document/DocLineEntry.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "purchase/PurchaseRequisitionTables.h"
#include "shell/DocumentMan.h"
#include "stock/out/CollarMatMan.h"
#include "stock/transfer/StockLineChecks.h"
#include "toolkit/DocRoutines.h"

#include <QDate>

using namespace senvara::db;
using namespace senvara::document;
using namespace senvara::platform;
using namespace senvara::toolkit;

namespace senvara::purchase {

// Built once on the first call and shared from then on. Place and date of use are set separately
// because they are not among the arguments of PurchaseLineColumns.
const TDocLineColumns &RequisitionLineColumns()
{
    static const TDocLineColumns columns = [] {
        // a requisition asks for quantities; buying prices them
        TDocLineColumns c = PurchaseLineColumns(rlcSeq, rlcResID, rlcResNo, rlcQty, -1, -1, rlcLineID, rlcRemark);
        c.Location = rlcLocation;
        c.UseDate = rlcUseDate;
        return c;
    }();
    return columns;
}

namespace {

// The search fields and the property names at the end run in the same order, which is also that of
// the visible list columns (rllNo to rllOrgNo). The list's date is the last save, not the compile
// date.
const TPurchaseDocKind &RequisitionKind()
{
    static const TPurchaseDocKind kind{PurchaseTable<TPurchaseRequisitionTable>,
                                       PurchaseTable<TPurchaseRequisitionDetailTable>,
                                       RequisitionLineColumns,
                                       transfer::TextSearchFields({{"申请单号", "RECNO"},
                                                                   {"单据名称", "RECNAME"},
                                                                   {"申请人", "HANDLED"},
                                                                   {"日期", "LASTDATE"},
                                                                   {"原始单号", "ORGRECNO"}}),
                                       {"RecNo", "RecName", "Handled", "LastDate", "OrgRecNo"}};
    return kind;
}

} // namespace

TPurchaseRequisitionMan::TPurchaseRequisitionMan(shell::TDocumentMan &workspace)
    : TPurchaseDocMan(workspace, TDocModule::PurchaseRequisition, RequisitionKind())
{}

void TPurchaseRequisitionMan::FillLineRow(TdxTreeListNode *node, TIoObject *record)
{
    auto *line = qobject_cast<TPurchaseRequisitionDetail *>(record);
    if (!node || !line)
        return;
    TPurchaseDocMan::FillLineRow(node, line);
    node->setValue(rlcLocation, line->Location);
    // An invalid date becomes an empty value, so the cell stays blank.
    node->setValue(rlcUseDate, line->UseDate.isValid() ? QVariant(line->UseDate.date()) : QVariant());
}

void TPurchaseRequisitionMan::WriteLineRecord(TdxTreeListNode *node, TIoObject *record)
{
    auto *line = qobject_cast<TPurchaseRequisitionDetail *>(record);
    if (!node || !line)
        return;
    TPurchaseDocMan::WriteLineRecord(node, line);
    line->Location = Cell(node, rlcLocation);
    // a date of use that is no date is today
    const QVariant used = node->value(rlcUseDate);
    // The cell may hold a real date or text. Of text only the first ten characters count:
    // "2024-03-05 08:30" gives 5 March 2024, stored as 00:00 of that day, while "2024/3/5" does
    // not fit the pattern and falls back to today.
    QDate date = used.typeId() == QMetaType::QDate || used.typeId() == QMetaType::QDateTime
                     ? used.toDate()
                     : QDate::fromString(used.toString().trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    line->UseDate = (date.isValid() ? date : QDate::currentDate()).startOfDay();
}

TDocResult TPurchaseRequisitionMan::CheckOwnLines(const TDocAnswers &answers)
{
    // The common checks come first, and their refusal is returned unchanged, so the user meets one
    // message at a time.
    TDocResult r = TPurchaseDocMan::CheckOwnLines(answers);
    if (!r.IsDone())
        return r;
    // a negative request would lower the project's requisitioned sum that later requisitions are held to
    const int places = QuantityPlaces();
    // The quantity is compared as rounded: with 3 places -0.0006 counts as -0.001 and is refused
    // here, while -0.0004 rounds to zero and is not negative.
    return SelectLineRows(
        DetailGrid(), [places](TdxTreeListNode *n) { return RoundQuantity(LineCellNumber(n, rlcQty), places) < 0; },
        QStringLiteral("单据明细中不允许存在数量为负数的材料！"));
}

void TPurchaseRequisitionMan::PrepareNewHeader(TIoObject *record)
{
    TPurchaseDocMan::PrepareNewHeader(record);
    // Replaces the time the record's constructor took from the local clock, so compile times from
    // different workstations follow one clock.
    if (auto *h = qobject_cast<TPurchaseRequisition *>(record))
        h->EditDate = GetServerDateTime(DbOp(), true);
}

void TPurchaseRequisitionMan::FillPickedRow(TdxTreeListNode *node, const materials::TResRec &material)
{
    TPurchaseDocMan::FillPickedRow(node, material);
    // a picked material is wanted today unless the clerk says otherwise
    SetLineCell(node, rlcUseDate, QDate::currentDate());
}

std::unique_ptr<TDataSet> TPurchaseRequisitionMan::OpenPlacesOfUse() const
{
    // The caller owns the opened data set.
    return out::OpenPlacesOfUse(DbOp(), ProjectNo());
}

void TPurchaseRequisitionMan::ImportRequisitionLines()
{
    // The captions are also the keys of the lookup below, so a caption changed here must be
    // changed there too.
    ImportSheetLines({{"材料编号", 50},
                      {"材料名称", 500},
                      {"材料规格", 50},
                      {"材料单位", 50},
                      {"材料类别", 50},
                      {"材料数量", 50},
                      {"材料使用部位", 50},
                      {"材料使用时间", 50},
                      {"材料备注", 50}},
                     [](const TSheetText &v) {
                         // The values are matched by position; the three empty strings hold the
                         // places of fields a requisition sheet does not have. Place and date are
                         // set by name, the date still as text.
                         TDocImportRow r{v("材料编号"), v("材料名称"), v("材料规格"), v("材料单位"), v("材料类别"),
                                         QString(),     QString(),     v("材料数量"), QString(),     v("材料备注")};
                         r.Location = v("材料使用部位");
                         r.UseDate = v("材料使用时间");
                         return r;
                     });
}

} // namespace senvara::purchase
