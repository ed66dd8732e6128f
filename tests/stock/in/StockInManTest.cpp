// The stock-in manager on both database engines: numbers and batches, the save in one transaction with its
// postings, approval and un-audit without stock, deletion reversing once, a failed write rolling the whole save
// back, the paid amount, duplicate lines and the Excel import policy. What every module's save posts for each kind
// of line change, its numbers and its guards are tables over the module rows in tests/document.
#include "StockInFixture.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/UiGuard.h"
#include "stock/in/InLibListFrm.h"
#include "support/DatabaseDay.h"
#include "support/FailingWrites.h"
#include "toolkit/DocRoutines.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>

using namespace senvara;
using namespace senvara::shell;
using namespace senvara::stockin;
using namespace stockintest;
using senvara::platform::TScriptedPresenterScope;

namespace {

TEST_P(StockInTest, ANewStockInIsNumberedBatchedAndPostedInItsDepot)
{
    const QString stamp = testenv::DatabaseDayStamp(&db());
    const QString number = NewDocument({{"R1", "D1", 10, 2}, {"R2", "D1", 5, 3}});
    EXPECT_EQ(number, QStringLiteral("A1RK") + stamp + QStringLiteral("001"));
    ASSERT_TRUE(Save(esAdd)) << man->LastSaveError().toStdString();

    TInLib *h = man->FocusedDocument();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->InLibNo, number);
    EXPECT_EQ(h->BatchNo, stamp + QStringLiteral("001")); // the first batch of the day
    EXPECT_EQ(h->Kind, 1);
    EXPECT_DOUBLE_EQ(h->TotalMoney, 35);
    EXPECT_EQ(
        Value(QStringLiteral("SELECT COUNT(*) FROM tbInLibDetail WHERE INLIBNO=? AND BATCHNO=?"), {number, h->BatchNo})
            .toInt(),
        2);
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("D1"), QStringLiteral("R1"), h->BatchNo), 10);
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("D1"), QStringLiteral("R2"), h->BatchNo), 5);
    // the journal rows carry the movement text and the document date
    for (const char *journal : {"tbStockRunAccount", "tbProStockRunAccount"}) {
        auto rows = db().OpenQuery(QStringLiteral("SELECT RECKIND, OPDATE FROM ") + QString::fromLatin1(journal) +
                                       QStringLiteral(" WHERE RECNO=?"),
                                   {number});
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->RecordCount(), 2) << journal;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            EXPECT_EQ(rows->Value(QStringLiteral("RECKIND")).toString(), QStringLiteral("入库"));
            EXPECT_EQ(toolkit::TextToDateTime(rows->Value(QStringLiteral("OPDATE")).toString()).date(),
                      QDate(2026, 12, 12));
        }
    }
    EXPECT_EQ(docs.item(0)->text(1), number); // the list gains the row once the save committed
    EXPECT_LEDGER_CONSISTENT(db());

    // the second document of the day takes the next serial
    EXPECT_EQ(NewDocument({{"R1", "D1", 1, 1}}), QStringLiteral("A1RK") + stamp + QStringLiteral("002"));
}

TEST_P(StockInTest, ApprovalAndUnauditMoveNoStockAndDeletionReversesOnce)
{
    const QString number = NewDocument({{"R1", "D1", 10, 2}});
    ASSERT_TRUE(Save(esAdd));
    TScriptedPresenterScope presenter;
    EXPECT_TRUE(man->AuditDocument()); // no approval module in this build: approved at once
    EXPECT_EQ(man->FocusedDocument()->AuditStatus, 2);
    EXPECT_EQ(Value(QStringLiteral("SELECT AUDITSTATUS FROM tbInLib WHERE INLIBNO=?"), {number}).toInt(), 2);
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("D1"), QStringLiteral("R1")), 10);
    EXPECT_LEDGER_CONSISTENT(db());

    EXPECT_TRUE(man->UnauditDocument());
    EXPECT_EQ(man->FocusedDocument()->AuditStatus, 0);
    EXPECT_TRUE(presenter->HasText(QStringLiteral("反审成功！")));
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("D1"), QStringLiteral("R1")), 10); // un-audit moves no stock
    EXPECT_LEDGER_CONSISTENT(db());
    EXPECT_FALSE(man->UnauditDocument()); // 0: nothing to take back
    EXPECT_TRUE(presenter->HasText(QStringLiteral("原始单据不需要返审核!")));

    // approve again, un-audit, save again, then delete: the stock leaves exactly once
    EXPECT_TRUE(man->AuditDocument());
    EXPECT_TRUE(man->UnauditDocument());
    Show(number);
    ASSERT_TRUE(Save(esAlter));
    presenter->QueueButton(platform::mrYes);
    EXPECT_TRUE(man->DeleteDocument());
    EXPECT_TRUE(presenter->HasText(QStringLiteral("删除成功")));
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("D1"), QStringLiteral("R1")), 0);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE INLIBNO=?"), {number}).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=?"), {number}).toInt(), 0);
    EXPECT_EQ(
        Value(QStringLiteral("SELECT REMARK FROM tbStockRunAccount WHERE RECNO=? AND QUANTITY<0"), {number}).toString(),
        QStringLiteral("删除"));
    EXPECT_LEDGER_CONSISTENT(db());
}

