/*
 * Enters a fixed set of stock documents through the program's own forms and then sums the
 * resulting ledger tables for tests to compare. SeedSettlement drives a Seeder, which enters
 * documents and answers transfers in whichever project is open, so the order of its steps decides
 * which project each document belongs to. Document numbers returned by earlier steps are kept to
 * find the matching transfers later. WithSettlementSeed hands that routine to the program fixture
 * as its seed. JournalQuantities and ProjectStockQuantities build their sums under the same
 * LedgerKey, so the two results can be compared entry by entry.
 */
#include "SettlementSeed.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "StockWalk.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/SqlDialect.h"
#include "stock/count/MatRegisterForm.h"
#include "stock/count/StockCountForm.h"
#include "stock/direct/DirectInOutForm.h"
#include "stock/in/MatStorageFrm.h"
#include "stock/out/OutLibForm.h"
#include "stock/transfer/AllocationMatForm.h"
#include "stock/transfer/LossMatForm.h"
#include "stock/transfer/ReceiveMatForm.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using namespace senvara;
using programtest::WalkModule;

namespace testenv {

namespace {

using Seed = TestProgram::Seed;
using M = document::TDocModule;

// The date edits a clerk sets to date the document (the direct in-out has two: in and out).
QList<QDateEdit *> DateEdits(QWidget *form)
{
    // The first cast that succeeds identifies the form; qobject_cast gives null for any other
    // class, so the chain falls through to the next test.
    if (auto *f = qobject_cast<stockin::TMatStorageForm *>(form))
        return {f->dtpInDate};
    if (auto *f = qobject_cast<out::TOutLibForm *>(form))
        return {f->dtpDate};
    if (auto *f = qobject_cast<transfer::TAllocationMatForm *>(form))
        return {f->dtDate};
    if (auto *f = qobject_cast<transfer::TLossMatForm *>(form))
        return {f->dtDate};
    if (auto *f = qobject_cast<count::TStockCountForm *>(form))
        return {f->dtpCheckDate};
    if (auto *f = qobject_cast<count::TMatRegisterForm *>(form))
        return {f->dtpInDate};
    if (auto *f = qobject_cast<direct::TDirectInOutForm *>(form))
        return {f->dtpInLibDate, f->dtpCollarDate};
    // A form of none of these classes gets an empty list, so Enter's date loop does nothing and
    // the form keeps the date it already has.
    return {};
}

// Holds no state of its own beyond the reference to the program. The open project is the program's
// state: Open and Answer change it, and Enter works in whatever they left open.
class Seeder {
public:
    explicit Seeder(TestProgram &app) : m_app(app) {}

    // One document of the module dated days ago (a transfer goes to the project named), saved: its number.
    QString Enter(M module, int daysAgo, const QString &resNo, double qty, double price = 0,
                  const QString &toProject = {})
    {
        // Walk's description of the module is taken as a local copy, so replacing its header step
        // below affects this one document only.
        WalkModule m = programtest::Walk(module);
        // The original header step is copied out before m.header is overwritten. The new step
        // calls this copy; calling m.header there would make it call itself.
        const auto header = m.header;
        const QDate date = SettlementSeed::Day(daysAgo);
        m.header = [header, date, toProject](TestProgram &p, QWidget *form) {
            // A named project replaces the module's usual header step altogether. It may be given
            // only with a module whose form is a TAllocationMatForm, because the cast result is
            // used without a test. The picker's answer is set up before the button that asks for
            // it is pressed.
            if (!toProject.isEmpty()) {
                auto *f = qobject_cast<transfer::TAllocationMatForm *>(form);
                TestProgram::TypeInto(f->edtName, QStringLiteral("钢筋调拨"));
                p.AnswerProjectPicker(toProject);
                TestProgram::Press(f->btnInProject);
            } else {
                header(p, form);
            }
            // The date comes after the header is filled, and every date edit of the form gets the
            // same day, so a direct in-out goes in and out on one date.
            for (QDateEdit *edit : DateEdits(form))
                if (edit)
                    TestProgram::PickDate(edit, date);
        };
        // A price of 0 means none is typed: an empty string is passed instead of "0".
        // QString::number keeps six significant digits, enough for the seed's values such as 4100.
        const QString number = programtest::EnterDocument(m_app, m, resNo, QString::number(qty),
                                                          price > 0 ? QString::number(price) : QString());
        if (number.isEmpty())
            ADD_FAILURE() << "not entered: " << m.tab << " " << resNo.toStdString();
        return number;
    }

