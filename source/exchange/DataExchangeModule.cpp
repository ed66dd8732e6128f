/*
 * Puts four transfers between this machine's database and the server's behind shell commands. A
 * registration pairs a command name with an action and an availability test; the action hands Run
 * a right, a title, an optional question and a lambda that picks the transfer. Run passes its
 * gates in order (link and local database, right, consent, remote connection) before it starts the
 * transfer under a progress window and shows the report. LinkOf serves both Run and the
 * availability test.
 */
#include "exchange/DataExchangeModule.h"

#include "exchange/DataExchange.h"
#include "platform/core/MessageBoxes.h"
#include "shell/AppBuilder.h"
#include "shell/ModuleInterfaces.h"
#include "shell/ShellRegistry.h"
#include "toolkit/LongRun.h"

namespace senvara::exchange {

using namespace senvara::shell;
using namespace senvara::platform;

namespace {

// UnregisterDataExchange walks this list, so it must hold the same names as the registrations
// below; a command registered but left out here would stay registered.
const char *const kCommands[] = {"DownloadBasicData", "UploadBasicData", "DownloadDocData", "UploadDocData"};
// The exchange writes over data here: the rights that initialise basic data and business data.
const QString kBasicDataRight = QStringLiteral("168");
const QString kDocDataRight = QStringLiteral("169");

// Null when the builder has no middleware component or the component is of another type; both
// callers test for it.
TIntfMiddlewareLink *LinkOf(const TAppBuilder &builder)
{
    return dynamic_cast<TIntfMiddlewareLink *>(builder.Component(TBuilderComponent::Middleware));
}

// One exchange as a command: the question first where it replaces data here, the progress while it runs (the
// user may stop between two tables), what it did at the end.
void Run(TAppBuilder &builder, const QString &right, const QString &title, const QString &question,
         const std::function<TExchangeReport(TDataExchange &)> &exchange)
{
    TIntfMiddlewareLink *link = LinkOf(builder);
    if (!link || !builder.DbOp())
        return;
    if (!builder.HoldsRight(right)) {
        HintBox(QStringLiteral("没有此功能的权限！"));
        return;
    }
    // The uploads pass an empty question and go straight on; the downloads need an explicit yes.
    if (!question.isEmpty() && AskDestructive(question) != mrYes)
        return;
    // Asked for after the right and the answer, so a refused command does not request the remote
    // connection.
    db::TIntfDbOp *remote = link->RemoteDbOp();
    if (!remote)
        return;
    TDataExchange x(*builder.DbOp(), *remote);
    TExchangeReport report;
    {
        // a long run (toolkit/LongRun.h): 取消 is read between two tables
        toolkit::TLongRun progress(title, title);
        // The callback borrows progress and title; x outlives progress, so the exchange has to run
        // inside this block.
        x.OnProgress = [&](int done, int total, const QString &table) {
            progress.SetMaximum(total);
            return progress.Step(done, title + QStringLiteral("：") + table);
        };
        report = exchange(x);
    }
    HintBox(title + QStringLiteral("\r\n") + report.Text());
}

} // namespace

void RegisterDataExchange()
{
    // Looks at the link alone; the user's right is left to Run, which tells the user when it is
    // missing.
    const auto available = [](const TAppBuilder &builder) {
        const TIntfMiddlewareLink *link = LinkOf(builder);
        return link && link->NodeConfigured();
    };
    RegisterShellCommand(QStringLiteral("DownloadBasicData"),
                         {[](TAppBuilder &b) {
                              Run(b, kBasicDataRight, QStringLiteral("更新全部基础数据到本机"),
                                  QStringLiteral("本机的基础数据将由服务器上的数据替换，是否继续？"),
                                  [](TDataExchange &x) { return x.DownloadBasicData(true); });
                          },
                          available});
    RegisterShellCommand(QStringLiteral("UploadBasicData"),
                         {[](TAppBuilder &b) {
                              Run(b, kBasicDataRight, QStringLiteral("上传基础数据到服务器"), QString(),
                                  [](TDataExchange &x) { return x.UploadBasicData(); });
                          },
                          available});
    RegisterShellCommand(QStringLiteral("DownloadDocData"),
                         {[](TAppBuilder &b) {
                              Run(b, kDocDataRight, QStringLiteral("下载业务数据到本机"),
                                  QStringLiteral("本机的业务单据将由服务器上的数据替换，是否继续？"),
                                  [](TDataExchange &x) { return x.DownloadDocData(true); });
                          },
                          available});
    RegisterShellCommand(QStringLiteral("UploadDocData"), {[](TAppBuilder &b) {
                                                               Run(b, kDocDataRight,
                                                                   QStringLiteral("上传业务数据到服务器"), QString(),
                                                                   [](TDataExchange &x) { return x.UploadDocData(); });
                                                           },
                                                           available});
}

void UnregisterDataExchange()
{
    for (const char *name : kCommands)
        UnregisterShellCommand(QString::fromLatin1(name));
}

} // namespace senvara::exchange
