#include "cloud/YunMatMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridSetup.h"

#include <algorithm>

using namespace senvara::db;
using namespace senvara::materials;
using namespace senvara::platform;

namespace senvara::cloud {

TYunMatMan::TYunMatMan(QObject *parent) : TMatMan(parent) {}

TYunMatMan::~TYunMatMan() = default;

void TYunMatMan::SetPageSize(int rows)
{
    m_pageSize = std::max(1, rows);
    GotoPage(1);
}

int TYunMatMan::PageCount() const
{
    return int((m_listed.size() + m_pageSize - 1) / m_pageSize);
}

void TYunMatMan::ShowMaterialRows(const QList<TResource *> &materials)
{
    m_listed = materials;
    GotoPage(1);
}

void TYunMatMan::GotoPage(int page)
{
    m_page = std::clamp(page, 1, std::max(1, PageCount()));
    if (!m_grid)
        return;
    const qsizetype from = qsizetype(m_page - 1) * m_pageSize;
    m_grid->beginUpdate();
    m_grid->clearNodes();
    for (qsizetype i = from; i < m_listed.size() && i < from + m_pageSize; ++i)
        FillMaterialNode(m_grid->add(), m_listed.at(i));
    m_grid->endUpdate();
    toolkit::PrepareTreeList(m_grid, true);
    if (OnPageLoaded)
        OnPageLoaded(CurrentPage(), PageCount());
}

bool TYunMatMan::MatchesCatalogueSearch(const TResource &m, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (m.ResNo.endsWith(t, Qt::CaseInsensitive))
        return true;
    for (const QString *field : {&m.Name, &m.ResNo, &m.Spec, &m.ResType, &m.Remark})
        if (field->contains(t, Qt::CaseInsensitive))
            return true;
    return false;
}

void TYunMatMan::SearchCatalogue(const QString &text)
{
    TResourceTable *table = GetResourceTable();
    if (!m_grid || !table || text.trimmed().isEmpty())
        return;
    QList<TResource *> found;
    for (db::TIoObject *o = table->FirstRecord(true); o; o = table->NextRecord(true))
        if (auto *m = qobject_cast<TResource *>(o); m && MatchesCatalogueSearch(*m, text))
            found << m;
    ShowMaterialRows(found);
}

void TYunMatMan::MaterialWritten(const TResource &material, bool deleted)
{
    if (!m_dbOp)
        return;
    db::TIoTable::Create<TResLogTable>(m_dbOp)->EnsureSchema();
    const QString sql = QStringLiteral("INSERT INTO tbResLog(ID,RESID,STATE,OPDATE) VALUES(?,?,?,?)");
    const QVariantList values{NewObjectID(), material.ID, deleted ? 1 : 0,
                              TIntfDbOp::DateTimeParam(QDateTime::currentDateTime())};
    if (deleted) {
        // Part of the deletion: a log row that cannot be written keeps the material (the error fails it).
        m_dbOp->ExecSQL(sql, values);
        return;
    }
    // The change is stored already; a log row that cannot be written does not undo it.
    try {
        m_dbOp->ExecSQL(sql, values);
    } catch (const EDatabaseError &) {}
}

} // namespace senvara::cloud
