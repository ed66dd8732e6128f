#pragma once
// The windows of the data repair tools: "供应商数据处理" and "财务数据处理". They list what their manager
// finds and run its repairs after a question; the report of what changed follows each repair.
#include "shell/RepairTools.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace senvara::platform {
class TdxTreeList;
class TDataSet;
} // namespace senvara::platform

namespace senvara::shell {

class TSuppDataToolForm : public QDialog {
    Q_OBJECT
public:
    TSuppDataToolForm(db::TIntfDbOp &db, const QString &operatorName, QWidget *parent = nullptr);
    ~TSuppDataToolForm() override;
    TSupplierRepairMan &Manager() { return m_man; }

    platform::TdxTreeList *InLibGrid = nullptr;
    platform::TdxTreeList *PayRecGrid = nullptr;
    platform::TdxTreeList *SupplierGrid = nullptr;
    QPlainTextEdit *meoSupplier = nullptr;
    QTabWidget *pgcDocuments = nullptr;
    QTabWidget *pgcSuppliers = nullptr;

    void btnInLibUnlinkedClick();
    void btnInLibNamesClick();
    void btnSynInLibClick();
    void btnPayUnlinkedClick();
    void btnSynPayRecClick();
    void btnSearchClick();
    void btnDeleteClick();
    void btnReplaceClick();

private:
    TSupplierRepairMan m_man;
    // What each document grid shows, so a repair lists it again.
    std::function<void()> m_inLibList;
    std::function<void()> m_payList;
};

class TFinanceDataToolForm : public QDialog {
    Q_OBJECT
public:
    TFinanceDataToolForm(db::TIntfDbOp &db, const QString &operatorName, QWidget *parent = nullptr);
    ~TFinanceDataToolForm() override;
    TFinanceRepairMan &Manager() { return m_man; }

    platform::TdxTreeList *InLibGrid = nullptr;
    platform::TdxTreeList *SupplierGrid = nullptr;
    platform::TdxTreeList *PayGrid = nullptr;
    QPushButton *btnDelHeader = nullptr;
    QPushButton *btnDelLines = nullptr;

    void btnInLibTotalClick(TFinanceRepairMan::TDiscrepancy kind);
    void btnPayLinesClick();
    void btnRecomputeClick();
    void btnLostLinesClick();
    void btnLostHeaderClick();
    void btnDelHeaderClick();
    void btnDelLinesClick();

private:
    enum TOrphanList { olNone, olHeaders, olLines };
    void ShowOrphans(TOrphanList list);

    TFinanceRepairMan m_man;
    int m_discrepancy = -1; // the discrepancy list shown, -1 none
    TOrphanList m_orphans = olNone;
};

// The windows on the database, modal; the operator is written into the log of each repair.
void ShowSuppDataTool(db::TIntfDbOp &db, const QString &operatorName);
void ShowFinanceDataTool(db::TIntfDbOp &db, const QString &operatorName);

// A grid shows every column of the result set (none: the grid is emptied); the first row is focused.
void ShowDataSetInGrid(platform::TdxTreeList *grid, platform::TDataSet *data);

} // namespace senvara::shell