TEST_P(StockInTest, AFailedWriteRollsTheWholeSaveBackAndASecondSaveSucceeds)
{
    const QString number = NewDocument({{"R1", "D1", 10, 2}, {"R2", "D1", 5, 3}});
    ASSERT_TRUE(Save(esAdd));
    Show(number);
    man->SetEditStatus(esAlter);
    Row(0)->setValue(9, 20);
    lines.clearSelection();
    lines.setFocusedNode(Row(1));
    Row(1)->setSelected(true);
    man->DeleteLines();
    AddRow({QStringLiteral("R9"), QStringLiteral("D1"), 1, 1})->setText(14, QStringLiteral("坏"));
    testenv::RefuseWrites(db(), QStringLiteral("tbInLibDetail"), QStringLiteral("REMARK"), QStringLiteral("坏"));

    TScriptedPresenterScope presenter;
    EXPECT_FALSE(man->SaveDocument(esAlter));
    EXPECT_FALSE(presenter->HasText(QStringLiteral("保存成功！")));
    // stock, rows and the removed lines are as before
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("D1"), QStringLiteral("R1")), 10);
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("D1"), QStringLiteral("R2")), 5);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM tbInLibDetail WHERE INLIBNO=?"), {number}).toInt(), 2);
    EXPECT_EQ(man->RemovedLineIds().size(), 1);
    EXPECT_EQ(lines.count(), 2);
    EXPECT_LEDGER_CONSISTENT(db());

    // corrected, the same edit saves
    Row(1)->setText(14, QStringLiteral("好"));
    ASSERT_TRUE(man->SaveDocument(esAlter)) << man->LastSaveError().toStdString();
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("D1"), QStringLiteral("R1")), 20);
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("D1"), QStringLiteral("R2")), 0);
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("D1"), QStringLiteral("R9")), 1);
    EXPECT_TRUE(man->RemovedLineIds().isEmpty());
    EXPECT_LEDGER_CONSISTENT(db());

    // a new document that fails leaves no list row and no header
    const int rows = docs.count();
    NewDocument({{"R1", "D1", 1, 1}});
    Row(0)->setText(14, QStringLiteral("坏"));
    EXPECT_FALSE(man->SaveDocument(esAdd));
    EXPECT_EQ(docs.count(), rows);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM tbInLib")).toInt(), 1);
    EXPECT_LEDGER_CONSISTENT(db());
}

// The paid guard is the manager's: a document named in a payment line is not deleted for a holder of "2594",
// whoever calls the deletion; without the right it is.
TEST_P(StockInTest, APaidDocumentIsNotDeletedWhicheverPathDeletesIt)
{
    const QString number = NewDocument({{"R1", "D1", 10, 2}});
    ASSERT_TRUE(Save(esAdd));
    db().ExecSQL(QStringLiteral("CREATE TABLE TBPAYRECDETAIL (ID VARCHAR(16), RELATIONNO VARCHAR(50))"), true);
    db().ExecSQL(QStringLiteral("INSERT INTO TBPAYRECDETAIL (ID, RELATIONNO) VALUES ('1', ?)"), {number});
    for (const char *rights : {"2594;", ""}) {
        SetRights(QString::fromLatin1(rights));
        Show(number);
        TScriptedPresenterScope presenter;
        presenter->QueueButton(platform::mrYes); // 确定删除？
        const bool deleted = man->DeleteDocument();
        EXPECT_EQ(deleted, QLatin1String(rights).isEmpty()) << rights;
        EXPECT_EQ(presenter->HasText(QStringLiteral("此单已参与付款，不允许修改或删除！")), !deleted) << rights;
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE INLIBNO=?"), {number}).toInt(),
                  deleted ? 0 : 1);
        EXPECT_DOUBLE_EQ(Stock(QStringLiteral("D1"), QStringLiteral("R1")), deleted ? 0 : 10);
    }
    EXPECT_LEDGER_CONSISTENT(db());
}

