#pragma once
// The quick-entry worksheet's manager on the whole program (every module registered as main() does, on a fresh
// database of either backend, the seeded project "一号楼" open), bound to grids of its own the way the form binds
// it. Rows are typed into the grid as a user leaves them after matching: material, supplier and recipient found,
// kinds ticked by letters ("R" 生成入库, "C" 生成出库, "Z" 生成直进直出).
#include "document/DocResult.h"
#include "exchange/QuickDataMan.h"
#include "platform/grid/TreeList.h"
#include "support/ProgramFixture.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace quicktest {

using Seed = testenv::TestProgram::Seed;

struct SheetRow {
    QString date;  // "2024-03-05"
    QString orgNo; // 原始单号
    QString resNo; // a seeded material number
    double qty = 0;
    double price = 0;
    QString kinds = QStringLiteral("R");
    QString libNo = Seed::Depot;
    QString supplier = Seed::Supplier;
    QString llr = Seed::Employee;
    QString handled = Seed::Employee; // 经办人
};

// The manager and its grids on a running program.
class QuickSheet {
public:
    explicit QuickSheet(testenv::TestProgram &program);
    ~QuickSheet();

    senvara::exchange::TQuickDataMan &man() { return *m_man; }
    senvara::platform::TdxTreeList &rows() { return m_rows; }
    senvara::platform::TdxTreeList &sheets() { return m_sheets; }

    // A row of the grid filled from the test's row (the last row of the grid).
    senvara::platform::TdxTreeListNode *AddRow(const SheetRow &row);
    // 新增单据 for the seeded project with these rows, not saved.
    void StartSheet(const QList<SheetRow> &rows);
    // The save of the sheet on screen (its checks first).
    senvara::document::TDocResult Save();
    // 新增单据 with these rows, then Save.
    senvara::document::TDocResult SaveSheet(const QList<SheetRow> &rows);
    // 生成业务单据 of the shown sheet; every question answered with yes (asked: the questions put); cancelAt: the
    // step before which the run is cancelled.
    senvara::exchange::TQuickRunResult Generate(bool yes = true, int cancelAt = -1);
    senvara::exchange::TQuickRunResult Remove(bool yes = true);

    int Count(const QString &sql, const QVariantList &params = {}) { return m_program.Value(sql, params).toInt(); }
    // Stock of a material in the seeded project (every depot, every batch).
    double Stock(const QString &resNo);

    QStringList asked;

private:
    testenv::TestProgram &m_program;
    senvara::platform::TdxTreeList m_sheets;
    senvara::platform::TdxTreeList m_rows;
    std::unique_ptr<senvara::exchange::TQuickDataMan> m_man;
};

class QuickFixture : public testenv::ProgramFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    senvara::exchange::TQuickDataMan &man() { return m_sheet->man(); }
    senvara::platform::TdxTreeList &rows() { return m_sheet->rows(); }
    senvara::platform::TdxTreeList &sheets() { return m_sheet->sheets(); }
    QuickSheet &sheet() { return *m_sheet; }
    senvara::document::TDocResult SaveSheet(const QList<SheetRow> &rows) { return m_sheet->SaveSheet(rows); }
    senvara::exchange::TQuickRunResult Generate(bool yes = true, int cancelAt = -1)
    {
        return m_sheet->Generate(yes, cancelAt);
    }
    senvara::exchange::TQuickRunResult Remove(bool yes = true) { return m_sheet->Remove(yes); }
    int Count(const QString &sql, const QVariantList &params = {}) { return m_sheet->Count(sql, params); }
    double Stock(const QString &resNo) { return m_sheet->Stock(resNo); }
    QStringList &asked() { return m_sheet->asked; }

private:
    std::unique_ptr<QuickSheet> m_sheet;
};

} // namespace quicktest
