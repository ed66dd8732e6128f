#pragma once
// A project whose stock moved in every way the ledger books, entered as a clerk enters it in the running program
// (tab, 新增单据, the header, the document's date, the material picked, its quantity and price typed, 保存单据;
// transfers answered by the receiver in 材料调拨入库 with 确认接收), so the ledger (batch, project and depot stock,
// both journals) is posted by the program itself. Days are counted back from today (D-n: n days ago):
//   XM-01 一号楼 (depot 0001) and below it XM-01-2 一号楼裙房 (depot 0002); XM-02 二号楼 (depot 0002) receives.
//   D-90  XM-01  材料期初登记 SN-001 50 @ 450;  材料入库 GJ-001 40 @ 4000
//   D-50  XM-01  甲供材入库 GJ-002 20 @ 3900;  材料退货 GJ-001 3 (its batch)
//         XM-01-2 材料入库 SN-001 30 @ 440
//   D-30  XM-01  领料出库 GJ-001 12;  甲供材出库 GJ-002 5;  甲供材退货 GJ-002 2 (its batch)
//               材料调拨出库 to XM-02: GJ-001 4 (received), GJ-001 3 (refused: back to XM-01), SN-001 5 (pending)
//   D-10  XM-01  返料归库 GJ-001 2;  甲供材返库 GJ-002 1;  材料损耗 GJ-001 1;  直进直出 SN-001 8 @ 440;
//               材料调拨出库 to XM-01-2: GJ-001 5 (received there, in depot 0002);
//               材料盘点单 (depot 0001) SN-001 counted 3 less than the book;
//               材料盘点单 (depot 0001) GJ-002 counted 16, 2 more than the book's 14
//   D-20  XM-02  材料调拨出库 to XM-01-2: GJ-001 1 (never answered)
//   D-0   XM-01  材料入库 GJ-001 6 @ 4100;  XM-01-2 领料出库 SN-001 6
// Every document is saved unapproved. Only a project without sub-projects opens, so XM-01's documents are entered
// before XM-01-2 is added below it; the open project is XM-01-2 when the seed returns.
#include "support/ProgramFixture.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace testenv {

struct SettlementSeed {
    static inline const QString SubProNo = QStringLiteral("XM-01-2");
    static inline const QString SubProName = QStringLiteral("一号楼裙房");
    // The day n days before today.
    static QDate Day(int n) { return QDate::currentDate().addDays(-n); }
};

// Enters the documents above; false with a gtest failure when a step failed.
bool SeedSettlement(TestProgram &app);

// The options of a program that starts on a copy of a database the documents above were entered into (through the
// windows, once a day and build: see ProgramOptions::seed), with no project open at the start (一号楼 has its
// sub-project then).
ProgramOptions WithSettlementSeed(ProgramOptions options = {});

// A program fixture started on such a copy, the sub-project open as the seed leaves it.
template <class Base>
class Settled : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->HasFatalFailure() || this->IsSkipped())
            return;
        ASSERT_TRUE(this->app().OpenProject(SettlementSeed::SubProName));
    }
    ProgramOptions Options() const override { return WithSettlementSeed(Base::Options()); }
};

// What the ledger itself holds, summed from its own tables (never through the stock terms), per material (the
// identifier trimmed and upper-cased) or per material and depot ("RESID|LIBNO").
using LedgerQuantities = QHash<QString, double>;
QString LedgerKey(const QString &resId, const QString &libNo, bool perDepot);
// How each kind of journal row moves stock, as the documents of the seed post it.
const QHash<QString, int> &JournalSigns();
// The project journal of the projects dated before the moment (every row when it is not valid). A row of a kind
// JournalSigns does not know fails the test, so a kind the seed starts to post is looked at before it is counted.
LedgerQuantities JournalQuantities(TestProgram &app, const QStringList &projects, const QDateTime &before,
                                   bool perDepot);
// The project stock (tbProStock) of the projects as it stands.
LedgerQuantities ProjectStockQuantities(TestProgram &app, const QStringList &projects, bool perDepot);

} // namespace testenv
