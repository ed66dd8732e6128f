#include "StockInFixture.h"

#include "platform/core/MessagePresenter.h"
#include "shell/WorkspaceModule.h"
#include "toolkit/DocRoutines.h"

using namespace senvara;
using namespace senvara::shell;
using senvara::platform::TdxTreeListNode;

namespace stockintest {

void TTestLedger::EnsureTables(db::TIntfDbOp &db)
{
    db.ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS TEST_STOCK (PRONO VARCHAR(50), LIBNO VARCHAR(50), "
                              "RESID VARCHAR(20), BATCHNO VARCHAR(50), QUANTITY DOUBLE PRECISION)"),
               true);
    db.ExecSQL(
        QStringLiteral("CREATE TABLE IF NOT EXISTS TEST_JOURNAL (SIDE VARCHAR(10), RECNO VARCHAR(50), "
                       "RECKIND VARCHAR(20), PRONO VARCHAR(50), LIBNO VARCHAR(50), RESID VARCHAR(20), "
                       "BATCHNO VARCHAR(50), QUANTITY DOUBLE PRECISION, OPDATE VARCHAR(30), REMARK VARCHAR(20))"),
        true);
}

namespace {
bool Journal(db::TIntfDbOp &db, const char *side, const TResRunAccountInfo &info, const QString &proNo,
             const QString &libNo, const QString &resId, double quantity)
{
    return db.ExecSQL(
        QStringLiteral("INSERT INTO TEST_JOURNAL (SIDE,RECNO,RECKIND,PRONO,LIBNO,RESID,BATCHNO,QUANTITY,"
                       "OPDATE,REMARK) VALUES (?,?,?,?,?,?,?,?,?,?)"),
        QVariantList{QString::fromLatin1(side), info.RecNo, info.RecKind, proNo, libNo, resId, info.BatchNo, quantity,
                     info.OpDate.isValid() ? info.OpDate.date().toString(Qt::ISODate) : QString(), info.Remark});
}
double Signed(double q, TStockDirection dir)
{
    return dir == TStockDirection::Subtract ? -q : q;
}
} // namespace

bool TTestLedger::UpdateDepotStock(db::TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo,
                                   const QString &resId, double quantity, TStockDirection dir)
{
    ++movements;
    return Journal(db, "depot", info, QString(), libNo, resId, Signed(quantity, dir));
}

bool TTestLedger::UpdateProjectStock(db::TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo,
                                     const QString &proNo, const QString &resId, double quantity, TStockDirection dir)
{
    const double q = Signed(quantity, dir);
    const QVariantList key{proNo, libNo, resId, info.BatchNo};
    const QString where = QStringLiteral(" WHERE PRONO=? AND LIBNO=? AND RESID=? AND BATCHNO=?");
    if (!db.QueryValue(QStringLiteral("SELECT 1 FROM TEST_STOCK") + where, key).isValid())
        db.ExecSQL(QStringLiteral("INSERT INTO TEST_STOCK (PRONO,LIBNO,RESID,BATCHNO,QUANTITY) VALUES (?,?,?,?,0)"),
                   key);
    QVariantList params{q};
    params += key;
    return db.ExecSQL(QStringLiteral("UPDATE TEST_STOCK SET QUANTITY=QUANTITY+?") + where, params) &&
           Journal(db, "project", info, proNo, libNo, resId, q);
}

bool TTestLedger::SetRunAccountDate(db::TIntfDbOp &db, const QString &recNo, const QDate &date)
{
    return db.ExecSQL(QStringLiteral("UPDATE TEST_JOURNAL SET OPDATE=? WHERE RECNO=? AND REMARK=''"),
                      QVariantList{date.toString(Qt::ISODate), recNo});
}