// PAIDMONEY is written by finance's write-back alone: a save of the document keeps what it wrote.
TEST_P(StockInTest, ADocumentSaveKeepsThePaidAmountFinanceWrote)
{
    const QString number = NewDocument({{"R1", "D1", 10, 2}});
    ASSERT_TRUE(Save(esAdd));
    ASSERT_TRUE(db().ExecSQL(QStringLiteral("UPDATE tbInLib SET PAIDMONEY=? WHERE INLIBNO=?"), {12.5, number}));
    Show(number);
    man->FocusedDocument()->PaidMoney = 0; // a stale copy in memory
    ASSERT_TRUE(Save(esAlter));
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAIDMONEY FROM tbInLib WHERE INLIBNO=?"), {number}).toDouble(), 12.5);
}

// The header saved on its own (an attachment listed, a remark changed) from a copy read before finance wrote its
// columns: the payment, the arrears and the reconciliation flag stay as finance left them, the edit is written.
TEST_P(StockInTest, AHeaderSavedOnItsOwnKeepsWhatFinanceWrote)
{
    struct Case {
        const char *column;
        double written;
    };
    const Case cases[] = {{"PAIDMONEY", 12.5}, {"ARREARSMONEY", 7.25}, {"DZFLAG", 1}};
    const QString number = NewDocument({{"R1", "D1", 10, 2}});
    ASSERT_TRUE(Save(esAdd));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        ASSERT_TRUE(db().ExecSQL(
            QStringLiteral("UPDATE tbInLib SET PAIDMONEY=0, ARREARSMONEY=0, DZFLAG=0 WHERE INLIBNO=?"), {number}));
        Show(number);
        TInLib *header = man->FocusedDocument();
        ASSERT_NE(header, nullptr);
        ASSERT_TRUE(
            db().ExecSQL(QStringLiteral("UPDATE tbInLib SET %1=? WHERE INLIBNO=?").arg(QString::fromLatin1(c.column)),
                         {c.written, number}));
        header->Remark = QString::fromLatin1(c.column);
        header->SetObjState(db::osModified);
        ASSERT_TRUE(header->Save());
        const auto stored = [&](const char *column) {
            return Value(QStringLiteral("SELECT %1 FROM tbInLib WHERE INLIBNO=?").arg(QString::fromLatin1(column)),
                         {number});
        };
        for (const Case &other : cases)
            EXPECT_DOUBLE_EQ(stored(other.column).toDouble(), &other == &c ? c.written : 0) << other.column;
        EXPECT_EQ(stored("REMARK").toString(), QString::fromLatin1(c.column));
    }
}

TEST_P(StockInTest, DuplicateLinesNeedTheRightAndTheListKeepsBoughtDocuments)
{
    SetRights(QStringLiteral("251;252;253;"));
    NewDocument({{"R1", "D1", 1, 1}, {"r1", "D1", 2, 1}});
    TScriptedPresenterScope presenter;
    EXPECT_FALSE(man->SaveDocument(esAdd));
    EXPECT_TRUE(presenter->HasText(QStringLiteral("材料明细中存在材料信息、仓库编号都相同的材料，不予以保存")));
    EXPECT_EQ(lines.selectedCount(), 2);
    SetRights(QStringLiteral("259-0;"));
    const QString number = docNo;
    ASSERT_TRUE(Save(esAdd));
    // a header whose PARTYAMAT is NULL is bought; owner-supplied headers are not listed here
    db().ExecSQL(QStringLiteral("UPDATE tbInLib SET PARTYAMAT=NULL WHERE INLIBNO=?"), {number});
    db().ExecSQL(
        QStringLiteral("INSERT INTO tbInLib (ID, PRONO, INLIBNO, KIND, PARTYAMAT) VALUES ('X1','P1','JG1',1,1)"));
    man->OpenDocumentTable();
    man->LoadDocuments();
    ASSERT_EQ(docs.count(), 1);
    EXPECT_EQ(docs.item(0)->text(1), number);
}

