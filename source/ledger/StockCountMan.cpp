/*
 * Forwards stock postings to the ledger functions and runs the long recalculations for the
 * workspace. A posting uses the database object its caller passes and hands back the result
 * without a message. A recalculation or rebuild takes the workspace's own database, opens a long
 * run, sends progress through ShowProgress, ends the run and then reports the outcome to the user.
 * While the manager lives, it also supplies the user's rights text to the history panes.
 */
#include "ledger/StockCountMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/OrganisationTables.h"
#include "ledger/PriceInfoForms.h"
#include "ledger/StockPickers.h"
#include "ledger/StockPosting.h"
#include "ledger/StockRebuild.h"
#include "platform/core/MessageBoxes.h"
#include "shell/DocumentMan.h"
#include "toolkit/LongRun.h"

namespace senvara::ledger {

using namespace senvara::shell;

TStockCountMan::TStockCountMan(TDocumentMan &workspace) : TWorkspaceManager(workspace)
{
    // The user is looked up at each call rather than stored, so a later login is seen. With nobody
    // logged in the text is empty, which grants no right.
    SetPaneUserRights([&workspace] {
        const organisation::TSysUser *user = workspace.LoggedInUser();
        return user ? user->Permission : QString();
    });
}

TStockCountMan::~TStockCountMan()
{
    // The callback holds a reference to the workspace and must not stay behind after the manager,
    // or a pane could call into a destroyed object.
    SetPaneUserRights({});
}

db::TIntfDbOp *TStockCountMan::DbOp() const
{
    return Workspace().DbOp();
}

bool TStockCountMan::UpdateDepotStock(db::TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo,
                                      const QString &resId, double quantity, TStockDirection dir)
{
    return PostDepotStock(db, info, libNo, resId, quantity, dir);
}

bool TStockCountMan::UpdateProjectStock(db::TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo,
                                        const QString &proNo, const QString &resId, double quantity,
                                        TStockDirection dir)
{
    return PostProjectStock(db, info, libNo, proNo, resId, quantity, dir);
}

bool TStockCountMan::UpdateBatchStock(db::TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo,
                                      const QString &proNo, const QString &resId, double quantity, TStockDirection dir)
{
    return PostBatchStock(db, info, libNo, proNo, resId, quantity, dir);
}

bool TStockCountMan::PostOpeningStock(db::TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo,
                                      const QString &proNo, const QString &resId, double quantity, TStockDirection dir)
{
    // The namespace is required: the member has the same name and parameters, so an unqualified
    // call would recurse without end. The same holds for SetRunAccountDate.
    return ledger::PostOpeningStock(db, info, libNo, proNo, resId, quantity, dir);
}

bool TStockCountMan::SetRunAccountDate(db::TIntfDbOp &db, const QString &recNo, const QDate &date)
{
    return ledger::SetRunAccountDate(db, recNo, date);
}

// Without a database the map is empty, which a caller cannot tell from a project without stock.
QHash<QString, double> TStockCountMan::GetProjectStockMap(const QString &proNo)
{
    db::TIntfDbOp *db = DbOp();
    return db ? ProjectStockMap(*db, proNo) : QHash<QString, double>();
}

void TStockCountMan::ShowProgress(const QString &text, bool visible)
{
    if (m_progress)
        m_progress(text, visible);
    // the run's window says it too, and paints (no event is handled inside the ledger's transactions)
    if (toolkit::TLongRun *run = toolkit::TLongRun::Current()) {
        // Hiding the progress or sending an empty text leaves the last message standing in the
        // run's window.
        if (visible && !text.isEmpty())
            run->SetInfo(text);
        toolkit::TLongRun::Poll();
    }
}

namespace {

// The ledger's long operations as long runs (toolkit/LongRun.h): one transaction each, so they cannot stop part
// way; the window comes once the run takes a moment.
std::unique_ptr<toolkit::TLongRun> LedgerRun()
{
    auto run = std::make_unique<toolkit::TLongRun>(QStringLiteral("重新计算库存"),
                                                   QStringLiteral("正在计算，可能需要较长时间，请稍候....."), -1, 300);
    run->SetCancellable(false);
    return run;
}

} // namespace

// The callback captures this, so it may be used only while the manager exists; the operations here
// receive it for the length of their call.
TProgressCallback TStockCountMan::ProgressSink()
{
    return [this](const QString &text, bool visible) { ShowProgress(text, visible); };
}

// Success hides the progress text, while failure leaves the reason visible there besides the error
// box. The result is passed through so that callers can return it directly.
bool TStockCountMan::Report(bool ok, const QString &error, const QString &success)
{
    if (ok) {
        ShowProgress(QString(), false);
        if (!success.isEmpty())
            platform::HintBox(success);
    } else {
        ShowProgress(error, true);
        platform::ErrorBox(error);
    }
    return ok;
}

bool TStockCountMan::RecalculateBatchStock(const QString &proNo)
{
    db::TIntfDbOp *db = DbOp();
    if (!db)
        return false;
    QString error;
    std::unique_ptr<toolkit::TLongRun> run = LedgerRun();
    const bool ok = RecalculateLedger(*db, proNo, ProgressSink(), &error);
    // Ends the run before Report, whose message box waits for the user; otherwise the run would
    // last until the box is closed.
    run.reset();
    return Report(ok, error, QStringLiteral("完成!"));
}

// Shared frame of the four rebuilds, which differ only in the function passed in. Without a
// database it returns false and shows no message.
bool TStockCountMan::Rebuild(const std::function<bool(db::TIntfDbOp &db, QString *error)> &rebuild)
{
    db::TIntfDbOp *db = DbOp();
    if (!db)
        return false;
    QString error;
    std::unique_ptr<toolkit::TLongRun> run = LedgerRun();
    const bool ok = rebuild(*db, &error);
    run.reset();
    return Report(ok, error, QStringLiteral("成功!"));
}

bool TStockCountMan::RebuildDepotStock()
{
    return Rebuild(
        [this](db::TIntfDbOp &db, QString *error) { return ledger::RebuildDepotStock(db, ProgressSink(), error); });
}

bool TStockCountMan::RebuildProjectStock(const QString &proNo)
{
    // Capturing the arguments by reference is sound because Rebuild calls the function before it
    // returns and does not keep it.
    return Rebuild([&](db::TIntfDbOp &db, QString *error) {
        return ledger::RebuildProjectStock(db, proNo, ProgressSink(), error);
    });
}

bool TStockCountMan::RebuildDepotStockForProject(const QString &libNo, const QString &proNo)
{
    return Rebuild([&](db::TIntfDbOp &db, QString *error) {
        return ledger::RebuildDepotStockForProject(db, libNo, proNo, ProgressSink(), error);
    });
}

bool TStockCountMan::RebuildProjectStockForProject(const QString &proNo)
{
    return Rebuild([&](db::TIntfDbOp &db, QString *error) {
        return ledger::RebuildProjectStockForProject(db, proNo, ProgressSink(), error);
    });
}

void TStockCountMan::ConvertInLibToBatchStock()
{
    // Guarded by a right and a question, one transaction and a log row; it tells the user the outcome itself.
    const std::unique_ptr<toolkit::TLongRun> run = LedgerRun();
    ledger::ConvertInLibToBatchStock(Workspace(), ProgressSink());
}

// Replaces the previous callback; an empty one turns these notices off, since ShowProgress tests
// it before calling.
void TStockCountMan::SetProgressCallback(std::function<void(const QString &text, bool visible)> callback)
{
    m_progress = std::move(callback);
}

bool TStockCountMan::PickDepotWithStock(const QString &resId, const QString &userName, QString &libNo)
{
    db::TIntfDbOp *db = DbOp();
    double quantity = 0;
    // The dialog also hands back a quantity, which is dropped here because the caller asks only
    // for the depot. Without a database libNo stays unchanged.
    return db && ShowResLibStockDialog(*db, resId, userName, libNo, quantity);
}

} // namespace senvara::ledger
