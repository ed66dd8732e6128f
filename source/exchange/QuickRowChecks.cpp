// The checks of a sheet's rows (QuickDataMan.h): the kinds ticked, then the checks before a save in their order.
#include "DB/Engine/IntfDbOp.h"
#include "exchange/QuickDataMan.h"
#include "exchange/QuickDataTable.h"
#include "exchange/QuickGenerate.h"
#include "exchange/QuickRows.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <functional>

using namespace senvara::platform;
using namespace senvara::document;

namespace senvara::exchange {

namespace {

// The stored values among the rows' values of a column (upper-cased), each with the texts of further fields
// (the supplier's company name, the material's number and name), read in chunks.
QHash<QString, QStringList> Known(db::TIntfDbOp &db, TdxTreeList *grid, int column, const QString &table,
                                  const QString &field, const QStringList &textFields = {})
{
    QStringList values;
    QSet<QString> seen;
    for (int i = 0; i < grid->count(); ++i) {
        const QString v = RowText(grid->item(i), column);
        if (!v.isEmpty() && !seen.contains(v.toUpper())) {
            seen.insert(v.toUpper());
            values << v;
        }
    }
    const QStringList fields = QStringList{field} + textFields;
    QHash<QString, QStringList> known;
    constexpr int chunk = 500;
    for (int at = 0; at < values.size(); at += chunk) {
        QStringList marks;
        QVariantList params;
        for (const QString &v : values.mid(at, chunk)) {
            marks << QStringLiteral("?");
            params << v;
        }
        std::unique_ptr<TDataSet> ds =
            db.OpenQuery(QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                             table + QStringLiteral(" WHERE ") + field + QStringLiteral(" IN (") +
                             marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                         params);
        if (!ds)
            platform::RaiseError(QStringLiteral("查询%1失败！").arg(table));
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList texts;
            for (int f = 1; f < fields.size(); ++f)
                texts << ds->Value(f).toString().trimmed();
            known.insert(ds->Value(0).toString().trimmed().toUpper(), texts);
        }
    }
    return known;
}

// Whether the texts a row shows were typed over the entry it chose (known by the ID the row keeps): the
// document would carry the one's ID under the other's number or name.
bool TypedOver(const QHash<QString, QStringList> &known, TdxTreeListNode *node, int idColumn,
               const QList<int> &textColumns)
{
    const auto it = known.constFind(RowText(node, idColumn).toUpper());
    if (it == known.constEnd())
        return false;
    for (int i = 0; i < textColumns.size(); ++i)
        if (it->value(i).compare(RowText(node, textColumns.at(i)), Qt::CaseInsensitive) != 0)
            return true;
    return false;
}

// A rule of the field pass: which rows fail it, its message and the column it points at.
struct Rule {
    std::function<bool(TdxTreeListNode *)> fails;
    QString message;
    int column;
};

} // namespace

TDocResult TQuickDataMan::CheckRowKinds()
{
    if (!m_rows)
        return TDocResult::Ok();
    ClearMarks();
    QList<TdxTreeListNode *> marked;
    for (int i = 0; i < m_rows->count(); ++i) {
        TdxTreeListNode *node = m_rows->item(i);
        if (!QuickRowBlank(node) && !RowCheck(node, qcZJZCD) && !RowCheck(node, qcRKD) && !RowCheck(node, qcCKD))
            marked << node;
    }
    if (marked.isEmpty())
        return TDocResult::Ok();
    MarkRows(marked);
    return Refuse(QStringLiteral("标记为红色的行，需要勾选生成单据的类型！"), marked.first(), qcRKD);
}