QString LedgerDifferences(db::TIntfDbOp &db)
{
    using Key = std::tuple<QString, QString, QString, QString>;
    std::map<Key, double> expected, actual;
    auto lines = db.OpenQuery(QStringLiteral(
        "SELECT H.PRONO, D.LIBNO, D.RESID, D.BATCHNO, D.QUANTITY, H.KIND FROM tbInLibDetail D, tbInLib H "
        "WHERE D.INLIBNO=H.INLIBNO"));
    for (lines->First(); !lines->Eof(); lines->Next()) {
        const double sign = lines->Value(QStringLiteral("KIND")).toInt() == 2 ? -1 : 1;
        expected[{lines->Value(QStringLiteral("PRONO")).toString(), lines->Value(QStringLiteral("LIBNO")).toString(),
                  lines->Value(QStringLiteral("RESID")).toString(),
                  lines->Value(QStringLiteral("BATCHNO")).toString()}] +=
            sign * lines->Value(QStringLiteral("QUANTITY")).toDouble();
    }
    auto stock = db.OpenQuery(QStringLiteral("SELECT PRONO, LIBNO, RESID, BATCHNO, QUANTITY FROM TEST_STOCK"));
    for (stock->First(); !stock->Eof(); stock->Next())
        actual[{stock->Value(QStringLiteral("PRONO")).toString(), stock->Value(QStringLiteral("LIBNO")).toString(),
                stock->Value(QStringLiteral("RESID")).toString(),
                stock->Value(QStringLiteral("BATCHNO")).toString()}] +=
            stock->Value(QStringLiteral("QUANTITY")).toDouble();
    // journals: depot and project sides each sum to the stored lines per document
    auto journal = db.OpenQuery(QStringLiteral("SELECT SIDE, SUM(QUANTITY) AS Q FROM TEST_JOURNAL GROUP BY SIDE"));
    QStringList out;
    for (auto &e : expected)
        if (std::fabs(e.second - actual[e.first]) > 1e-6)
            out << QStringLiteral("%1/%2/%3/%4: stored lines %5, ledger %6")
                       .arg(std::get<0>(e.first), std::get<1>(e.first), std::get<2>(e.first), std::get<3>(e.first))
                       .arg(e.second)
                       .arg(actual[e.first]);
    for (auto &a : actual)
        if (!expected.count(a.first) && std::fabs(a.second) > 1e-6)
            out << QStringLiteral("%1/%2/%3/%4: no stored line, ledger %5")
                       .arg(std::get<0>(a.first), std::get<1>(a.first), std::get<2>(a.first), std::get<3>(a.first))
                       .arg(a.second);
    double total = 0;
    for (auto &e : expected)
        total += e.second;
    for (journal->First(); !journal->Eof(); journal->Next())
        if (std::fabs(journal->Value(QStringLiteral("Q")).toDouble() - total) > 1e-6)
            out << QStringLiteral("journal %1: %2, lines %3")
                       .arg(journal->Value(QStringLiteral("SIDE")).toString())
                       .arg(journal->Value(QStringLiteral("Q")).toDouble())
                       .arg(total);
    return out.join(QLatin1Char('\n'));
}