TEST_P(StockInTest, ImportedRowsWithTheSameKeyAddTheirQuantity)
{
    NewDocument({});
    TScriptedPresenterScope presenter;
    const QList<document::TDocImportRow> rows = {
        {"M1", "水泥", "P.O42.5", "吨", "", "", "D1", "3", "400", "甲"},
        {"m1", "水泥", "P.O42.5", "吨", "", "", "D1", "2", "400", ""},
        {"M2", "", "", "", "", "", "", "9", "1", ""},            // no name: skipped
        {"M3", "砂", "", "方", "", "", "D1", "x", "50", ""},     // no number: left out, never 0
        {"M5", "石子", "", "方", "", "", "D1", "2", "五十", ""}, // the same for the price
        {"M4", "砂", "", "方", "", "", "D1", "", "50", ""},      // a blank quantity is 0
    };
    EXPECT_EQ(man->MergeImportedRows(rows), 3);
    ASSERT_EQ(lines.count(), 2);
    EXPECT_DOUBLE_EQ(Row(0)->number(9), 5);
    EXPECT_DOUBLE_EQ(Row(0)->number(12), 2000);
    EXPECT_EQ(Row(0)->text(14), QStringLiteral("甲加2"));
    EXPECT_EQ(Row(1)->text(2), QStringLiteral("M4"));
    EXPECT_EQ(Row(1)->text(1), QStringLiteral("-1")); // not in the library
    EXPECT_DOUBLE_EQ(Row(1)->number(9), 0);
    EXPECT_TRUE(presenter->HasText(QStringLiteral("表格中红色行的材料，系统材料库中不存在")));
    EXPECT_TRUE(presenter->HasText(QStringLiteral("以下材料没有导入：\nM3 砂：“材料数量”的“x”不是数字\n"
                                                  "M5 石子：“材料单价”的“五十”不是数字")))
        << presenter->Last().text().toStdString();
}

TEST_P(StockInTest, AReturnTakesStockFromItsLineBatchAndABatchChangeGivesBackTheOldOne)
{
    const QString in1 = NewDocument({{"R1", "D1", 10, 2}});
    ASSERT_TRUE(Save(esAdd));
    const QString b1 = man->FocusedDocument()->BatchNo;
    NewDocument({{"R1", "D1", 10, 2}});
    ASSERT_TRUE(Save(esAdd));
    const QString b2 = man->FocusedDocument()->BatchNo;
    ASSERT_NE(b1, b2);

    // a return of 5 from the first batch
    returns->SetEditStatus(esAdd);
    QString number;
    ASSERT_TRUE(returns->NewDocumentNumber(number));
    EXPECT_TRUE(number.startsWith(QStringLiteral("A1TH")));
    docNo = number;
    platform::TdxTreeListNode *row = returns->AddLine();
    row->setText(1, QStringLiteral("R1"));
    row->setText(2, QStringLiteral("R1-NO"));
    row->setText(8, QStringLiteral("D1"));
    row->setValue(9, 5);
    row->setValue(10, 2);
    row->setText(16, b1);
    ASSERT_TRUE(returns->SaveDocument(esAdd)) << returns->LastSaveError().toStdString();
    EXPECT_DOUBLE_EQ(returns->FocusedDocument()->TotalMoney, 10); // quantity × price × discount 1
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("D1"), QStringLiteral("R1"), b1), 5);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM tbStockRunAccount WHERE RECNO=? AND RECKIND='退货'"), {number})
                  .toInt(),
              1);
    EXPECT_LEDGER_CONSISTENT(db());

    // the batch changed (same depot, same quantity): the old batch gets its 5 back, the new one gives 5
    returns->SetEditStatus(esAlter);
    returnLines.item(0)->setText(16, b2);
    ASSERT_TRUE(returns->SaveDocument(esAlter)) << returns->LastSaveError().toStdString();
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("D1"), QStringLiteral("R1"), b1), 10);
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("D1"), QStringLiteral("R1"), b2), 5);
    // the batch and the quantity: 7 taken from the new batch in all
    returnLines.item(0)->setValue(9, 7);
    ASSERT_TRUE(returns->SaveDocument(esAlter));
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("D1"), QStringLiteral("R1"), b2), 3);
    EXPECT_LEDGER_CONSISTENT(db());
    // the stock-in list and the return list each show their own kind
    man->LoadDocuments();
    returns->LoadDocuments();
    EXPECT_EQ(docs.count(), 2);
    EXPECT_EQ(returnDocs.count(), 1);
    (void)in1;
}

