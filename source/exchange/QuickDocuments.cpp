/*
 * Lets bulk entry create and delete one module's documents by feeding that module's manager from
 * two hidden lists. The constructor obtains the manager and binds it to the lists, Save turns the
 * caller's lines into list rows and has the manager store them, and Delete loads a single document
 * by number and has the manager remove it. Header values travel another way: Save leaves them in
 * m_docNo and m_header, and the OnExchange callback copies them into the record when the manager
 * asks. Without a manager the widths read 0, and Save and Delete refuse.
 */
#include "exchange/QuickDocuments.h"

#include "DB/Engine/IoTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocLineEntry.h"
#include "document/DocModuleMan.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/SearchFilter.h"

#include <QSet>
#include <algorithm>

using namespace senvara::platform;
using namespace senvara::document;

namespace senvara::exchange {

TQuickDocDriver::TQuickDocDriver(shell::TDocumentMan &workspace, TDocModule module, organisation::TProjectInfo *project)
    : m_workspace(workspace), m_row(&DocModuleRow(module)), m_docs(std::make_unique<TdxTreeList>()),
      m_lines(std::make_unique<TdxTreeList>())
{
    const shell::TWorkspaceManagerFactory factory = shell::RegisteredWorkspaceManager(m_row->managerSlot);
    if (!factory)
        return;
    std::unique_ptr<shell::TWorkspaceManager> made = factory(workspace);
    auto *man = qobject_cast<TDocModuleMan *>(made.get());
    if (!man)
        return;
    // Ownership is given up only after the cast succeeded: on a failed cast made still owns the
    // object and frees it on return.
    made.release();
    m_man.reset(man);
    m_man->SetProject(project);
    // the list the manager keeps its saved and found documents in
    for (const char *caption : {"状态", "单据编号", "单据名称", "日期", "原始单号", "备注"})
        m_docs->addColumn(QString::fromUtf8(caption));
    // Needs m_man, whose column roles it reads, and runs before the binding so that the manager is
    // given a list that already has its columns.
    BuildLineGrid();
    m_man->BindDocumentGrid(m_docs.get());
    m_man->BindDetailGrid(m_lines.get());
    // Direction 0 is the call that fills the header before it is stored; other directions pass
    // through untouched. The callback holds this, which the deleted copy operations keep from
    // going stale.
    m_man->OnExchange = [this](int direction, db::TIoObject *header) {
        if (direction != 0 || !header)
            return true;
        header->SetValue(m_row->DocNoColumn(), m_docNo);
        for (const TQuickHeaderField &field : m_header)
            header->SetValue(field.first, field.second);
        return true;
    };
}

// Members are destroyed in reverse order of declaration, which would free both lists while m_man,
// declared before them, is still bound to them. The explicit reset turns that order round.
TQuickDocDriver::~TQuickDocDriver()
{
    // the manager's grids go after it
    m_man.reset();
}

void TQuickDocDriver::BuildLineGrid()
{
    // the columns the module's manager addresses, by their roles (a clerk's form shows the same roles under
    // these captions: the decimal places of the document kind find their columns by them)
    const TDocLineColumns &c = m_man->LineColumns();
    QList<QPair<int, QString>> roles = {
        {c.Seq, QStringLiteral("序号")},         {c.ResID, QStringLiteral("ResID")},
        {c.ResNo, QStringLiteral("材料编号")},   {c.Name, QStringLiteral("材料名称")},
        {c.Spec, QStringLiteral("规格")},        {c.Unit, QStringLiteral("单位")},
        {c.ResType, QStringLiteral("材料类别")}, {c.Brand, QStringLiteral("品牌")},
        {c.LibNo, QStringLiteral("仓库编号")},   {c.Qty, QStringLiteral("数量")},
        {c.Price, QStringLiteral("单价")},       {c.State, QStringLiteral("状态")},
        {c.Amount, QStringLiteral("金额")},      {c.LineID, QStringLiteral("ID")},
        {c.Remark, QStringLiteral("备注")},      {c.Discount, QStringLiteral("折扣")},
        {c.BatchNo, QStringLiteral("批次编号")}, {c.Location, QStringLiteral("使用部位")},
        {c.BatchPrice, QStringLiteral("原单价")}};
    for (const auto &[column, field] : m_man->LineTextFields())
        if (field == QLatin1String("LOCATION")) {
            m_locationColumn = column;
            roles << QPair<int, QString>{column, QStringLiteral("使用部位")};
        }
    // Roles the module lacks have a negative column, so starting at 0 keeps them from counting.
    // With a highest column of 18 the list gets 22 columns, 0 to 21, and the tag column added
    // below becomes 22, beyond the columns the manager addresses.
    int last = 0;
    for (const auto &role : roles)
        last = std::max(last, role.first);
    for (const auto &[column, field] : m_man->LineTextFields())
        last = std::max(last, column);
    // a few columns more than the roles name: a module's own columns (a return's issued quantity) stay in the grid
    const int count = last + 4;
    for (int i = 0; i < count; ++i)
        m_lines->addColumn(QStringLiteral("列%1").arg(i));
    for (const auto &[column, caption] : roles) {
        if (column < 0)
            continue;
        TdxTreeListColumn *col = m_lines->column(column);
        col->setCaption(caption);
        if (column == c.Qty || column == c.Price || column == c.Amount || column == c.Discount ||
            column == c.BatchPrice)
            col->setKind(TdxColumnKind::Currency);
    }
    m_tagColumn = m_lines->addColumn(QStringLiteral("行"))->index();
    toolkit::TDecimalRec places;
    m_workspace.GetDecimalPlaces(false, m_row->DecimalKind(), places);
    toolkit::ApplyDecimalPlaces(m_lines.get(), &places);
}

int TQuickDocDriver::HeaderFieldSize(const QString &field)
{
    // 0 also stands for a missing manager or a column that is not text; callers take it as "no
    // limit to check".
    db::TIoDataTable *table = m_man ? m_man->HeaderTable() : nullptr;
    return table && table->FieldType(field) == platform::ckString ? table->FieldSize(field) : 0;
}

int TQuickDocDriver::LineFieldSize(const QString &field)
{
    db::TIoDataTable *table = m_man ? m_man->LineTable() : nullptr;
    return table && table->FieldType(field) == platform::ckString ? table->FieldSize(field) : 0;
}

TDocResult TQuickDocDriver::Save(const QString &docNo, const QList<TQuickHeaderField> &header,
                                 const QList<TQuickDocLine> &lines, const TDocAnswers &answers, QList<int> *blamed)
{
    if (!m_man)
        return TDocResult::Refuse(QStringLiteral("本系统未安装%1模块，不能生成！").arg(m_row->Caption()));
    // Both must be set before the manager's Save, because OnExchange reads them during that call.
    m_docNo = docNo;
    m_header = header;
    const TDocLineColumns &c = m_man->LineColumns();
    m_lines->beginUpdate();
    m_lines->clearNodes();
    for (const TQuickDocLine &l : lines) {
        TdxTreeListNode *node = m_lines->add();
        SetLineCell(node, c.Seq, QString::number(m_lines->count()));
        // Goes before the cells below, so that the row's own price, brand and remark replace
        // whatever the material filled in there.
        m_man->FillLineMaterial(node, l.ResID);
        SetLineCell(node, c.LibNo, l.LibNo);
        SetLineCell(node, c.Qty, l.Quantity);
        SetLineCell(node, c.Price, l.Price);
        SetLineCell(node, c.Brand, l.Brand);
        SetLineCell(node, c.Remark, l.Remark);
        if (c.Discount >= 0)
            SetLineCell(node, c.Discount, 1);
        if (m_locationColumn >= 0)
            SetLineCell(node, m_locationColumn, l.Location);
        node->setValue(m_tagColumn, l.Tag);
    }
    m_lines->endUpdate();
    m_man->SetEditStatus(shell::esAdd);
    const TDocResult r = m_man->Save(shell::esAdd, answers);
    m_man->SetEditStatus(shell::esNone);
    if (!r.IsDone() && blamed) {
        // the lines the rule selected or marked
        QSet<int> tags;
        // A line counts as marked when it is selected or its state cell holds something other than
        // blank or "0". The set folds split lines together: if the line with tag 2 was split in
        // three and two parts are marked, blamed gets a single 2.
        for (int i = 0; i < m_lines->count(); ++i) {
            TdxTreeListNode *node = m_lines->item(i);
            const QString mark = c.State >= 0 ? node->text(c.State).trimmed() : QString();
            if (node->isSelected() || (!mark.isEmpty() && mark != QLatin1String("0")))
                tags.insert(node->value(m_tagColumn).toInt());
        }
        QList<int> sorted(tags.begin(), tags.end());
        std::sort(sorted.begin(), sorted.end());
        *blamed = sorted;
    }
    // the list keeps no row of what was saved: nothing reads it, and it would only grow
    m_docs->clearNodes();
    return r;
}

TDocResult TQuickDocDriver::Delete(const QString &docNo, const TDocAnswers &answers, bool *missing)
{
    if (missing)
        *missing = false;
    if (!m_man)
        return TDocResult::Refuse(QStringLiteral("本系统未安装%1模块，不能删除！").arg(m_row->Caption()));
    m_man->LoadDocuments({QStringLiteral(" AND ") + m_row->DocNoColumn() + QStringLiteral("=?"), {docNo}});
    // An unknown number is no failure here: the result is Ok with missing set, and the caller
    // decides what that means.
    if (m_docs->count() == 0) {
        if (missing)
            *missing = true;
        return TDocResult::Ok();
    }
    // The manager deletes the document in focus, so the loaded row is focused first.
    m_man->FocusDocumentRow(m_docs->item(0));
    TDocResult r = m_man->Delete(answers);
    m_docs->clearNodes();
    // a deletion that failed says why
    if (r.kind == TDocResult::Kind::Failed && !m_man->LastSaveError().isEmpty())
        r.text += QStringLiteral("：") + m_man->LastSaveError();
    return r;
}

} // namespace senvara::exchange
