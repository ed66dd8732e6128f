// The workspace's pickers and lookups (departments, employees, suppliers, projects, plans, contracts, depots,
// materials), report variables and decimal places, and the numbering of documents.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RecNo.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/AppBuilder.h"
#include "shell/AppOption.h"
#include "shell/BasicDataMan.h"
#include "shell/DocumentMan.h"
#include "shell/ModuleInterfaces.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridDecimal.h"

#include <QHash>
#include <QSet>
#include <functional>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;
using namespace senvara::organisation;

namespace senvara::shell {

// ---- pickers and lookups -------------------------------------------------------------------------------------------

namespace {

// The identifier and name of a record a picker chose (its published fields).
bool TakePicked(const QVariant &picked, const char *idField, const char *nameField, QString &id, QString &name)
{
    // A choice without a record (no object in the variant) leaves id and name as they were. A
    // property the record does not have reads as an empty string.
    QObject *record = picked.value<QObject *>();
    if (!record)
        return false;
    id = record->property(idField).toString();
    name = record->property(nameField).toString();
    return true;
}

} // namespace

bool TDocumentMan::PickDepartment(QString &id, QString &name)
{
    // The arguments are not cleared first, so a cancelled choice keeps the caller's department;
    // PickSupplier and PickProject blank theirs instead.
    return TakePicked(GetBasicService(TBasicService::PickDepartment), "ID", "NodeName", id, name);
}

bool TDocumentMan::PickEmployee(QString &id, QString &name)
{
    return TakePicked(GetBasicService(TBasicService::PickEmployee), "ID", "Name", id, name);
}

TIntfImportPicker *TDocumentMan::ImportPicker()
{
    // The cast gives nullptr when there is no such form or it does not implement the picker
    // interface, so the callers test the result.
    return dynamic_cast<TIntfImportPicker *>(Form(TFormId::ImportPlanResForm));
}

bool TDocumentMan::ShowImportPicker(int kind, bool priceVisible, QObject *receiver, TImportedLines onInsert)
{
    TIntfImportPicker *picker = ImportPicker();
    if (!picker || !ProjectOpen())
        return false;
    // True means that the picker was asked to show its lines, not that any were inserted; those
    // reach the caller through onInsert.
    picker->ShowLines(kind, priceVisible, receiver, std::move(onInsert));
    return true;
}

bool TDocumentMan::PickPurchasePlanNo(int kind, QString &number)
{
    // Cleared before the checks, so the number is blank also when there is no picker or no open
    // project.
    number.clear();
    TIntfImportPicker *picker = ImportPicker();
    return picker && ProjectOpen() && picker->PickNumber(kind, number);
}

bool TDocumentMan::PickSupplier(QString &id, QString &name)
{
    id.clear();
    name.clear();
    return TakePicked(GetBasicService(TBasicService::PickSupplier), "ID", "CompanyName", id, name);
}

bool TDocumentMan::PickProject(QString &proNo, QString &name)
{
    proNo.clear();
    name.clear();
    return TakePicked(GetService(TDocumentService::PickProject), "ProNo", "Name", proNo, name);
}

bool TDocumentMan::PickProject(QString &proNo, QString &name, const TProjectPickable &pickable)
{
    proNo.clear();
    name.clear();
    organisation::TProjectInfo *project = nullptr;
    // Both the answer and the pointer are tested, because the project is read right after.
    if (!ShowProjectPicker(project, false, pickable) || !project)
        return false;
    proNo = project->ProNo;
    name = project->Name;
    return true;
}

QString TDocumentMan::LookupSupplierName(const QString &supplierId, const QString &defaultName) const
{
    // Missing basic data and a supplier without a name both end in the default name.
    TBasicDataMan *basic = Builder().BasicDataMan();
    const QString name = basic ? basic->LookupSupplierName(supplierId) : QString();
    return name.isEmpty() ? defaultName : name;
}

bool TDocumentMan::GetSupplierBankInfo(const QString &supplierId, const QString &companyName, QString &bankNo,
                                       QString &bankName, QString &taxNo, QString &fax) const
{
    const auto fullWidthBlanks = [&bankNo] { bankNo.replace(QLatin1Char(' '), QChar(0x3000)); };
    const QString id = supplierId.trimmed();
    const QString name = companyName.trimmed();
    if (!m_dbOp || (id.isEmpty() && name.isEmpty())) {
        fullWidthBlanks();
        return false;
    }
    std::unique_ptr<TDataSet> ds;
    try {
        // The ID decides when there is one; the company name is used only without an ID, not as a
        // second try when the ID finds nothing.
        ds = m_dbOp->OpenQuery(QStringLiteral("SELECT FAXNUM, TAXNO, BANKNAME, BANKNO FROM TBSUPPLIERS WHERE ") +
                                   (id.isEmpty() ? QStringLiteral("COMPANYNAME=?") : QStringLiteral("ID=?")),
                               {id.isEmpty() ? name : id});
    } catch (const db::EDatabaseError &) {
        ds.reset();
    }
    // After a failed query the caller's fax, tax number and bank name stay as they were.
    if (!ds) {
        fullWidthBlanks();
        return false;
    }
    // Without a matching row all four values become blank and the result is still true: true says
    // that the query ran, not that the supplier exists. Of several rows with the same company name
    // the first one counts.
    const bool found = !ds->Eof();
    const auto text = [&](const char *column) {
        return found ? ds->Value(QString::fromLatin1(column)).toString().trimmed() : QString();
    };
    fax = text("FAXNUM");
    taxNo = text("TAXNO");
    bankName = text("BANKNAME");
    bankNo = text("BANKNO");
    fullWidthBlanks();
    return true;
}

bool TDocumentMan::PickPurchaseContractNo(QString &number)
{
    TIntfImportPicker *picker = ImportPicker();
    // The choice goes into a local first, so a cancelled pick keeps the caller's number, unlike
    // PickPurchasePlanNo, which blanks it.
    QString chosen;
    if (!picker || !ProjectOpen() || !picker->PickNumber(4, chosen))
        return false;
    number = chosen;
    return true;
}

bool TDocumentMan::PickDepotWithStock(const QString &resId, QString &libNo)
{
    TIntfStockPosting *stock = StockPosting();
    // Needs a logged-in user, since the stock module is given the user's name along with the
    // material.
    return stock && m_user && stock->PickDepotWithStock(resId, m_user->SysUserName, libNo);
}

materials::TResource *TDocumentMan::FindMaterial(const QString &resId) const
{
    TBasicDataMan *basic = Builder().BasicDataMan();
    TIntfMaterialSource *source = basic ? basic->MaterialSource() : nullptr;
    return source ? source->FindMaterial(resId) : nullptr;
}

bool TDocumentMan::SupplementMaterials(QObject *requester, materials::TResRec &line)
{
    TBasicDataMan *basic = Builder().BasicDataMan();
    TIntfMaterialSource *source = basic ? basic->MaterialSource() : nullptr;
    return source && source->SupplementMat(this, line);
}

void TDocumentMan::FillMaterialTypeTree(platform::TdxTreeList &tree) const
{
    // A tree that has nodes is left alone, so the categories are read once per tree; later changes
    // show only after the tree has been emptied.
    if (tree.count() > 0)
        return;
    TDataSet *categories = ServiceObject<TDataSet>(GetBasicService(TBasicService::ResIndexDataSet));
    if (!categories)
        return;
    // Every category, whatever filter the shared dataset carries; its filter and current row are kept.
    struct Category {
        QString id, name, parentId;
    };
    QList<Category> rows;
    const bool filtered = categories->Filtered();
    // The rows are copied out first, so the shared dataset is back in its old state before the
    // tree is built. The bookmark is restored last, as the walk and the filter change can both
    // move the current row.
    const TBookmark current = categories->GetBookmark();
    categories->SetFiltered(false);
    for (categories->First(); !categories->Eof(); categories->Next())
        rows.append({categories->FieldByName(QStringLiteral("ID")).AsString(),
                     categories->FieldByName(QStringLiteral("NODENAME")).AsString(),
                     categories->FieldByName(QStringLiteral("ParentID")).AsString()});
    categories->SetFiltered(filtered);
    categories->GotoBookmark(current);

    tree.beginUpdate();
    tree.clearNodes();
    // Children by parent, in dataset order; a category reached twice (a cycle) is added once.
    QSet<QString> added;
    std::function<void(platform::TdxTreeListNode *, const QString &)> fill = [&](platform::TdxTreeListNode *parent,
                                                                                 const QString &parentId) {
        // Each call scans the whole list for children of parentId and descends into each one
        // found. With rows 1 (parent -1), 2 (parent 1) and 3 (parent 9, not in the list), the tree
        // gets 1 with 2 below it; 3 is left out because no path from -1 leads to it.
        for (const Category &row : std::as_const(rows)) {
            if (row.parentId != parentId || added.contains(row.id))
                continue;
            added.insert(row.id);
            platform::TdxTreeListNode *node = parent ? parent->addChild() : tree.add();
            node->setText(0, row.id);
            node->setText(1, row.name);
            fill(node, row.id);
        }
    };
    fill(nullptr, QStringLiteral("-1"));
    tree.endUpdate();
}

QString TDocumentMan::CompleteReportVariables(const QString &variables)
{
    // The pairs the print declares, "caption=value" separated by "\"; a value never holds a separator (the
    // forms print one as its full-width form), so a caption inside a value (a remark "操作员已签字") is no pair.
    QHash<QString, QString> declared;
    for (const QString &pair : variables.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        // Only the first "=" divides, so "A=B=C" is caption A with value "B=C". A part without "="
        // counts as declared with a blank value.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        declared.insert(eq < 0 ? pair : pair.left(eq), eq < 0 ? QString() : pair.mid(eq + 1));
    }
    QString text = variables;
    const auto add = [&text, &declared](const QString &caption, const QString &value) {
        // A caption the print declares wins even when its value is blank; the defaults only fill
        // in captions that are absent. With "A=1" declared, adding B with value 2 gives "A=1\B=2".
        if (declared.contains(caption))
            return;
        if (!text.isEmpty())
            text += QLatin1Char('\\');
        text += caption + QLatin1Char('=') + value;
    };
    if (m_user)
        add(QStringLiteral("操作员"), m_user->SysUserName);
    if (ProjectOpen()) {
        add(QStringLiteral("建设地点"), m_project->GetInfoValue(QStringLiteral("建设地点")));
        add(QStringLiteral("项目经理"), m_project->GetInfoValue(QStringLiteral("项目经理")));
    }
    // the keeper of the printed document's (or listed depot's) depot; the project's depot when it names none
    QString depot;
    // The captions are tried in this order and the first value that is not blank wins, so the
    // target depot counts only when the other two give none.
    for (const char *caption : {"仓库号", "仓库编号", "目标仓库"})
        if (depot.isEmpty())
            depot = declared.value(QString::fromUtf8(caption)).trimmed();
    if (depot.isEmpty() && ProjectOpen())
        depot = m_project->LibNo;
    // With a project open the keeper is added even if blank, so the report finds the variable;
    // with neither depot nor project it is left out.
    if (!depot.isEmpty() || ProjectOpen()) {
        TBasicDataMan *basic = Builder().BasicDataMan();
        add(QStringLiteral("仓库负责人"), basic && !depot.isEmpty() ? basic->DepotKeeper(depot) : QString());
    }
    return text;
}

void TDocumentMan::GetDecimalPlaces(bool showDialog, const QString &kind, TDecimalRec &rec)
{
    // There is no result to test: when no places are chosen, the builder raises the silent abort,
    // so the code after this call runs only with a filled record.
    Builder().GetDecimalPlaces(showDialog, kind, rec);
}

// ---- numbering ----------------------------------------------------------------------------------------------------

QString TDocumentMan::GetNumberPrefix(int kind) const
{
    // Without options the prefix is empty, and numbers are then built without a part for the kind.
    const TAppOption *options = Builder().Options();
    return options ? options->PrefixOfKind(kind).toUpper() : QString();
}

bool ReserveDocumentNumber(TIntfDbOp &db, QString &number, QString *error, bool pending)
{
    if (number.size() < 3)
        return false;
    try {
        // The last three characters are only a placeholder for the serial: "AB001" gives the stem
        // "AB", and the reservation returns the complete number. If it throws, the assignment does
        // not happen and number keeps its old value.
        const QString stem = number.left(number.size() - 3);
        number = pending ? ReservePendingRecNo(db, stem) : ReserveNextRecNo(db, stem);
        return true;
    } catch (const EDatabaseError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}

bool TDocumentMan::ReserveNumber(QString &number, bool pending)
{
    if (!m_dbOp)
        return false;
    QString error;
    if (ReserveDocumentNumber(*m_dbOp, number, &error, pending))
        return true;
    // Only a database error carries a text to show; a number of fewer than three characters or a
    // missing connection fails without a message.
    if (!error.isEmpty())
        ErrorBox(error);
    return false;
}

bool TDocumentMan::NewDocumentNumber(int kind, QString &number)
{
    // Needs an open project, whose RecNo starts the number. Project number, kind prefix and date
    // stamp together form the stem under which the serial is reserved; the "001" is cut off again
    // in ReserveDocumentNumber. The caller's number changes only on success.
    QString candidate = m_project->RecNo + GetNumberPrefix(kind) + GetServerDateStamp(m_dbOp) + QStringLiteral("001");
    if (!ReserveNumber(candidate))
        return false;
    number = candidate;
    return true;
}

bool TDocumentMan::NewDateSerialNumber(QString &number)
{
    // The stem is the date stamp alone, so this works without a project and its numbers share one
    // series across document kinds.
    QString candidate = GetServerDateStamp(m_dbOp) + QStringLiteral("001");
    if (!ReserveNumber(candidate))
        return false;
    number = candidate;
    return true;
}

bool TDocumentMan::FreeNumber(const QString &number)
{
    if (!m_dbOp || number.trimmed().isEmpty())
        return false;
    try {
        // A database error gives false without a message, unlike in ReserveNumber, so a caller
        // that needs to report the failure must test the result.
        return FreeRecNo(*m_dbOp, number);
    } catch (const EDatabaseError &) {
        return false;
    }
}

} // namespace senvara::shell