TEST_P(StockInTest, AReturnIsCheckedAgainstTheBatchesOfItsSupplier)
{
    NewDocument({{"R1", "D1", 10, 2}});
    ASSERT_TRUE(Save(esAdd));
    TInLib *in = man->FocusedDocument();
    in->SuppliersID = QStringLiteral("S1");
    ASSERT_TRUE(in->Save());
    const QString batch = in->BatchNo;
    returns->SetEditStatus(esAdd);
    auto row = [&](double qty, const QString &batchNo) {
        platform::TdxTreeListNode *n = returns->AddLine();
        n->setText(1, QStringLiteral("R1"));
        n->setText(8, QStringLiteral("D1"));
        n->setValue(9, qty);
        n->setText(16, batchNo);
        return n;
    };
    row(4, batch);
    struct Case {
        const char *supplier;
        double qty;
        const char *state;
        bool passes;
    };
    const QList<Case> cases = {
        {"S1", 4, "0", true},   // within the supplier's batch
        {"S1", 12, "1", false}, // more than the batch holds: refused
        {"S2", 4, "2", true},   // another supplier's batch: asked, Yes goes on
    };
    for (const Case &c : cases) {
        returnLines.item(0)->setValue(9, c.qty);
        // the grey line's question answered Yes
        document::TDocAnswers answers;
        answers.Set(TMatStorageMan::OtherSupplierQuestion(), true);
        const bool completed = returns->CheckReturnSupplierBatches(QString::fromLatin1(c.supplier), answers).IsDone();
        EXPECT_EQ(completed, c.passes) << c.supplier << " " << c.qty;
        EXPECT_EQ(returnLines.item(0)->text(11), QString::fromLatin1(c.state)) << c.supplier << " " << c.qty;
    }
}

TEST_P(StockInTest, FeesCountIntoTheTotalAndGoWithTheDocument)
{
    const QString number = NewDocument({{"R1", "D1", 10, 2}});
    man->AddFeeLine();
    fees.item(0)->setText(2, QStringLiteral("运输"));
    fees.item(0)->setText(3, QStringLiteral("运费"));
    fees.item(0)->setValue(7, 100);
    ASSERT_TRUE(Save(esAdd));
    EXPECT_DOUBLE_EQ(man->FocusedDocument()->TotalMoney, 120);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM tbInLibFee WHERE INLIBNO=?"), {number}).toInt(), 1);
    EXPECT_EQ(man->StoredFeeKinds(), QStringList{QStringLiteral("运费")});
    // a fee row removed is deleted at the next save
    Show(number);
    ASSERT_EQ(fees.count(), 1);
    man->SetEditStatus(esAlter);
    fees.setFocusedNode(fees.item(0));
    man->DeleteFeeLines();
    ASSERT_TRUE(Save(esAlter));
    EXPECT_DOUBLE_EQ(man->FocusedDocument()->TotalMoney, 20);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM tbInLibFee")).toInt(), 0);
}

// The fees belong to their document: a copy of a document that kept the fee rows stores fees of its own and
// the original keeps its fees and total; fees another client stored are shown when the document is shown; a
// save rolled back after writing a new fee stores that fee when it is made again.
TEST_P(StockInTest, FeesStayWithTheirDocumentThroughCopiesOtherClientsAndFailedSaves)
{
    const QString original = NewDocument({{"R1", "D1", 10, 2}});
    man->AddFeeLine();
    fees.item(0)->setText(2, QStringLiteral("运输"));
    fees.item(0)->setValue(7, 100);
    ASSERT_TRUE(Save(esAdd));
    const QString feeId = fees.item(0)->text(0);

    // a copy made with the shown fee rows (what 复制新增 left before it emptied them)
    NewDocument({{"R1", "D1", 3, 2}});
    platform::TdxTreeListNode *copied = fees.add();
    copied->setValues(
        {feeId, 1, QStringLiteral("运输"), QStringLiteral("运费"), QString(), 0, 0, 100, QString(), QString()});
    const QString copy = docNo;
    ASSERT_TRUE(Save(esAdd)) << man->LastSaveError().toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT INLIBNO FROM tbInLibFee WHERE ID=?"), {feeId}).toString(), original);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM tbInLibFee WHERE INLIBNO=?"), {copy}).toInt(), 1);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT TOTALMONEY FROM tbInLib WHERE INLIBNO=?"), {original}).toDouble(),
                     120);

    // another client adds a fee to the original: showing the document shows it, and a save keeps it in the total
    db().ExecSQL(QStringLiteral("INSERT INTO tbInLibFee (ID, INLIBNO, SEQ, FEENAME, TOTAL) VALUES ('OTHERFEE01', ?, "
                                "2, '装卸', 30)"),
                 {original});
    Show(original);
    ASSERT_EQ(fees.count(), 2);
    man->SetEditStatus(esAlter);
    ASSERT_TRUE(Save(esAlter));
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT TOTALMONEY FROM tbInLib WHERE INLIBNO=?"), {original}).toDouble(),
                     150);

    // a new fee written by a save that the database then rolls back is stored by the next save
    Show(original);
    man->SetEditStatus(esAlter);
    man->AddFeeLine();
    fees.item(2)->setText(2, QStringLiteral("保险"));
    fees.item(2)->setValue(7, 5);
    AddRow({QStringLiteral("R2"), QStringLiteral("D1"), 1, 1})->setText(14, QStringLiteral("坏"));
    testenv::RefuseWrites(db(), QStringLiteral("tbInLibDetail"), QStringLiteral("REMARK"), QStringLiteral("坏"));
    TScriptedPresenterScope presenter;
    presenter->QueueButton(platform::mrNo); // no Excel export
    EXPECT_FALSE(man->SaveDocument(esAlter));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM tbInLibFee WHERE INLIBNO=?"), {original}).toInt(), 2);
    Row(1)->setText(14, QStringLiteral("好"));
    ASSERT_TRUE(man->SaveDocument(esAlter)) << man->LastSaveError().toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM tbInLibFee WHERE INLIBNO=?"), {original}).toInt(), 3);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT TOTALMONEY FROM tbInLib WHERE INLIBNO=?"), {original}).toDouble(),
                     156);
    EXPECT_LEDGER_CONSISTENT(db());
}

