#pragma once
// The stock manager of the workspace (slot StockCount): the posting services the documents reach through the
// workspace, the recalculation and rebuilds with their progress texts, and the stock pickers.
#include "shell/ModuleInterfaces.h"
#include "shell/WorkspaceModule.h"
#include "ledger/CountLines.h"
#include "ledger/StockRecalc.h"

#include <QHash>
#include <QString>
#include <functional>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::ledger {

class TStockCountMan : public shell::TWorkspaceManager, public shell::TIntfStockPosting {
    Q_OBJECT
public:
    explicit TStockCountMan(shell::TDocumentMan &workspace);
    ~TStockCountMan() override;

    // The workspace's database operation (nullptr while none).
    db::TIntfDbOp *DbOp() const;

    bool UpdateDepotStock(db::TIntfDbOp &db, const shell::TResRunAccountInfo &info, const QString &libNo,
                          const QString &resId, double quantity, shell::TStockDirection dir) override;
    bool UpdateProjectStock(db::TIntfDbOp &db, const shell::TResRunAccountInfo &info, const QString &libNo,
                            const QString &proNo, const QString &resId, double quantity,
                            shell::TStockDirection dir) override;
    bool UpdateBatchStock(db::TIntfDbOp &db, const shell::TResRunAccountInfo &info, const QString &libNo,
                          const QString &proNo, const QString &resId, double quantity,
                          shell::TStockDirection dir) override;
    bool PostOpeningStock(db::TIntfDbOp &db, const shell::TResRunAccountInfo &info, const QString &libNo,
                          const QString &proNo, const QString &resId, double quantity,
                          shell::TStockDirection dir) override;
    bool SetRunAccountDate(db::TIntfDbOp &db, const QString &recNo, const QDate &date) override;
    QHash<QString, double> GetProjectStockMap(const QString &proNo) override;

    // "完成!" after a committed recalculation; the reason after a failed one (nothing changed then).
    bool RecalculateBatchStock(const QString &proNo) override;
    // The rebuilds of depot and project stock from the batches: "成功!" after each committed one, the reason after
    // a failed one (nothing changed then). The program goes on after a project stock rebuild.
    bool RebuildDepotStock() override;
    bool RebuildProjectStock(const QString &proNo) override;
    bool RebuildDepotStockForProject(const QString &libNo, const QString &proNo);
    bool RebuildProjectStockForProject(const QString &proNo);
    void ConvertInLibToBatchStock() override;
    void SetProgressCallback(std::function<void(const QString &text, bool visible)> callback) override;
    bool PickDepotWithStock(const QString &resId, const QString &userName, QString &libNo) override;

    // Calls the progress callback, then lets the window repaint (user input waits until the work is over).
    void ShowProgress(const QString &text, bool visible);

    // The count form's line grid and the lines removed from it.
    TCountLines &CountLines() { return m_countLines; }

private:
    // A rebuild of the ledger's summary stock on the manager's database, reported as the rebuilds are.
    bool Rebuild(const std::function<bool(db::TIntfDbOp &db, QString *error)> &rebuild);
    bool Report(bool ok, const QString &error, const QString &success);
    // ShowProgress as a callback for the ledger's long operations.
    TProgressCallback ProgressSink();

    TProgressCallback m_progress;
    TCountLines m_countLines;
};

} // namespace senvara::ledger