    // The receiver's answer to the transfer-out of that number, in its 材料调拨入库 tab.
    bool Answer(const QString &outNo, const QString &receiverName, bool accept)
    {
        // The receiver's document has its own number. It is looked up as the RECKIND 2 row whose
        // RELATIONNO is the number of the transfer-out.
        const QString inNo = m_app
                                 .Value(QStringLiteral("SELECT ALLOCATIONNO FROM tbAllocation WHERE RECKIND=2 AND "
                                                       "RELATIONNO=?"),
                                        {outNo})
                                 .toString();
        // Opening the receiver's project is a lasting side effect: it stays open after Answer
        // returns, and SeedSettlement relies on this for its later entries.
        if (inNo.isEmpty() || !m_app.OpenProject(receiverName)) {
            ADD_FAILURE() << "no transfer-in for " << outNo.toStdString();
            return false;
        }
        auto *form = m_app.OpenTab<document::TDocModuleForm>(QStringLiteral("材料调拨入库"));
        if (!form || !programtest::ShowDocument(m_app, form, inNo)) {
            ADD_FAILURE() << "the transfer-in " << inNo.toStdString() << " is not listed";
            return false;
        }
        // The reply to the dialog is registered ahead of the click that brings the dialog up.
        m_app.AnswerNext<transfer::TReceiveMatForm>(
            [accept](transfer::TReceiveMatForm &dlg) { TestProgram::Press((accept ? dlg.btnOK : dlg.btnRefuse)); });
        // Only messages added by this click may count. With 3 messages already logged, mid(3)
        // starts at the fourth, so a success text left by an earlier answer cannot satisfy the
        // check.
        const int before = m_app.Messages().Messages().size();
        m_app.Click(form, QStringLiteral("确认接收"));
        const QStringList said = m_app.MessageTexts().mid(before);
        const QString expected =
            accept ? QStringLiteral("接收成功！") : QStringLiteral("已拒绝接收，材料已退回调出方！");
        if (!said.contains(expected)) {
            ADD_FAILURE() << "the answer to " << inNo.toStdString()
                          << " was not taken: " << said.join(QLatin1Char('|')).toStdString();
            return false;
        }
        return true;
    }

