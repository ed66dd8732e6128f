/*
 * Starts the program on a test database and drives document managers through real grids without a
 * form. CountEnv stores the projects, depots and materials that documents refer to; the drivers
 * then hold the header as plain fields (docNo, proNo, libNo, date) beside a list grid and a line
 * grid. New sets those fields, Alter has them filled from a stored record, and on saving the
 * manager's OnExchange callback copies them into the header record. A project has to be opened
 * before a driver is built, because Bind hands the current project to the manager. The derived
 * drivers own the managers, so binding and unbinding happen in their constructors and destructors.
 */
#include "CountFixture.h"

#include "DB/Engine/IoObject.h"
#include "basedata/materials/module/MaterialsModule.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/module/OrganisationModule.h"
#include "stock/count/CountModule.h"
#include "stock/count/MatRegTables.h"
#include "stock/count/MatRegisterMan.h"
#include "stock/ledger/LedgerModule.h"

#include <QTime>

using namespace senvara;
using namespace senvara::db;

namespace counttest {

void RegisterModules()
{
    organisation::RegisterModule();
    materials::RegisterModule();
    ledger::RegisterModule();
    count::RegisterModule();
}

// Both early returns leave `started` false and the three table pointers null, so a test has to
// check ready() before it calls Project, Depot, Open or Material.
CountEnv::CountEnv(testenv::Backend backend) : db(backend)
{
    if (!db.ok())
        return;
    RegisterModules();
    // op() and ws() dereference these two pointers unchecked; including them in `started` makes
    // ready() cover both.
    started = shelltest::StartAsAdministrator(builder, db) && builder.Workspace() && builder.DbOp();
    if (!started)
        return;
    builder.User()->SysUserName = QStringLiteral("管理员");
    projects = std::make_unique<organisation::TProjectInfoTable>(builder.DbOp());
    projects->Open();
    depots = std::make_unique<organisation::TLibInfoTable>(builder.DbOp());
    depots->Open();
    materials = std::make_unique<materials::TResourceTable>(builder.DbOp());
    materials->Open();
}

// Members go in reverse order of declaration, so the three tables are destroyed before the builder
// whose DbOp they were created with.
CountEnv::~CountEnv() = default;

void CountEnv::Depot(const QString &libNo)
{
    // A depot that is already stored is left as it is, so several projects can name the same libNo
    // through Project.
    if (Count(QStringLiteral("tbLibInfo"), QStringLiteral("LIBNO=?"), {libNo}) > 0)
        return;
    auto *d = depots->NewRecordAs<organisation::TLibInfo>();
    d->LibNo = libNo;
    d->Name = QStringLiteral("仓库") + libNo;
    EXPECT_TRUE(d->Save());
}

void CountEnv::Project(const QString &proNo, const QString &name, const QString &libNo)
{
    Depot(libNo);
    auto *p = projects->NewRecordAs<organisation::TProjectInfo>();
    p->ProNo = proNo;
    p->Name = name;
    p->LibNo = libNo;
    p->ParentID = QStringLiteral("-1");
    EXPECT_TRUE(p->Save());
}

bool CountEnv::Open(const QString &proNo)
{
    TIoObjectArray records;
    projects->GetRecords(QStringLiteral("PRONO=?"), records, {proNo});
    // An unknown number gives a null p, and Open returns false without touching the workspace.
    auto *p = records.isEmpty() ? nullptr : qobject_cast<organisation::TProjectInfo *>(records.first());
    return p && ws().OpenProject(shell::TOpenRequester::ProjectList, p);
}

QString CountEnv::Material(const QString &resNo, const QString &name, const QString &spec, const QString &unit)
{
    auto *m = materials->NewRecordAs<materials::TResource>();
    m->ResNo = resNo;
    m->Name = name;
    m->Spec = spec;
    m->Unt = unit;
    EXPECT_TRUE(m->Save());
    return m->ID;
}

void CountEnv::Batch(const QString &proNo, const QString &libNo, const QString &resId, const QString &batchNo,
                     double qty, double orgQty, double price, const QDateTime &date)
{
    // Writes the batch row directly, with no document behind it and no matching insert into
    // tbBatchStock's companion tbStock. The values follow the column list, where BATCHNO and RESID
    // come before LIBNO, and not the order of the parameters.
    op().ExecSQL(QStringLiteral("INSERT INTO tbBatchStock (ID,PRONO,BATCHNO,RESID,LIBNO,QUANTITY,ORGQTY,PRICE,LASTDATE,"
                                "RECNO,RECTYPE) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                 {NewObjectID(), proNo, batchNo, resId, libNo, qty, orgQty, price, TIntfDbOp::DateTimeParam(date),
                  QStringLiteral("X"), QStringLiteral("入库")});
}

double CountEnv::Qty(const QString &table, const QString &where, const QVariantList &params)
{
    return op()
        .QueryValue(QStringLiteral("SELECT SUM(QUANTITY) FROM ") + table + QStringLiteral(" WHERE ") + where, params)
        .toDouble();
}

int CountEnv::Count(const QString &table, const QString &where, const QVariantList &params)
{
    return op()
        .QueryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where, params)
        .toInt();
}