TEST_P(StockInTest, ThePriceAdjustmentFollowsTransfersOnceEvenWhenTheyLeadBack)
{
    const QString number = NewDocument({{"R1", "D1", 10, 2}});
    ASSERT_TRUE(Save(esAdd));
    const QString batch = man->FocusedDocument()->BatchNo;
    // transfers of the batch: T1 (in, batch B2) named by a line of the batch; T2 (in, back to the first batch)
    // named by a line of B2 -- a loop
    db().ExecSQL(QStringLiteral("CREATE TABLE TBALLOCATION (ALLOCATIONNO VARCHAR(50), RECKIND INTEGER)"), true);
    db().ExecSQL(QStringLiteral("CREATE TABLE TBALLOCATIONDETAIL (ALLOCATIONNO VARCHAR(50), RESID VARCHAR(16), "
                                "BATCHNO VARCHAR(50), RELATIONNO VARCHAR(50), PRICE DOUBLE PRECISION)"),
                 true);
    for (const QVariantList &row : QList<QVariantList>{{"O1", 1}, {"T1", 2}, {"O2", 1}, {"T2", 2}})
        db().ExecSQL(QStringLiteral("INSERT INTO TBALLOCATION VALUES (?,?)"), row);
    const QList<QVariantList> details = {{"O1", "R1", batch, "T1", 2.0},
                                         {"T1", "R1", "B2", "", 2.0},
                                         {"O2", "R1", "B2", "T2", 2.0},
                                         {"T2", "R1", batch, "", 2.0}};
    for (const QVariantList &row : details)
        db().ExecSQL(QStringLiteral("INSERT INTO TBALLOCATIONDETAIL VALUES (?,?,?,?,?)"), row);

    Show(number);
    lines.setFocusedNode(Row(0));
    TScriptedPresenterScope presenter;
    SetRights(QStringLiteral("2595;")); // the right of 调价
    ASSERT_TRUE(man->AdjustBatchPrice(QStringLiteral("3.5")));
    EXPECT_TRUE(presenter->HasText(QStringLiteral("修改成功")));
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PRICE FROM tbInLibDetail WHERE INLIBNO=?"), {number}).toDouble(),
                     3.5);
    EXPECT_DOUBLE_EQ(man->FocusedDocument()->TotalMoney, 35);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TBALLOCATIONDETAIL WHERE PRICE=3.5")).toInt(), 4);
    EXPECT_DOUBLE_EQ(Row(0)->number(10), 3.5);
    EXPECT_LEDGER_CONSISTENT(db()); // prices move no stock

    // a document named in a payment line is never adjusted
    db().ExecSQL(QStringLiteral("CREATE TABLE TBPAYRECDETAIL (ID VARCHAR(16), RELATIONNO VARCHAR(50))"), true);
    db().ExecSQL(QStringLiteral("INSERT INTO TBPAYRECDETAIL VALUES ('1', ?)"), {number});
    SetRights(QString());
    EXPECT_FALSE(man->AdjustBatchPrice(QStringLiteral("4")));
    EXPECT_TRUE(presenter->HasText(QStringLiteral("此单已参与付款，不允许调价！")));
}