TDocResult TQuickDataMan::ValidateRows()
{
    db::TIntfDbOp *db = DbOp();
    if (Header.Handled.trimmed().isEmpty())
        return TDocResult::Refuse(QStringLiteral("请选择录入人!"));
    if (Header.ProName.trimmed().isEmpty())
        return TDocResult::Refuse(QStringLiteral("请选择项目!"));
    if (Header.ProNo.trimmed().isEmpty() || LookupProject(Header.ProNo).isEmpty())
        return TDocResult::Refuse(QStringLiteral("项目不存在，请从项目列表中选择项目!"));
    if (!m_rows || !db)
        return TDocResult::Ok();
    TdxTreeList *grid = m_rows;

    // the materials: every row names one the library holds
    ClearMarks();
    const QHash<QString, QStringList> materials =
        Known(*db, grid, qcResID, QStringLiteral("TBRESOURCE"), QStringLiteral("ID"),
              {QStringLiteral("RESNO"), QStringLiteral("NAME")});
    QList<TdxTreeListNode *> marked;
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *node = grid->item(i);
        if (!QuickRowBlank(node) && !materials.contains(RowText(node, qcResID).toUpper()))
            marked << node;
    }
    if (!marked.isEmpty()) {
        MarkRows(marked);
        return Refuse(QStringLiteral("标记为红色的行，需要重新从材料库选择！"), marked.first(), qcResNo);
    }
    // a number or name typed over the chosen material: the row would generate a document for the old one
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *node = grid->item(i);
        if (!QuickRowBlank(node) && TypedOver(materials, node, qcResID, {qcResNo, qcResName}))
            marked << node;
    }
    if (!marked.isEmpty()) {
        MarkRows(marked);
        return Refuse(QStringLiteral("标记为红色的行，材料编号或名称与所选材料不符，请重新从材料库选择！"),
                      marked.first(), qcResNo);
    }

    // the fields: every rule paints the rows it finds and says what to do, each once
    const QHash<QString, QStringList> depots =
        Known(*db, grid, qcLibNo, QStringLiteral("TBLIBINFO"), QStringLiteral("LIBNO"));
    const QHash<QString, QStringList> suppliers = Known(*db, grid, qcSupplierID, QStringLiteral("TBSUPPLIERS"),
                                                        QStringLiteral("ID"), {QStringLiteral("COMPANYNAME")});
    const QDate earliest = EarliestQuickDate(), today = QDate::currentDate();
    const auto number = [](TdxTreeListNode *n, int column, bool &ok) { return RowNumber(n, column, &ok); };
    const auto notNumber = [number](int column) {
        return [number, column](TdxTreeListNode *n) {
            bool ok = true;
            number(n, column, ok);
            return !ok;
        };
    };
    const auto value = [number](TdxTreeListNode *n, int column) {
        bool ok = true;
        return number(n, column, ok);
    };
    // the documents the rows become, as their modules keep them (none for a project that is not there: refused
    // above)
    std::unique_ptr<TQuickGenerator> docs;
    if (m_workspace) {
        docs = std::make_unique<TQuickGenerator>(*m_workspace, Header.ProNo);
        if (!docs->Ready())
            docs.reset();
    }
    const auto modulesOf = [value](TdxTreeListNode *n) {
        return QuickRowModules(RowCheck(n, qcZJZCD), RowCheck(n, qcRKD), RowCheck(n, qcCKD), value(n, qcQty));
    };
    // the text columns as wide as the sheet stores them and as every document the row becomes keeps them
    auto table = db::TIoTable::Create<TQuickDataDetailTable>(db);
    const QList<QPair<int, QString>> texts = {
        {qcOrgRecNo, QStringLiteral("ORGRECNO")}, {qcRecName, QStringLiteral("RECNAME")},
        {qcHandled, QStringLiteral("HANDLED")},   {qcInLibRemark, QStringLiteral("INLIBREMARK")},
        {qcEditUser, QStringLiteral("EDITUSER")}, {qcSupplier, QStringLiteral("SUPPLIER")},
        {qcLLR, QStringLiteral("LLR")},           {qcDepart, QStringLiteral("DEPART")},
        {qcLibNo, QStringLiteral("LIBNO")},       {qcSite, QStringLiteral("SITE")},
        {qcBrand, QStringLiteral("BRAND")},       {qcResRemark, QStringLiteral("RESREMARK")}};
    const auto widthOf = [&](TdxTreeListNode *n, int column, const QString &field) {
        int width = table->FieldSize(field);
        if (docs)
            for (TDocModule module : modulesOf(n))
                for (const TQuickDocText &text : QuickDocTexts(module))
                    if (text.column == column)
                        if (const int w = docs->TextWidth(module, text); w > 0 && (width < 0 || w < width))
                            width = w;
        return width;
    };
    // the first text cell of the row longer than that (-1: none)
    const auto wideColumn = [&](TdxTreeListNode *n) {
        for (const auto &[column, field] : texts)
            if (const int width = widthOf(n, column, field); width >= 0 && RowText(n, column).size() > width)
                return column;
        return -1;
    };
    QList<Rule> rules = {
        {[](TdxTreeListNode *n) { return !RowDate(n, qcDate).isValid(); },
         QStringLiteral("标记为红色的行，请输入日期！"), qcDate},
        {[&](TdxTreeListNode *n) {
             const QDate d = RowDate(n, qcDate);
             return d.isValid() && (d < earliest || d > today);
         },
         QStringLiteral("标记为红色的行，日期必须在%1至今天之间！")
             .arg(earliest.toString(QStringLiteral("yyyy-MM-dd"))),
         qcDate},
        {[](TdxTreeListNode *n) { return RowText(n, qcLibNo).isEmpty(); },
         QStringLiteral("标记为红色的行，请选择仓库！"), qcLibNo},
        {[&](TdxTreeListNode *n) {
             return !RowText(n, qcLibNo).isEmpty() && !depots.contains(RowText(n, qcLibNo).toUpper());
         },
         QStringLiteral("标记为红色的行，仓库编号不存在，请重新选择仓库！"), qcLibNo},
    };
    if (!Options.DateGroup)
        rules << Rule{[](TdxTreeListNode *n) { return RowText(n, qcOrgRecNo).isEmpty(); },
                      QStringLiteral("标记为红色的行，请输入原始单号！"), qcOrgRecNo};
    // what the documents' modules need of the rows, asked here so that a saved sheet is never refused by them
    // for it: a supplier (stock-in, return to the supplier, direct in-out), a recipient (issue, return to store,
    // direct in-out), a handler (stock-in, return to store, direct in-out)
    const auto needsSupplier = [](TdxTreeListNode *n) {
        return RowCheck(n, qcRKD) || RowCheck(n, qcTHD) || RowCheck(n, qcZJZCD);
    };
    const auto needsHandler = [value](TdxTreeListNode *n) {
        const bool negative = value(n, qcQty) < 0;
        return RowCheck(n, qcZJZCD) || (RowCheck(n, qcRKD) && !negative) || (RowCheck(n, qcCKD) && negative) ||
               RowCheck(n, qcFLD);
    };
    rules << Rule{[=](TdxTreeListNode *n) { return needsSupplier(n) && RowText(n, qcSupplier).isEmpty(); },
                  QStringLiteral("标记为红色的行，请选择供应商！"), qcSupplier}
          // a name typed or imported that was never matched to a supplier of the register
          << Rule{[=](TdxTreeListNode *n) {
                      return needsSupplier(n) && !RowText(n, qcSupplier).isEmpty() &&
                             RowText(n, qcSupplierID).isEmpty();
                  },
                  QStringLiteral("标记为红色的行，供应商没有对应到供应商信息，请点“对应供应商”或重新选择供应商！"),
                  qcSupplier}
          << Rule{[&](TdxTreeListNode *n) {
                      return !RowText(n, qcSupplierID).isEmpty() &&
                             !suppliers.contains(RowText(n, qcSupplierID).toUpper());
                  },
                  QStringLiteral("标记为红色的行，供应商不存在，请重新选择供应商！"), qcSupplier}
          // a name typed over a chosen supplier: the document would carry one supplier's ID under another's name
          << Rule{[&](TdxTreeListNode *n) { return TypedOver(suppliers, n, qcSupplierID, {qcSupplier}); },
                  QStringLiteral("标记为红色的行，供应商名称与所选供应商不符，请重新选择供应商或对应供应商！"),
                  qcSupplier}
          // the issue and the return to store name who took or brought the material: a department alone does not
          << Rule{[](TdxTreeListNode *n) {
                      return (RowCheck(n, qcCKD) || RowCheck(n, qcFLD) || RowCheck(n, qcZJZCD)) &&
                             RowText(n, qcLLR).isEmpty();
                  },
                  QStringLiteral("标记为红色的行，请选择领料人！"), qcLLR}
          << Rule{[=](TdxTreeListNode *n) { return needsHandler(n) && RowText(n, qcHandled).isEmpty(); },
                  QStringLiteral("标记为红色的行，请选择经办人！"), qcHandled}
          << Rule{notNumber(qcQty), QStringLiteral("标记为红色的行，数量必须是数字！"), qcQty}
          << Rule{[&](TdxTreeListNode *n) { return notNumber(qcQty)(n) == false && value(n, qcQty) == 0; },
                  QStringLiteral("标记为红色的行，数量不能为0！"), qcQty}
          << Rule{[&](TdxTreeListNode *n) { return RowCheck(n, qcZJZCD) && value(n, qcQty) < 0; },
                  QStringLiteral("标记为红色的行，直进直出的数量不能为负数！"), qcQty}
          << Rule{[&](TdxTreeListNode *n) { return std::abs(value(n, qcQty)) > kMaxQuickQuantity; },
                  QStringLiteral("标记为红色的行，数量超出范围！"), qcQty}
          << Rule{notNumber(qcPrice), QStringLiteral("标记为红色的行，单价必须是数字！"), qcPrice}
          << Rule{[&](TdxTreeListNode *n) { return value(n, qcPrice) < 0; },
                  QStringLiteral("标记为红色的行，单价不能为负数！"), qcPrice}
          << Rule{[&](TdxTreeListNode *n) { return value(n, qcPrice) > kMaxQuickPrice; },
                  QStringLiteral("标记为红色的行，单价超出范围！"), qcPrice}
          << Rule{[&](TdxTreeListNode *n) { return wideColumn(n) >= 0; }, QString(), -1};
    ClearMarks();
    // every rule that some row fails says so, with the first row it found, in the order of the rules
    QList<TdxTreeListNode *> firstOf(rules.size(), nullptr);
    marked.clear();
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *node = grid->item(i);
        if (QuickRowBlank(node))
            continue;
        bool failed = false;
        for (int r = 0; r < rules.size(); ++r) {
            if (!rules.at(r).fails(node))
                continue;
            failed = true;
            if (!firstOf.at(r))
                firstOf[r] = node;
        }
        if (failed)
            marked << node;
    }
    if (!marked.isEmpty()) {
        MarkRows(marked);
        QStringList said;
        TdxTreeListNode *focusRow = nullptr;
        int focusColumn = -1;
        for (int r = 0; r < rules.size(); ++r) {
            TdxTreeListNode *row = firstOf.at(r);
            if (!row)
                continue;
            QString message = rules.at(r).message;
            int column = rules.at(r).column;
            if (message.isEmpty()) {
                column = wideColumn(row);
                int width = 0;
                for (const auto &[c, field] : texts)
                    if (c == column)
                        width = widthOf(row, c, field);
                message =
                    QStringLiteral("标记为红色的行，“%1”不能超过%2个字符！").arg(QuickColumnCaption(column)).arg(width);
            }
            if (!focusRow) {
                focusRow = row;
                focusColumn = column;
            }
            said << message + QStringLiteral("\r\n第%1行“%2”").arg(RowText(row, qcSeq), QuickColumnCaption(column));
        }
        Refuse(QString(), focusRow, focusColumn);
        return TDocResult::Refuse(said.join(QStringLiteral("\r\n")));
    }

    // the same date, original number and material twice
    QHash<QString, TdxTreeListNode *> seen;
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *node = grid->item(i);
        if (QuickRowBlank(node))
            continue;
        // the date as a date and the numbers as the generation groups them
        const QString key = RowDate(node, qcDate).toString(Qt::ISODate) + QLatin1Char('!') +
                            RowText(node, qcOrgRecNo).toUpper() + QLatin1Char('!') + RowText(node, qcResID).toUpper();
        if (TdxTreeListNode *earlier = seen.value(key)) {
            grid->clearSelection();
            node->setSelected(true);
            MarkRows({earlier, node});
            return Refuse(QStringLiteral("标记为红色的行，日期，原始单号，材料都相同！"), node, qcResNo);
        }
        seen.insert(key, node);
    }

    if (docs)
        if (const TDocResult r = CheckRepeatedMaterials(*docs); !r.IsDone())
            return r;
    ClearMarks();
    grid->refresh();
    return TDocResult::Ok();
}