// Compares the cell's text exactly and returns the first match, or null when no row has it.
platform::TdxTreeListNode *Row(platform::TdxTreeList &grid, const QString &text, int column)
{
    for (int i = 0; i < grid.count(); ++i)
        if (grid.item(i)->text(column) == text)
            return grid.item(i);
    return nullptr;
}

} // namespace counttest

#include "stock/count/CountLines.h"
#include "stock/count/CountMan.h"
#include "stock/count/CountTables.h"

namespace counttest {

// Column 1 of the captions has to be the document number, since Alter and Delete look documents up
// there. Bind is left to the derived constructors because Exchange is pure virtual at this level.
DocDriver::DocDriver(CountEnv &e, document::TDocModuleMan &man, const QStringList &listCaptions) : env(e), base(man)
{
    for (const QString &c : listCaptions)
        list.addColumn(c);
}

DocDriver::~DocDriver() = default;

void DocDriver::Bind()
{
    base.SetProject(env.ws().CurrentProject());
    base.BindDocumentGrid(&list);
    base.BindDetailGrid(&lines);
    // Exchange runs first because on direction 1 it sets docNo from the header, and LoadLines
    // needs that new number to fetch the right lines.
    base.OnExchange = [this](int direction, TIoObject *header) {
        Exchange(direction, header);
        if (direction == 1)
            base.LoadLines(docNo);
        return true;
    };
    base.OpenDocumentTable();
    base.OpenDetailTable();
    base.LoadDocuments();
}

// The manager is a member of the derived driver and is destroyed before the grids in this base, so
// a handler left on a grid would point into a freed manager.
void DocDriver::Unbind()
{
    list.OnChangeNode = nullptr;
    lines.OnChangeNode = nullptr;
    lines.OnEdited = nullptr;
    base.BindDocumentGrid(nullptr);
    base.BindDetailGrid(nullptr);
}

QString DocDriver::New(const QString &pro, const QString &lib, const QDate &d)
{
    docNo.clear();
    EXPECT_TRUE(base.NewDocumentNumber(docNo));
    proNo = pro;
    libNo = lib;
    date = d;
    // Rows of the previous document would otherwise be saved again under the new number.
    lines.clearNodes();
    mode = shell::esAdd;
    base.SetEditStatus(mode);
    return docNo;
}

void DocDriver::Alter(const QString &no)
{
    // Reloaded so that documents stored since the last load are found in the list.
    base.LoadDocuments();
    platform::TdxTreeListNode *node = Row(list, no, 1);
    // A failed assertion leaves just this function: the caller carries on with the old document
    // and mode.
    ASSERT_NE(node, nullptr) << no.toStdString();
    // Called directly so that the document is loaded even if its row already has the focus.
    // Editing starts last, once header and lines are in place.
    base.DocumentNodeChanged(nullptr, node);
    list.setFocusedNode(node);
    mode = shell::esAlter;
    base.SetEditStatus(mode);
}

// On failure the mode and lines stay as they are, so a test can correct the document and call Save
// again.
bool DocDriver::Save()
{
    const bool ok = base.SaveDocument(mode);
    if (ok) {
        mode = shell::esNone;
        base.SetEditStatus(mode);
    }
    return ok;
}

bool DocDriver::Delete(const QString &no)
{
    base.LoadDocuments();
    platform::TdxTreeListNode *node = Row(list, no, 1);
    if (!node)
        return false;
    list.setFocusedNode(node);
    // Queued after the row is found; otherwise a missing document would leave a Yes behind to
    // answer some later question.
    env.messages->QueueButton(platform::mrYes);
    return base.DeleteDocument();
}

// The manager is created in the base initialiser and `man` takes ownership of that same object, so
// `base` and `man` refer to one manager.
CountDriver::CountDriver(CountEnv &e)
    : DocDriver(e, *new count::TCountMan(e.ws()),
                {QStringLiteral("状态"), QStringLiteral("单据编号"), QStringLiteral("项目名称"),
                 QStringLiteral("盘点人"), QStringLiteral("时间"), QStringLiteral("备注")}),
      man(static_cast<count::TCountMan *>(&base))
{
    count::SetupCountLineGrid(lines);
    Bind();
}

CountDriver::~CountDriver()
{
    Unbind();
}

void CountDriver::Exchange(int direction, TIoObject *header)
{
    auto *c = qobject_cast<count::TCheck *>(header);
    if (direction == 0) {
        c->CheckNo = docNo;
        c->ProNo = proNo;
        c->LibNo = libNo;
        c->Workers = workers;
        c->BeginDate = QDateTime(date, QTime(0, 0));
    } else {
        docNo = c->CheckNo;
        proNo = c->ProNo;
        libNo = c->LibNo;
        date = c->BeginDate.date();
    }
    // Runs in both directions and after the copy, so the manager's place matches the header just
    // written or just read.
    man->SetCountPlace(proNo, libNo);
}

platform::TdxTreeListNode *CountDriver::LineOf(const QString &resId)
{
    return Row(lines, resId, count::ccResID);
}

platform::TdxTreeListNode *CountDriver::Line(const QString &resId, double book, double counted, double price)
{
    platform::TdxTreeListNode *n = LineOf(resId);
    if (!n) {
        n = lines.add();
        // The row is already added when it is counted, so the first line gets 1.
        n->setValue(count::ccSeq, lines.count());
        n->setValue(count::ccResID, resId);
        n->setValue(count::ccResNo, QString(QStringLiteral("NO-") + resId.right(4)));
        n->setValue(count::ccName, QStringLiteral("材料"));
    }
    n->setValue(count::ccStockNum, book);
    n->setValue(count::ccInventory, counted);
    n->setValue(count::ccAvgPrice, price);
    // Has to follow the three values above, which a repeated call for the same material
    // overwrites.
    count::RecalcCountRow(n);
    return n;
}

RegDriver::RegDriver(CountEnv &e, document::TDocModule module)
    : DocDriver(
          e, *new count::TMatRegisterMan(e.ws(), module),
          {QStringLiteral("状态"), QStringLiteral("登记编号"), QStringLiteral("经办人"), QStringLiteral("登记日期")}),
      man(static_cast<count::TMatRegisterMan *>(&base))
{
    count::SetupMatRegLineGrid(lines);
    Bind();
}

RegDriver::~RegDriver()
{
    Unbind();
}

void RegDriver::Exchange(int direction, TIoObject *header)
{
    auto *r = qobject_cast<count::TMatReg *>(header);
    if (direction == 0) {
        r->RecNo = docNo;
        r->ProNo = proNo;
        r->LibNo = libNo;
        r->RegDate = QDateTime(date, QTime(0, 0));
        r->Handled = QStringLiteral("李四");
    } else {
        docNo = r->RecNo;
        proNo = r->ProNo;
        libNo = r->LibNo;
        date = r->RegDate.date();
    }
}

// Both cells have to match, so one material can have a separate line in each depot.
platform::TdxTreeListNode *RegDriver::LineOf(const QString &resId, const QString &lib)
{
    for (int i = 0; i < lines.count(); ++i)
        if (lines.item(i)->text(count::rcResID) == resId && lines.item(i)->text(count::rcLibNo) == lib)
            return lines.item(i);
    return nullptr;
}

platform::TdxTreeListNode *RegDriver::Line(const QString &resId, const QString &lib, double qty, double price)
{
    platform::TdxTreeListNode *n = LineOf(resId, lib);
    if (!n) {
        n = lines.add();
        n->setValue(count::rcSeq, lines.count());
        n->setValue(count::rcResID, resId);
        n->setValue(count::rcResCode, QString(QStringLiteral("NO-") + resId.right(4)));
        n->setValue(count::rcName, QStringLiteral("材料"));
    }
    n->setValue(count::rcLibNo, lib);
    n->setValue(count::rcQty, qty);
    n->setValue(count::rcPrice, price);
    return n;
}

QString RegDriver::BatchOf(const QString &no)
{
    // MIN reduces the lines to one value, and a number without lines gives an empty string. The
    // table name comes from the module, so this works for whichever module the driver was built
    // with.
    return env.op()
        .QueryValue(QStringLiteral("SELECT MIN(BATCHNO) FROM ") + man->Module().LineTable() +
                        QStringLiteral(" WHERE RECNO=?"),
                    {no})
        .toString();
}

} // namespace counttest
