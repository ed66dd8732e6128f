/*
 * Runs lease documents through their real managers without a user: SetUp gives each of the four
 * lease modules its own grids and a header callback, and the helpers then save, show, alter or
 * delete documents through those managers. Test data reaches a document by two paths, with header
 * values coming from fixture fields through OnExchange and line values written into the bound
 * grid. The group documents use the grid of their own form instead, with a temporary wrapper
 * around the form's header callback. Managers belong to the application, so TearDown detaches
 * everything the fixture lent them.
 */
#include "LeaseFixture.h"

#include "DB/Engine/IoObject.h"
#include "lease/LeaseTables.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"

using namespace senvara;
using namespace senvara::lease;
using Seed = testenv::TestProgram::Seed;

namespace leasetest {

namespace {

// The position here is the index into m_list, m_lines and m_fees, so the order only has to stay
// consistent within a run, but the length must match the bound of 4 in Slot.
const TDocModule kModules[] = {TDocModule::LeaseIn, TDocModule::LeaseInReturn, TDocModule::LeaseOut,
                               TDocModule::LeaseOutReturn};

// A module that is not in the table yields 0, the index of LeaseIn, so pass only the four listed.
int Slot(TDocModule module)
{
    for (int i = 0; i < 4; ++i)
        if (kModules[i] == module)
            return i;
    return 0;
}

} // namespace

// Each term pairs a sign with a query for its quantities, and the document kind is appended as the
// last character of the SQL. A lease-in return also counts compensated pieces: 8 returned and 2
// compensated take 10 out of stock. COALESCE is needed because adding NULL would make the whole
// quantity NULL.
QList<testenv::ExpectedStockTerm> LeaseStockTerms()
{
    const QString lines = QStringLiteral("SELECT H.PRONO, D.LIBNO, D.RESID, %1 FROM tbLease H JOIN tbLeaseDetail D "
                                         "ON D.RECNO=H.RECNO WHERE H.RECKIND=");
    const QString quantity = lines.arg(QStringLiteral("D.QUANTITY"));
    const QString tools = QStringLiteral("SELECT H.PRONO, D.LIBNO, D.RESID, D.QUANTITY FROM tbMatBorrow H JOIN "
                                         "tbMatBorrowDetail D ON D.RECNO=H.RECNO WHERE H.KIND=");
    return {{"lease-ins", +1, quantity + QStringLiteral("1")},
            {"lease-outs", -1, quantity + QStringLiteral("2")},
            {"lease-in returns", -1,
             lines.arg(QStringLiteral("D.QUANTITY+COALESCE(D.COMPENSATIONQTY,0)")) + QStringLiteral("3")},
            {"lease-out returns", +1, quantity + QStringLiteral("4")},
            {"tool borrows", -1, tools + QStringLiteral("1")},
            {"tool returns", +1, tools + QStringLiteral("2")}};
}

void LeaseFixture::SetUp()
{
    DocCoreFixture::SetUp();
    // A fatal failure or skip in the base SetUp only leaves that function, so it has to be checked
    // here before app() is used.
    if (HasFatalFailure() || IsSkipped())
        return;
    m_supplierId = app().SupplierId(Seed::Supplier);
    for (TDocModule module : kModules) {
        const int s = Slot(module);
        m_list[s] = std::make_unique<platform::TdxTreeList>();
        for (const char *caption : {"状态", "单号", "单据名称", "日期"})
            m_list[s]->addColumn(QString::fromUtf8(caption));
        m_lines[s] = std::make_unique<platform::TdxTreeList>();
        TLeaseMan::DefineLineColumns(m_lines[s].get(), module);
        TLeaseMan *man = Lease(module);
        ASSERT_NE(man, nullptr);
        man->OpenDocumentTable();
        man->OpenDetailTable();
        man->BindDocumentGrid(m_list[s].get());
        man->BindDetailGrid(m_lines[s].get());
        man->SetDefaultDepot(Seed::Depot);
        // For modules without fees the m_fees entry stays null and no fee grid is bound.
        if (man->KeepsFees()) {
            m_fees[s] = std::make_unique<platform::TdxTreeList>();
            TLeaseFeeLines::DefineColumns(m_fees[s].get());
            man->BindFeeGrid(m_fees[s].get());
        }
        // Direction 1 carries the record to the grids, and any other direction fills the record
        // from the fixture's fields. A record that is not a TLease is refused with false. The
        // callback holds this and man, which is why TearDown clears it.
        man->OnExchange = [this, man](int direction, db::TIoObject *record) {
            auto *h = qobject_cast<TLease *>(record);
            if (!h)
                return false;
            if (direction == 1) {
                // The period comes from the record, not from m_leaseDate and m_backDate, so a
                // stored document is shown with its own dates.
                man->SetPeriod({h->LeaseDate.date(), h->BackDate.date(), h->CalcKind});
                man->LoadLines(h->RecNo);
                man->LoadFees(h->RecNo);
                return true;
            }
            // With m_docNo empty the record keeps the number it already has.
            if (!m_docNo.isEmpty())
                h->RecNo = m_docNo;
            h->RecName = QStringLiteral("测试单据");
            h->SuppliersID = m_supplierId;
            h->SuppliersName = Seed::Supplier;
            h->Handled = Seed::Employee;
            h->LeaseDate = m_leaseDate.startOfDay();
            h->BackDate = m_backDate.startOfDay();
            h->CalcKind = m_calcKind;
            return true;
        };
    }
}

void LeaseFixture::TearDown()
{
    // The grids die with the fixture while the managers may live on, so both the grids and the
    // callback are released first. The base TearDown comes last because Lease still needs app().
    for (TDocModule module : kModules)
        if (TLeaseMan *man = Lease(module)) {
            man->BindDocumentGrid(nullptr);
            man->BindDetailGrid(nullptr);
            man->BindFeeGrid(nullptr);
            man->OnExchange = nullptr;
        }
    DocCoreFixture::TearDown();
}

// Gives null when the module's slot holds no manager or one of another type.
TLeaseMan *LeaseFixture::Lease(TDocModule module) const
{
    return qobject_cast<TLeaseMan *>(app().Workspace().Manager(document::DocModuleRow(module).managerSlot));
}

platform::TdxTreeList &LeaseFixture::Lines(TDocModule module) const
{
    return *m_lines[Slot(module)];
}

// Days and the recalculation come last because both work from the row, so the quantities, prices
// and dates they may depend on must already be in place.
void LeaseFixture::FillLeaseRow(TDocModule module, platform::TdxTreeListNode *row, const LeaseLine &line)
{
    const TLeaseLineColumns &c = LeaseLineColumns();
    TLeaseMan *man = Lease(module);
    row->setValue(c.ResID, MaterialId(line.resNo));
    row->setValue(c.ResNo, line.resNo);
    row->setValue(c.Name, line.resNo);
    row->setValue(c.LibNo, line.libNo);
    row->setValue(c.BatchNo, line.batchNo);
    row->setValue(c.Qty, line.qty);
    row->setValue(c.DailyRent, line.daily);
    row->setValue(c.Price, line.value);
    row->setValue(c.Repair, line.repair);
    row->setValue(c.RepairQty, line.repaired);
    row->setValue(c.CompensationQty, line.compensated);
    row->setValue(c.SourceNo, line.source);
    row->setValue(c.Days, man->LinePeriods(row));
    man->RecalcLine(row);
}

QString LeaseFixture::New(TDocModule module, const QList<LeaseLine> &lines, const TDocAnswers &answers,
                          TDocResult *result)
{
    TLeaseMan *man = Lease(module);
    return SaveNew(
        man, m_docNo,
        [&] {
            // The period is set before any line is added, since FillLeaseRow asks the manager for
            // each line's periods.
            man->SetPeriod({m_leaseDate, m_backDate, m_calcKind});
            for (const LeaseLine &l : lines)
                FillLeaseRow(module, man->AddLine(), l);
        },
        answers, result);
}

bool LeaseFixture::Show(TDocModule module, const QString &docNo)
{
    return ShowIn(Lease(module), docNo);
}

TDocResult LeaseFixture::Alter(TDocModule module, const QString &docNo,
                               const std::function<void(platform::TdxTreeList &, const TLeaseLineColumns &)> &edit,
                               const TDocAnswers &answers)
{
    // The header callback writes m_docNo into the record, so it must name this document before
    // saving. The callback also writes the fixture's current dates and calculation kind, so set
    // those fields first if the header should keep other values.
    m_docNo = docNo;
    return SaveAlteredIn(
        Lease(module), docNo, [&] { edit(Lines(module), LeaseLineColumns()); }, answers);
}

TDocResult LeaseFixture::Delete(TDocModule module, const QString &docNo, const TDocAnswers &answers)
{
    return DeleteIn(Lease(module), docNo, answers);
}

// Writes the status straight to the table, and returns false unless exactly one row was changed,
// as with an unknown number.
bool LeaseFixture::SetApproved(TDocModule module, const QString &docNo, int status)
{
    // as the approval leaves it; the list shows it when the document is read again
    if (app().Db().ExecSQLRows(QStringLiteral("UPDATE tbLease SET AUDITSTATUS=? WHERE RECNO=?"), {status, docNo}) != 1)
        return false;
    Lease(module)->OpenDocumentTable();
    return Show(module, docNo);
}

bool LeaseFixture::Unaudit(TDocModule module, const QString &docNo)
{
    // UnauditDocument takes no number and acts on the manager's current document, so it is not
    // called when showing fails.
    return Show(module, docNo) && Lease(module)->UnauditDocument();
}

TLeaseGroupMan *LeaseFixture::Group(TDocModule module)
{
    return qobject_cast<TLeaseGroupMan *>(Man(module));
}

// This grid belongs to the module's form, unlike the ones Lines returns.
platform::TdxTreeList &LeaseFixture::GroupLines(TDocModule module)
{
    return *Form(module)->LineGrid();
}

namespace {

// The group manager's header exchange while the test saves: the form's (the fixture's header), then the document's
// number and the handler.
struct GroupHeader {
    // Keeps docNo by reference, so a number assigned after construction still reaches the header;
    // the caller's string must outlive this object.
    GroupHeader(TLeaseGroupMan *man, const QString &docNo) : m_man(man), m_previous(man->OnExchange)
    {
        man->OnExchange = [this, &docNo](int direction, db::TIoObject *header) {
            // The previous callback runs first so that the number and handler set below override
            // whatever it wrote. Its result is passed on unchanged, and having no previous
            // callback counts as success.
            const bool ok = !m_previous || m_previous(direction, header);
            if (direction == 0 && header) {
                header->SetValue(QStringLiteral("RECNO"), docNo);
                header->SetValue(QStringLiteral("HANDLED"), Seed::Employee);
            }
            return ok;
        };
    }
    // Restoring in the destructor puts the form's callback back on every way out of the calling
    // function.
    ~GroupHeader() { m_man->OnExchange = m_previous; }
    TLeaseGroupMan *m_man;
    std::function<bool(int, db::TIoObject *)> m_previous;
};

} // namespace

QString LeaseFixture::NewGroup(TDocModule module,
                               const std::function<void(TLeaseGroupMan &, platform::TdxTreeList &)> &fill,
                               TDocResult *result)
{
    TLeaseGroupMan *man = Group(module);
    if (!man)
        return {};
    // Declared before the header guard, so it is destroyed after the callback that refers to it.
    QString docNo;
    const GroupHeader header(man, docNo);
    return SaveNew(
        man, docNo, [&] { fill(*man, GroupLines(module)); }, {}, result);
}

TDocResult LeaseFixture::AlterGroup(TDocModule module, const QString &docNo,
                                    const std::function<void(TLeaseGroupMan &, platform::TdxTreeList &)> &edit,
                                    const TDocAnswers &answers)
{
    TLeaseGroupMan *man = Group(module);
    const GroupHeader header(man, docNo);
    return SaveAlteredIn(
        man, docNo, [&] { edit(*man, GroupLines(module)); }, answers);
}

platform::TdxTreeListNode *LeaseFixture::GroupRow(TLeaseGroupMan &man, const QString &resNo, const QString &libNo,
                                                  double qty, const QString &batch, double price, double coeff)
{
    const TLeaseGroupColumns &c = LeaseGroupColumns();
    platform::TdxTreeListNode *n = man.AddLine();
    n->setValue(c.ResID, MaterialId(resNo));
    n->setValue(c.ResNo, resNo);
    n->setValue(c.Name, resNo);
    n->setValue(c.LibNo, libNo);
    n->setValue(c.Qty, qty);
    // Depreciation lines name the batch they act on in OrgBatchNo and are the only ones to use
    // price and coeff; for other modules those two arguments are ignored.
    if (man.Is(document::kDepreciation)) {
        n->setValue(c.OrgBatchNo, batch);
        n->setValue(c.Price, price);
        n->setValue(c.Coeff, coeff);
    } else {
        n->setValue(c.BatchNo, batch);
    }
    // a stop begins the day its line is entered, as a picked line does
    if (man.Is(document::kLeaseStop))
        n->setValue(c.BeginDate, QDate::currentDate());
    return n;
}

QString LeaseFixture::NewGroupLine(TDocModule module, const QString &resNo, const QString &libNo, double qty,
                                   const QString &batch, double price, double coeff, TDocResult *result)
{
    // The grid argument goes unused because GroupRow adds its line through the manager.
    return NewGroup(
        module,
        [&](TLeaseGroupMan &m, platform::TdxTreeList &) { GroupRow(m, resNo, libNo, qty, batch, price, coeff); },
        result);
}

// The batch is read from the lease-in's header row, not from its lines.
QString LeaseFixture::BatchOf(const QString &leaseInNo)
{
    return app().Value(QStringLiteral("SELECT BATCHNO FROM tbLease WHERE RECNO=?"), {leaseInNo}).toString();
}

// Adds up all matching rows, so two rows of 5 and 3 give 8, and COALESCE turns the NULL sum of no
// rows into 0.
double LeaseFixture::ProjectStock(const QString &libNo, const QString &resNo)
{
    return app()
        .Value(QStringLiteral("SELECT COALESCE(SUM(QUANTITY),0) FROM tbProStock WHERE PRONO=? AND LIBNO=? AND RESID=?"),
               {Seed::ProNo, libNo, MaterialId(resNo)})
        .toDouble();
}

} // namespace leasetest
