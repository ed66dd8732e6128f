/*
 * Keeps the material list as a row of identifiers and fills the grid with one page of it at a
 * time, reading the records from the resource table. Since the user can add and delete rows in the
 * grid, the shown page is merged back into the list before another page or page size replaces it.
 * A search builds a new list and starts at its first page. Writes and deletions of materials also
 * pass through here to be logged in the cloud's database.
 */
#include "cloud/YunMatMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridSetup.h"

#include <algorithm>

using namespace senvara::db;
using namespace senvara::materials;
using namespace senvara::platform;

namespace senvara::cloud {

TYunMatMan::TYunMatMan(QObject *parent) : TMatMan(parent)
{
    // A committed deletion leaves the list at once, so the page count no longer counts it.
    connect(this, &TMatMan::MaterialsChanged, this, [this] {
        // Only a changed length is reported to the window; a take-back that leaves as many
        // identifiers as before stays silent.
        const qsizetype before = m_listed.size();
        TakeBackShownPage();
        if (m_listed.size() != before && OnPageLoaded)
            OnPageLoaded(CurrentPage(), PageCount());
    });
}

TYunMatMan::~TYunMatMan() = default;

void TYunMatMan::SetPageSize(int rows)
{
    // Must come before ShowPage, which clears the grid and with it the rows added since the page
    // was shown.
    TakeBackShownPage();
    m_pageSize = std::max(1, rows);
    ShowPage(1);
}

int TYunMatMan::PageCount() const
{
    // Rounds up: 2001 identifiers at 1000 a page give 3000 / 1000 = 3 pages, and an empty list
    // gives 0.
    return int((m_listed.size() + m_pageSize - 1) / m_pageSize);
}

void TYunMatMan::ShowMaterialRows(const QList<TResource *> &materials)
{
    m_listed.clear();
    m_listed.reserve(materials.size());
    for (const TResource *m : materials)
        m_listed << m->ID;
    m_shownFrom = m_shownCount = 0;
    ShowPage(1);
}

void TYunMatMan::TakeBackShownPage()
{
    // An empty grid alone is no reason to stop: if the page held identifiers, all its rows were
    // deleted and must leave the list.
    if (!m_grid || (m_shownCount == 0 && m_grid->count() == 0))
        return;
    QStringList shown;
    for (int i = 0; i < m_grid->count(); ++i)
        if (const TResource *m = MaterialOf(m_grid->item(i)))
            shown << m->ID;
    // Both bounds are cut to the list so that the removal stays inside it. With 1000 shown from
    // position 1000 and two rows deleted, 1000 identifiers go out, 998 come back at 1000, and the
    // later ones move up by two.
    const qsizetype from = std::min(m_shownFrom, m_listed.size());
    const qsizetype count = std::min(m_shownCount, m_listed.size() - from);
    m_listed.remove(from, count);
    for (qsizetype i = 0; i < shown.size(); ++i)
        m_listed.insert(from + i, shown.at(i));
    m_shownCount = shown.size();
}

void TYunMatMan::GotoPage(int page)
{
    TakeBackShownPage();
    ShowPage(page);
}

void TYunMatMan::ShowPage(int page)
{
    // An empty list has 0 pages but still gives page 1, so the offset below is never negative.
    m_page = std::clamp(page, 1, std::max(1, PageCount()));
    if (!m_grid)
        return;
    TResourceTable *table = GetResourceTable();
    const qsizetype from = qsizetype(m_page - 1) * m_pageSize;
    m_shownFrom = from;
    m_shownCount = 0;
    m_grid->beginUpdate();
    m_grid->clearNodes();
    // An identifier whose record is not found adds no row but is still counted, so the next
    // take-back removes it from the list.
    for (qsizetype i = from; i < m_listed.size() && i < from + m_pageSize; ++i, ++m_shownCount)
        if (auto *m = table ? qobject_cast<TResource *>(table->FindByID(m_listed.at(i))) : nullptr)
            FillMaterialNode(m_grid->add(), m);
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