TEST_P(StockInTest, LocatingADocumentShowsItAndOneOfAnotherProjectAlone)
{
    const QString first = NewDocument({{"R1", "D1", 1, 1}});
    ASSERT_TRUE(Save(esAdd));
    const QString second = NewDocument({{"R2", "D1", 2, 1}});
    ASSERT_TRUE(Save(esAdd));
    man->LocateDocument(QStringLiteral("p1"), QString(), first.toLower());
    EXPECT_EQ(man->FocusedDocNo(), first);
    EXPECT_EQ(docs.count(), 2);
    EXPECT_EQ(Row(0)->text(1), QStringLiteral("R1"));

    db().ExecSQL(QStringLiteral("INSERT INTO tbInLib (ID,PRONO,INLIBNO,KIND) VALUES ('OTHER1','P9','P9RK001',1)"));
    db().ExecSQL(QStringLiteral("INSERT INTO tbInLibDetail (ID,INLIBNO,RESID,QUANTITY,LIBNO) VALUES "
                                "('OTHERL1','P9RK001','R7',3,'D9')"));
    man->LocateDocument(QStringLiteral("P9"), QStringLiteral("OTHER1"), QStringLiteral("P9RK001"));
    ASSERT_EQ(docs.count(), 1);
    EXPECT_EQ(docs.item(0)->text(1), QStringLiteral("P9RK001"));
    ASSERT_EQ(lines.count(), 1);
    EXPECT_EQ(Row(0)->text(1), QStringLiteral("R7"));
    (void)second;
}

TEST_P(StockInTest, LineCellsFollowTheGridRules)
{
    NewDocument({{"R1", "D1", 4, 0}, {"R2", "D1", 0, 0}});
    TScriptedPresenterScope presenter;
    struct Case {
        int row, column;
        double value;
        double qty, price, amount;
    };
    const QList<Case> cases = {
        {0, 12, 100, 4, 25, 100},      // an amount typed gives the price
        {0, 9, 5, 5, 25, 125},         // a quantity typed gives the amount
        {1, 12, 30, 0, 0, 30},         // neither quantity nor price: the amount stays
        {1, 9, 3, 3, 10, 30},          // then a quantity with price 0 and amount 30 gives the price 10
        {1, 10, 2.345, 3, 2.35, 7.05}, // values rounded to their columns' places
    };
    for (const Case &c : cases) {
        lines.commitEdit(Row(c.row), c.column, c.value);
        EXPECT_DOUBLE_EQ(Row(c.row)->number(9), c.qty) << c.row << "/" << c.column;
        EXPECT_DOUBLE_EQ(Row(c.row)->number(10), c.price) << c.row << "/" << c.column;
        EXPECT_DOUBLE_EQ(Row(c.row)->number(12), c.amount) << c.row << "/" << c.column;
    }
    // a brand the program writes (not typed by the clerk) asks nothing and stays on its line
    lines.commitEdit(Row(0), 7, QStringLiteral(" 宝钢 "));
    QCoreApplication::processEvents();
    EXPECT_FALSE(presenter->HasText(QStringLiteral("是否将品牌填写到全部？")));
    EXPECT_EQ(Row(1)->text(7), QString());
    // Enter in the price of the last row appends a row and goes to its material number
    lines.setFocusedNode(Row(1));
    lines.setFocusedColumn(10);
    QChar key = QLatin1Char('\r');
    lines.OnKeyPress(&lines, key);
    ASSERT_EQ(lines.count(), 3);
    EXPECT_EQ(Row(2)->text(0), QStringLiteral("3"));
    EXPECT_EQ(lines.focusedNode(), Row(2));
    EXPECT_EQ(lines.focusedColumn(), 2);
    // while browsing nothing changes
    man->SetEditStatus(esNone);
    lines.commitEdit(Row(0), 12, 1);
    EXPECT_DOUBLE_EQ(Row(0)->number(10), 25);
}