    bool Open(const QString &name) { return m_app.OpenProject(name); }

private:
    TestProgram &m_app;
};

// The sub-project below XM-01, in the other depot, stored as the project list stores it.
bool AddSubProject(TestProgram &app)
{
    db::TIntfDbOp &op = app.Db();
    const QString parentId =
        app.Value(QStringLiteral("SELECT ID FROM tbProjectInfo WHERE PRONO=?"), {Seed::ProNo}).toString().trimmed();
    // The condition 1=0 matches no row, so the table opens empty and serves only to add the new
    // record.
    auto projects = db::TIoTable::Create<organisation::TProjectInfoTable>(&op, QStringLiteral("1=0"));
    if (parentId.isEmpty() || !projects->Open()) {
        ADD_FAILURE() << "the seeded project is missing";
        return false;
    }
    auto *p = projects->NewRecordAs<organisation::TProjectInfo>(db::NewObjectID());
    p->ProNo = SettlementSeed::SubProNo;
    p->Name = SettlementSeed::SubProName;
    p->RecNo = QStringLiteral("QF");
    p->LibNo = Seed::OtherDepot;
    // This link to the parent's ID is what places the project below XM-01; the ID was trimmed when
    // read.
    p->ParentID = parentId;
    p->SEQ = 10;
    p->BeginDate = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    if (!p->Save()) {
        ADD_FAILURE() << "the sub-project was not stored";
        return false;
    }
    return true;
}

} // namespace

// Each step runs only while ok is still true, so the first failure skips all later steps.
// ADD_FAILURE does not stop the test by itself; the returned bool carries the stop.
bool SeedSettlement(TestProgram &app)
{
    // Only a project without sub-projects opens: XM-01 is opened before its sub-project is added.
    app.SetRights(programtest::ClerkRights(app));
    Seeder s(app);
    const QString &top = Seed::ProName, &sub = SettlementSeed::SubProName, &other = Seed::OtherProName;
    const QString &rebar = Seed::Rebar, &round = Seed::RoundBar, &cement = Seed::Cement;
    bool ok = s.Open(top) && AddSubProject(app);
    ok = ok && !s.Enter(M::OpeningRegistration, 90, cement, 50, 450).isEmpty();
    ok = ok && !s.Enter(M::StockIn, 90, rebar, 40, 4000).isEmpty();
    ok = ok && !s.Enter(M::PartyAStockIn, 50, round, 20, 3900).isEmpty();
    ok = ok && !s.Enter(M::ReturnToSupplier, 50, rebar, 3).isEmpty();
    ok = ok && !s.Enter(M::Issue, 30, rebar, 12).isEmpty();
    ok = ok && !s.Enter(M::PartyAIssue, 30, round, 5).isEmpty();
    ok = ok && !s.Enter(M::PartyAReturn, 30, round, 2).isEmpty();
    // Both numbers are kept because the transfers are answered only after XM-01's documents are
    // complete, when Answer needs them to find the receiving side.
    const QString received = ok ? s.Enter(M::TransferOut, 30, rebar, 4, 0, other) : QString();
    const QString refused = ok ? s.Enter(M::TransferOut, 30, rebar, 3, 0, other) : QString();
    ok = ok && !received.isEmpty() && !refused.isEmpty() && !s.Enter(M::TransferOut, 30, cement, 5, 0, other).isEmpty();
    ok = ok && !s.Enter(M::ReturnToStore, 10, rebar, 2).isEmpty();
    ok = ok && !s.Enter(M::PartyAReturnToStore, 10, round, 1).isEmpty();
    ok = ok && !s.Enter(M::Loss, 10, rebar, 1).isEmpty();
    ok = ok && !s.Enter(M::DirectInOut, 10, cement, 8, 440).isEmpty();
    const QString toSub = ok ? s.Enter(M::TransferOut, 10, rebar, 5, 0, sub) : QString();
    // The book for this material stands at 50 - 5 = 45, the direct 8 in and 8 out cancelling, so a
    // count of 42 is 3 short. The other material's 14 is 20 - 5 - 2 + 1.
    ok = ok && !toSub.isEmpty() && !s.Enter(M::StockCount, 10, cement, 42).isEmpty();
    ok = ok && !s.Enter(M::StockCount, 10, round, 16).isEmpty(); // 2 more than the book's 14
    ok = ok && !s.Enter(M::StockIn, 0, rebar, 6, 4100).isEmpty();
    // These answers leave XM-02 open, so the next transfer-out is entered there. Accepting the 4
    // first gives XM-02 the stock from which that transfer takes 1.
    ok = ok && s.Answer(received, other, true) && s.Answer(refused, other, false);
    // from XM-02 to the sub-project, never answered: not in stock at either end of the tree
    ok = ok && !s.Enter(M::TransferOut, 20, rebar, 1, 0, sub).isEmpty();
    // This switches to the sub-project, so the last two documents are booked there: 30 in and 6
    // out.
    ok = ok && s.Answer(toSub, sub, true);
    ok = ok && !s.Enter(M::StockIn, 50, cement, 30, 440).isEmpty() && !s.Enter(M::Issue, 0, cement, 6).isEmpty();
    return ok;
}

ProgramOptions WithSettlementSeed(ProgramOptions options)
{
    options.seedName = QStringLiteral("settlement");
    options.seed = SeedSettlement;
    // XM-01 has a sub-project once the seed has run and can no longer be opened, so the program
    // must start without a project.
    options.openProject = false;
    return options;
}

namespace {

// " IN (?,?...)" for the projects, with their values.
QString ProjectsIn(const QStringList &projects, QVariantList &params)
{
    // Values are appended to params in the order of their marks, so two projects give " IN (?,?)"
    // and two values. The list should not be empty, as that would yield " IN ()".
    QStringList marks;
    for (const QString &p : projects) {
        marks << QStringLiteral("?");
        params << p;
    }
    return QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace

// Trimming lets padded column values meet under one key: " a1 " in depot "0001 " gives "A1|0001",
// or just "A1" without the depot. The depot's case is left as it is.
QString LedgerKey(const QString &resId, const QString &libNo, bool perDepot)
{
    const QString material = resId.trimmed().toUpper();
    return perDepot ? material + QLatin1Char('|') + libNo.trimmed() : material;
}

// Quantities are multiplied by these signs. A count has sign 1, so its row raises or lowers the
// sum by the sign of its own quantity.
const QHash<QString, int> &JournalSigns()
{
    static const QHash<QString, int> signs = {
        {QStringLiteral("入库"), 1},         {QStringLiteral("甲供入库"), 1}, {QStringLiteral("退货"), -1},
        {QStringLiteral("甲供退货"), -1},    {QStringLiteral("领料"), -1},    {QStringLiteral("甲供领料"), -1},
        {QStringLiteral("返料"), 1},         {QStringLiteral("甲供返料"), 1}, {QStringLiteral("调拨出库"), -1},
        {QStringLiteral("调拨入库"), 1},     {QStringLiteral("损耗"), -1},    {QStringLiteral("盘点"), 1},
        {QStringLiteral("材料期初登记"), 1},
    };
    return signs;
}

LedgerQuantities JournalQuantities(TestProgram &app, const QStringList &projects, const QDateTime &before,
                                   bool perDepot)
{
    LedgerQuantities sums;
    QVariantList params;
    // The statement is built before Rows is called, because ProjectsIn fills params while the text
    // is put together.
    const QString sql = QStringLiteral("SELECT RESID,LIBNO,RECKIND,QUANTITY,OPDATE FROM tbProStockRunAccount WHERE "
                                       "PRONO") +
                        ProjectsIn(projects, params);
    for (const QVariantList &r : app.Rows(sql, params)) {
        const QString kind = r[2].toString().trimmed();
        // Checked ahead of the date filter, so an unknown kind fails the test even when its row is
        // too late to be summed. Its sign then defaults to 0.
        EXPECT_TRUE(JournalSigns().contains(kind)) << "a journal row of the kind " << kind.toStdString();
        const QDateTime at = platform::TSqlDialect::DateTimeFromValue(r[4]);
        // The limit is exclusive: a row dated exactly at the moment is left out.
        if (before.isValid() && !(at < before))
            continue;
        // A missing key starts at 0, so 40 in and 3 returned sum to 37. The key has no project in
        // it, so projects sharing a depot are added together.
        sums[LedgerKey(r[0].toString(), r[1].toString(), perDepot)] += JournalSigns().value(kind) * r[3].toDouble();
    }
    return sums;
}

LedgerQuantities ProjectStockQuantities(TestProgram &app, const QStringList &projects, bool perDepot)
{
    LedgerQuantities sums;
    QVariantList params;
    const QString sql =
        QStringLiteral("SELECT RESID,LIBNO,QUANTITY FROM tbProStock WHERE PRONO") + ProjectsIn(projects, params);
    // Stock rows hold a standing quantity, so they are added as they are, without a sign.
    for (const QVariantList &r : app.Rows(sql, params))
        sums[LedgerKey(r[0].toString(), r[1].toString(), perDepot)] += r[2].toDouble();
    return sums;
}

} // namespace testenv