void StockInTest::SetUp()
{
    SENVARA_REQUIRE_DB(database);
    RegisterWorkspaceManager(TManagerId::StockCount, [this](TDocumentMan &w) {
        auto l = std::make_unique<TTestLedger>(w);
        ledger = l.get();
        return l;
    });
    RegisterWorkspaceManager(TManagerId::MatStorage, [](TDocumentMan &w) -> std::unique_ptr<TWorkspaceManager> {
        return std::make_unique<stockin::TMatStorageMan>(w, document::TDocModule::StockIn);
    });
    RegisterWorkspaceManager(TManagerId::MatsReturn, [](TDocumentMan &w) -> std::unique_ptr<TWorkspaceManager> {
        return std::make_unique<stockin::TMatStorageMan>(w, document::TDocModule::ReturnToSupplier);
    });
    ASSERT_TRUE(shelltest::StartAsAdministrator(builder, database));
    window.SetBuilder(&builder);
    ws = builder.Workspace();
    ASSERT_NE(ws, nullptr);
    TTestLedger::EnsureTables(db());
    projects = std::make_unique<organisation::TProjectInfoTable>(builder.DbOp());
    projects->Open();
    auto *p = projects->NewRecordAs<organisation::TProjectInfo>();
    p->ProNo = QStringLiteral("P1");
    p->Name = QStringLiteral("一号楼");
    p->RecNo = QStringLiteral("A1");
    p->LibNo = QStringLiteral("D1");
    p->ParentID = QStringLiteral("-1");
    ASSERT_TRUE(p->Save());
    ASSERT_TRUE(ws->OpenProject(TOpenRequester::Workspace, p));
    man = dynamic_cast<stockin::TMatStorageMan *>(ws->Manager(TManagerId::MatStorage));
    ASSERT_NE(man, nullptr);
    for (const char *c : {"状态", "单据编号", "单据名称", "日期", "备注", "原始单号"})
        docs.addColumn(QString::fromUtf8(c));
    stockin::TMatStorageMan::DefineLineColumns(&lines, 1);
    stockin::TMatStorageMan::DefineFeeColumns(&fees);
    man->BindDocumentGrid(&docs);
    man->BindDetailGrid(&lines);
    man->BindFeeGrid(&fees);
    man->OnExchange = [this](int direction, db::TIoObject *record) {
        auto *h = qobject_cast<stockin::TInLib *>(record);
        if (direction == 0) {
            h->InLibNo = docNo;
            h->InLibDate = QDateTime(docDate, QTime(0, 0));
            h->SuppliersName = supplier;
            h->Handled = QStringLiteral("张三");
        } else {
            docNo = h->InLibNo;
            docDate = h->InLibDate.date();
            man->LoadLines(h->InLibNo);
            man->LoadFees(h->InLibNo);
        }
        return true;
    };
    man->OpenDocumentTable();
    man->OpenDetailTable();
    man->LoadDocuments();

    returns = dynamic_cast<stockin::TMatStorageMan *>(ws->Manager(TManagerId::MatsReturn));
    ASSERT_NE(returns, nullptr);
    for (const char *c : {"状态", "单据编号", "单据名称", "日期", "备注", "原始单号"})
        returnDocs.addColumn(QString::fromUtf8(c));
    stockin::TMatStorageMan::DefineLineColumns(&returnLines, 2);
    returns->BindDocumentGrid(&returnDocs);
    returns->BindDetailGrid(&returnLines);
    returns->OnExchange = [this](int direction, db::TIoObject *record) {
        auto *h = qobject_cast<stockin::TInLib *>(record);
        if (direction == 0) {
            h->InLibNo = docNo;
            h->InLibDate = QDateTime(docDate, QTime(0, 0));
            h->SuppliersName = supplier;
        } else {
            docNo = h->InLibNo;
            returns->LoadLines(h->InLibNo);
        }
        return true;
    };
}

void StockInTest::TearDown()
{
    UnregisterWorkspaceManager(TManagerId::StockCount);
    UnregisterWorkspaceManager(TManagerId::MatStorage);
    UnregisterWorkspaceManager(TManagerId::MatsReturn);
}

TdxTreeListNode *StockInTest::AddRow(const Line &l)
{
    TdxTreeListNode *n = man->AddLine();
    n->setText(1, l.resId);
    n->setText(2, l.resId + QStringLiteral("-NO"));
    n->setText(3, QStringLiteral("材料") + l.resId);
    n->setText(8, l.libNo);
    n->setValue(9, l.qty);
    n->setValue(10, l.price);
    return n;
}

QString StockInTest::NewDocument(const QList<Line> &rows, const QDate &date)
{
    man->SetEditStatus(esAdd);
    lines.clearNodes();
    fees.clearNodes();
    QString number;
    EXPECT_TRUE(man->NewDocumentNumber(number));
    docNo = number;
    docDate = date;
    for (const Line &l : rows)
        AddRow(l);
    return number;
}

bool StockInTest::Save(TEditStatus mode)
{
    man->SetEditStatus(mode);
    const bool ok = man->SaveDocument(mode);
    if (ok)
        man->SetEditStatus(esNone);
    return ok;
}

void StockInTest::Show(const QString &number)
{
    for (int i = 0; i < docs.count(); ++i)
        if (docs.item(i)->text(1) == number) {
            if (docs.focusedNode() == docs.item(i))
                man->DocumentNodeChanged(nullptr, docs.item(i));
            else
                docs.setFocusedNode(docs.item(i));
            return;
        }
    ADD_FAILURE() << "no list row " << number.toStdString();
}

double StockInTest::Stock(const QString &libNo, const QString &resId, const QString &batch)
{
    QString sql = QStringLiteral("SELECT SUM(QUANTITY) FROM TEST_STOCK WHERE LIBNO=? AND RESID=?");
    QVariantList params{libNo, resId};
    if (!batch.isNull()) {
        sql += QStringLiteral(" AND BATCHNO=?");
        params << batch;
    }
    return Value(sql, params).toDouble();
}

} // namespace stockintest