TDocResult TQuickDataMan::CheckRepeatedMaterials(TQuickGenerator &docs)
{
    if (!m_rows)
        return TDocResult::Ok();
    // one material twice in one depot of one document (rows of one group, the original numbers set aside by the
    // grouping by date): the document's module refuses it to a user without its right
    QHash<QString, TdxTreeListNode *> lines;
    for (int i = 0; i < m_rows->count(); ++i) {
        TdxTreeListNode *node = m_rows->item(i);
        const double quantity = RowNumber(node, qcQty);
        if (QuickRowBlank(node) || RowCheck(node, qcSCDJ) || (Options.SkipNegative && quantity < 0))
            continue;
        const QString group = QuickGroupKey(RowDate(node, qcDate), Header.ProNo, RowText(node, qcSupplierID),
                                            RowText(node, qcOrgRecNo), Options.DateGroup);
        for (TDocModule module :
             QuickRowModules(RowCheck(node, qcZJZCD), RowCheck(node, qcRKD), RowCheck(node, qcCKD), quantity)) {
            const QString key = group + QLatin1Char('\x1f') + QString::number(int(module)) + QLatin1Char('\x1f') +
                                RowText(node, qcResID).toUpper() + QLatin1Char('\x1f') +
                                RowText(node, qcLibNo).toUpper();
            TdxTreeListNode *earlier = lines.value(key);
            if (!earlier) {
                lines.insert(key, node);
                continue;
            }
            if (docs.AllowsRepeatedMaterial(module))
                continue;
            MarkRows({earlier, node});
            Refuse(QString(), node, qcResNo);
            return TDocResult::Refuse(
                QStringLiteral("标记为红色的行，将生成同一张%1中材料、仓库都相同的明细，您没有“材料明细重复”的权限！"
                               "\r\n第%2、%3行“%4”")
                    .arg(DocModuleRow(module).Caption(), RowText(earlier, qcSeq), RowText(node, qcSeq),
                         QuickColumnCaption(qcResNo)));
        }
    }
    return TDocResult::Ok();
}

} // namespace senvara::exchange
