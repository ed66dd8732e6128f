// The document manager's base (DocModuleMan.h): the user and rights, the module's tables, the document numbers,
// the log and prints. Its other jobs have units of their own: the list (DocModuleList.cpp), the lines and the
// docked picker (DocModuleLines.cpp), the save (DocModuleSave.cpp), the state changes (DocModuleState.cpp); the
// line grid a clerk types into is the line entry's (DocLineEntry.h).
#include "document/DocModuleMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "DB/Engine/RecNo.h"
#include "basedata/materials/MaterialPicker.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/DocLineEntry.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/FieldLimits.h"

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::toolkit;
using senvara::shell::TEditStatus;

namespace senvara::document {

// The module's row is kept by address, so what DocModuleRow returns must outlive the manager.
TDocModuleMan::TDocModuleMan(shell::TDocumentMan &workspace, TDocModule module)
    : shell::TWorkspaceManager(workspace), m_row(&DocModuleRow(module)),
      m_lineEntry(std::make_unique<TDocLineEntry>(*this))
{}

TDocModuleMan::~TDocModuleMan()
{
    // The picker is held by a bare pointer and is not deleted here. Its two callbacks are cleared
    // so that a picker still on screen cannot call into a manager that is gone.
    if (m_picker) {
        m_picker->SetOnSelectMaterials(nullptr);
        m_picker->SetOnSupplierPriceSelected(nullptr);
    }
}

TIntfDbOp *TDocModuleMan::DbOp() const
{
    // May be null while no database is at hand; the methods below that query or open tables test
    // it first.
    return Workspace().DbOp();
}

organisation::TSysUser *TDocModuleMan::CurrentUser() const
{
    return Workspace().LoggedInUser();
}

QString TDocModuleMan::UserRights() const
{
    organisation::TSysUser *user = CurrentUser();
    // With nobody logged in the rights text is empty, and HoldsRight then tests the code against
    // that empty text.
    return user ? user->Permission : QString();
}

QString TDocModuleMan::UserName() const
{
    organisation::TSysUser *user = CurrentUser();
    return user ? user->SysUserName : QString();
}

bool TDocModuleMan::HoldsRight(const QString &code) const
{
    return organisation::IsRightHeld(UserRights(), code);
}

QString TDocModuleMan::ProjectNo() const
{
    return Project() ? Project()->ProNo : QString();
}

TIoDataTable *TDocModuleMan::HeaderTable()
{
    // Opened on first use. The pointer is null without a database operation; the result of the
    // open is not passed on, so a table returned here does not prove that its rows were read.
    if (!m_headerTable)
        OpenDocumentTable();
    return m_headerTable.get();
}

TIoDataTable *TDocModuleMan::LineTable()
{
    if (!m_lineTable)
        OpenDetailTable();
    return m_lineTable.get();
}

void TDocModuleMan::EnsureTables()
{
    if (!DbOp())
        return;
    // The schema is ensured through throwaway table objects, so tables already open, and pointers
    // into them, are left alone.
    CreateHeaderTable()->EnsureSchema();
    CreateLineTable()->EnsureSchema();
}

bool TDocModuleMan::OpenDocumentTable()
{
    if (!DbOp())
        return false;
    // Reading again replaces the table object and destroys the old one: a table pointer taken from
    // HeaderTable before this call must not be used after it.
    m_headerTable = CreateHeaderTable();
    QString where;
    QVariantList params;
    if (Project() && ProjectBound()) {
        where = QStringLiteral("PRONO=?");
        params << ProjectNo();
    }
    // An empty kind column or a kind of 0 means the header table is not filtered by kind. With a
    // project and a kind the text becomes "PRONO=? AND <kind column>=?", and the parameters are
    // appended in that same order.
    if (m_row->kindColumn[0] && m_row->kind) {
        where += (where.isEmpty() ? QString() : QStringLiteral(" AND ")) + QString::fromLatin1(m_row->kindColumn) +
                 QStringLiteral("=?");
        params << m_row->kind;
    }
    // The list order is glued onto the condition, so there must be a condition even when nothing
    // is filtered.
    if (where.isEmpty())
        where = QStringLiteral("1=1");
    where += m_row->ListOrder();
    return m_headerTable->Open(where, params);
}

bool TDocModuleMan::OpenDetailTable()
{
    if (!DbOp())
        return false;
    m_lineTable = CreateLineTable();
    // The field widths are taken from the line table, so they are set again for each new table
    // object.
    LimitLineTexts();
    // Without a project, or for a module not bound to one, the lines of every project are read.
    if (!Project() || !ProjectBound())
        return m_lineTable->Open(QStringLiteral("1=1 ORDER BY SEQ"));
    // Lines are chosen through their header's number, because the project is tested on the header
    // table. The kind is not tested here, unlike in OpenDocumentTable.
    return m_lineTable->Open(m_row->DocNoColumn() + QStringLiteral(" IN (SELECT ") + m_row->DocNoColumn() +
                                 QStringLiteral(" FROM ") + m_row->HeaderTable() +
                                 QStringLiteral(" WHERE PRONO=?) ORDER BY SEQ"),
                             {ProjectNo()});
}

QList<QPair<int, QString>> TDocModuleMan::LineTextFields() const
{
    const TDocLineColumns &c = LineColumns();
    return {{c.Remark, QStringLiteral("REMARK")},
            {c.Brand, QStringLiteral("BRAND")},
            {c.LibNo, QStringLiteral("LIBNO")},
            {c.BatchNo, QStringLiteral("BATCHNO")},
            {c.Location, QStringLiteral("LOCATION")}};
}

void TDocModuleMan::LimitLineTexts()
{
    // Needs both the grid and the line table, and does nothing until both exist.
    if (!m_lineGrid || !m_lineTable)
        return;
    // texts typed into the lines fit the line table's columns
    for (const auto &[column, field] : LineTextFields())
        LimitGridColumn(m_lineGrid, column, m_lineTable.get(), field);
    // the material's texts are typed to find a material in the library: no longer than the library holds them
    const TDocLineColumns &c = LineColumns();
    for (const auto &[column, field] :
         {std::pair{c.ResNo, "RESNO"}, {c.Name, "NAME"}, {c.Spec, "SPEC"}, {c.Unit, "UNT"}, {c.ResType, "RESTYPE"}}) {
        const int width = ColumnWidth(materials::TResource::staticMetaObject, QString::fromLatin1(field));
        // A position of -1 (no such column) is passed over, and a field without a known width
        // leaves the column's limit as it was.
        if (column >= 0 && column < m_lineGrid->columnCount() && width > 0)
            m_lineGrid->column(column)->maxLength = width;
    }
}

TIoTable *TDocModuleMan::GetDocumentTable()
{
    return HeaderTable();
}

TIoTable *TDocModuleMan::GetDetailTable()
{
    return LineTable();
}

// ---- numbers ---------------------------------------------------------------------------------------------------

bool TDocModuleMan::NewDocumentNumber(QString &number)
{
    TIntfDbOp *db = DbOp();
    if (!db)
        return false;
    // The project's part is left out for modules not bound to a project. The date stamp comes from
    // the server, so clients with different clocks build the same stem.
    const QString stem = (Project() && ProjectBound() ? Project()->RecNo : QString()) +
                         QString::fromLatin1(m_row->prefixBefore) + Workspace().GetNumberPrefix(m_row->prefixKind) +
                         QString::fromLatin1(m_row->prefixAfter) + GetServerDateStamp(db);
    QString candidate = stem + QStringLiteral("001");
    // pending until the save confirms it: a run that ends before leaves the number to be given again
    if (!Workspace().ReserveNumber(candidate, true))
        return false;
    // Written only after the reservation succeeded; a failed call leaves the caller's number
    // untouched.
    number = candidate;
    return true;
}

bool TDocModuleMan::RenumberIfTaken(QString &number)
{
    TIntfDbOp *db = DbOp();
    if (!db || number.trimmed().isEmpty())
        return false;
    bool replaced = false;
    // bounded: each round reserves a new serial, and the registry ends at "999"
    for (int round = 0; round < 1000; ++round) {
        // Each new number goes through the same test. If a number ending in 001 is already stored,
        // round 0 may replace it with one ending in 002; round 1 finds that free and returns true.
        // A number free at once returns false and stays as it is.
        const QVariant taken = db->QueryValue(
            QStringLiteral("SELECT ") + m_row->DocNoColumn() + QStringLiteral(" FROM ") + m_row->HeaderTable() +
                QStringLiteral(" WHERE ") + m_row->DocNoColumn() + QStringLiteral("=?"),
            {number});
        // another running client's new document holds it too
        if (!taken.isValid() && !IsRecNoHeldElsewhere(*db, number))
            return replaced;
        QString fresh;
        if (!NewDocumentNumber(fresh))
            RaiseError(QStringLiteral("单据编号已用完，请明天再试！"));
        number = fresh;
        replaced = true;
    }
    RaiseError(QStringLiteral("单据编号已用完，请明天再试！"));
}

bool TDocModuleMan::ReleaseNumber(const QString &number)
{
    TIntfDbOp *db = DbOp();
    if (!db || number.trimmed().isEmpty())
        return false;
    bool ok = false;
    try {
        // a number that payment lines name is never handed out again
        if (IsPaid(number)) {
            // The registry row stays, yet the result is true: only the approval history goes.
            Workspace().DeleteAuditInfo(number);
            return true;
        }
        // The number is bound three times: for the registry row, the header and the lines. Header
        // and line must both exist to block the delete, so a header stored without lines does not
        // keep its number reserved.
        ok = db->ExecSQL(QStringLiteral("DELETE FROM TBRECNO WHERE RECNO=? AND NOT EXISTS (SELECT 1 FROM ") +
                             m_row->HeaderTable() + QStringLiteral(" A, ") + m_row->LineTable() +
                             QStringLiteral(" B WHERE A.") + m_row->DocNoColumn() + QStringLiteral("=? AND B.") +
                             m_row->DocNoColumn() + QStringLiteral("=?)"),
                         QVariantList{number, number, number});
    } catch (const EDatabaseError &) {
        // Inside a transaction the error must reach the caller, whose work has to be rolled back
        // as a whole; outside one it only makes the result false.
        if (db->InTransaction())
            throw;
        ok = false;
    }
    Workspace().DeleteAuditInfo(number);
    return ok;
}

bool TDocModuleMan::NewBatchNumber(QString &number)
{
    // The given batch serves one call. It is cleared here, so the next call draws a new number
    // from the workspace.
    if (!m_givenBatch.isEmpty()) {
        number = m_givenBatch;
        m_givenBatch.clear();
        return true;
    }
    return Workspace().NewDateSerialNumber(number);
}

QString TDocModuleMan::ShareDocumentBatch(TIoObject *header, const QList<TIoObject *> &lines)
{
    const QString column = QStringLiteral("BATCHNO");
    QString batch = header->Value(column).toString();
    // A batch of blanks counts as none. A header that already has one keeps it, so saving again
    // draws no second number.
    if (batch.trimmed().isEmpty()) {
        if (!NewBatchNumber(batch))
            RaiseError(QStringLiteral("批次编号生成失败！"));
        header->SetValue(column, batch);
    }
    // Every line is overwritten: with header batch B1, a line holding B2 and an empty one both end
    // with B1.
    for (TIoObject *line : lines)
        line->SetValue(column, batch);
    return batch;
}

// ---- log and prints ----------------------------------------------------------------------------------------------

void TDocModuleMan::WriteLog(const QString &content, const QString &docNo)
{
    if (content.isEmpty())
        return;
    // Without a number the entry goes to the focused document, so a caller logging another
    // document must name it.
    Workspace().WriteLog(docNo.isEmpty() ? FocusedDocNo() : docNo, m_row->LogType(), content);
}

QString TDocModuleMan::PrintVariables(const QList<QPair<QString, QString>> &pairs)
{
    QStringList parts;
    // "\" separates the pairs: one inside a value (a remark "见图纸\A3") is printed as its full-width form
    // rather than cutting the value there
    for (const auto &p : pairs)
        parts << p.first + QLatin1Char('=') + QString(p.second).replace(QLatin1Char('\\'), QChar(0xFF3C));
    return parts.join(QLatin1Char('\\'));
}

bool TDocModuleMan::PrintReport(int code, const QString &variables)
{
    return Workspace().PrintReport(code, variables, false, m_lineGrid);
}

} // namespace senvara::document