TEST_P(StockInTest, ThePaymentPickerListsWhatIsStillOwedAcrossProjects)
{
    const QList<QVariantList> headers = {{"H1", "P1", "IN-001", 1, 100.0, "甲", "2026-12-01"},
                                         {"H2", "P2", "IN-002", 1, 100.0, "甲", "2026-12-02"},
                                         {"H3", "P1", "TH-001", 2, 50.0, "甲", "2026-12-03"},
                                         {"H4", "P1", "IN-003", 1, 80.0, "乙", "2026-12-04"}};
    for (QVariantList h : headers) {
        h[6] = db::TIntfDbOp::DateTimeParam(QDateTime(QDate::fromString(h[6].toString(), Qt::ISODate), QTime(0, 0)));
        db().ExecSQL(QStringLiteral("INSERT INTO tbInLib (ID,PRONO,INLIBNO,KIND,TOTALMONEY,SUPPLIERSNAME,INLIBDATE) "
                                    "VALUES (?,?,?,?,?,?,?)"),
                     h);
    }
    const QHash<QString, double> paid = {{"IN-001", 99.5}, {"IN-002", 98}, {"TH-001", -20}};
    auto table = man->CreateHeaderTable();
    table->Open(QStringLiteral("1=1"));
    QStringList picked;
    TInLibListCallbacks callbacks;
    callbacks.Selected = [&](TInLib *h) { picked << h->InLibNo; };
    callbacks.InitialSupplier = [] { return QStringLiteral("甲"); };
    callbacks.PaidAmount = [&](const QString &no) { return paid.value(no); };

    // stock-ins of the initial supplier, over all dates: 0.5 unpaid is not listed, 2 is
    TInLibListForm form(1, table.get(), callbacks, man);
    EXPECT_FALSE(form.chkDate->isChecked());
    ASSERT_EQ(form.tlInLib->count(), 1);
    EXPECT_EQ(form.tlInLib->item(0)->text(0), QStringLiteral("IN-002"));
    EXPECT_DOUBLE_EQ(form.tlInLib->item(0)->number(7), 2);
    form.tlInLib->setFocusedNode(form.tlInLib->item(0));
    form.ListDoubleClicked(form.tlInLib);
    EXPECT_EQ(picked, QStringList{QStringLiteral("IN-002")});

    // returns: the paid amount counts by its size
    TInLibListForm returnsForm(2, table.get(), callbacks, man);
    returnsForm.Search();
    ASSERT_EQ(returnsForm.tlReturn->count(), 1);
    EXPECT_DOUBLE_EQ(returnsForm.tlReturn->item(0)->number(6), 20);
    EXPECT_DOUBLE_EQ(returnsForm.tlReturn->item(0)->number(7), 30);

    // a number typed with a LIKE wildcard finds only what it says; the date range includes its last day
    form.edtSupplier->clear();
    form.edtNo->setText(QStringLiteral("_N"));
    form.Search();
    EXPECT_EQ(form.tlInLib->count(), 0);
    form.edtNo->setText(QStringLiteral("IN-00"));
    form.chkDate->setChecked(true);
    form.dtpBegin->setDate(QDate(2026, 12, 2));
    form.dtpEnd->setDate(QDate(2026, 12, 4));
    form.Search();
    QStringList listed;
    for (int i = 0; i < form.tlInLib->count(); ++i)
        listed << form.tlInLib->item(i)->text(0);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("IN-002"), QStringLiteral("IN-003")}));
}

// The header's fields are rules of the save, whoever saves: a stock-in without its handler, its supplier or its
// date is refused in the form's words and nothing is stored.
TEST_P(StockInTest, ASaveWithoutAHeaderFieldIsRefusedInTheFormsWords)
{
    const struct {
        const char *column;
        const char *said;
    } cases[] = {{"HANDLED", "请输入经办人！"}, {"SUPPLIERSNAME", "请选择供应商！"}, {"INLIBDATE", "请选择入库时间! "}};
    const auto exchange = man->OnExchange;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        man->OnExchange = [&](int direction, db::TIoObject *record) {
            const bool ok = exchange(direction, record);
            if (direction == 0)
                record->SetValue(QString::fromLatin1(c.column), QVariant());
            return ok;
        };
        const QString number = NewDocument({{"R1", "D1", 10, 2}});
        EXPECT_FALSE(Save(esAdd));
        EXPECT_EQ(presenterScope.presenter().Last().text(), QString::fromUtf8(c.said));
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE INLIBNO=?"), {number}).toInt(), 0);
        EXPECT_DOUBLE_EQ(Stock(QStringLiteral("D1"), QStringLiteral("R1")), 0);
        man->SetEditStatus(esNone);
    }
    man->OnExchange = exchange;
    NewDocument({{"R1", "D1", 10, 2}});
    EXPECT_TRUE(Save(esAdd)) << man->LastSaveError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, StockInTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
