/*
 * Adapts the common outgoing-stock form to material issues, bought or owner-supplied. The module
 * given to the constructor selects the texts, the rights and the import commands, and the base
 * class builds and runs the form from them. Only the stock list command is handled here; other
 * commands go to the base.
 */
#include "stock/out/CollarMatForm.h"

#include "platform/core/MessageBoxes.h"
#include "platform/grid/TreeList.h"
#include "stock/out/CollarMatMan.h"
#include "stock/out/StockListCommand.h"
#include "toolkit/GridRows.h"

using namespace senvara::platform;
using namespace senvara::toolkit;
using senvara::document::TDocModule;

namespace senvara::out {

namespace {

// The entries are matched by position, so both sets must keep the same order. They are static
// because a reference is returned, which has to outlive the call.
const TOutFormTexts &IssueTexts(TDocModule module)
{
    static const TOutFormTexts bought{"领料出库",       "领料出库列表",     "领料单号*：", "领 料 人*：", "领料日期*：",
                                      "请选择领料人！", "请选择领料日期! ", "出库单号",    "单据名称"};
    static const TOutFormTexts partyA{"甲供材出库",     "甲供材出库列表",   "领料单号*：", "领 料 人*：", "领料日期*：",
                                      "请选择领料人！", "请选择领料日期! ", "出库单号",    "单据名称"};
    return module == TDocModule::PartyAIssue ? partyA : bought;
}

// The last field of an entry names the command it belongs to. One right may cover several
// commands: 271 stands for both new and copynew, and 275 for three prints. The two modules use
// separate number ranges, except for 279-1, which they share.
QList<TOutRight> IssueRights(TDocModule module)
{
    if (module == TDocModule::PartyAIssue)
        return {{"350", "甲供材出库", "-1", ""},
                {"351", "新增", "", "new"},
                {"351", "复制新增", "", "copynew"},
                {"352", "修改", "", "alter"},
                {"353", "保存", "", "save"},
                {"354", "删除", "", "delete"},
                {"355", "打印", "", "print4"},
                {"355", "打印", "", "print3"},
                {"356", "审核", "0", "audit"},
                {"356-1", "反审核", "0", "unaudit"},
                {"357", "导出Excel", "", "exportexcel"},
                {"357-0", "材料明细重复", "", ""},
                {"279-1", "验证领料人", "0", ""},
                {"", "", "", "price"},
                {"", "", "", "amount"}};
    return {{"270", "领料出库", "-1", ""},
            {"271", "新增", "", "new"},
            {"271", "复制新增", "", "copynew"},
            {"272", "修改", "", "alter"},
            {"273", "保存", "", "save"},
            {"274", "删除", "", "delete"},
            {"275", "打印", "", "print4"},
            {"275", "打印", "", "print3"},
            {"275", "打印", "", "print1"},
            {"275-1", "批量打印", "0", ""},
            {"276", "审核", "0", "audit"},
            {"2761", "反审核", "0", "unaudit"},
            {"277", "导出Excel", "", "exportexcel"},
            {"", "", "", "price"},
            {"", "", "", "amount"},
            {"279-0", "材料明细重复", "", ""},
            {"279-1", "验证领料人", "0", ""},
            {"279-2", "审核控制", "", ""}};
}

} // namespace

// BuildForm is called here and not left to the base constructor, where virtual calls would not yet
// reach the overrides of this class.
TCollarMatForm::TCollarMatForm(TDocModule module, QWidget *parent)
    : TOutLibForm(module, IssueTexts(module), IssueRights(module), parent)
{
    BuildForm();
    ApplyTexts();
}

// Starts from the standard commands without undo and inserts print1 directly behind print3, for
// the bought issue only. The stock list, the imports and the state commands follow.
QList<document::TDocCommand> TCollarMatForm::Commands() const
{
    QList<document::TDocCommand> commands;
    for (const document::TDocCommand &c : document::StandardDocCommands()) {
        // Wrapped in QLatin1String so that the text is compared; comparing two plain char pointers
        // would compare addresses.
        if (QLatin1String(c.id) == QLatin1String("undo"))
            continue;
        commands << c;
        // the bought issue also prints the document as stored
        if (QLatin1String(c.id) == QLatin1String("print3") && m_module == TDocModule::Issue)
            commands << document::TDocCommand{"print1", "打印", "", document::TDocCommandPlace::Header,
                                              document::TDocCommandState::BrowseOnDoc};
    }
    AddStockListCommand(commands);
    // lines of the project's stock-ins or issues, each on its batch (the owner-supplied ones from the
    // owner-supplied documents)
    const bool partyA = m_module == TDocModule::PartyAIssue;
    // The owner-supplied form has import ids of its own, import51 and import61, so the handler can
    // tell which documents to offer.
    document::AddImportCommands(commands,
                                {{partyA ? "import51" : "import5", "导入入库单", "",
                                  document::TDocCommandPlace::LineToolbar, document::TDocCommandState::Edit},
                                 {partyA ? "import61" : "import6", "导入出库单", "",
                                  document::TDocCommandPlace::LineToolbar, document::TDocCommandState::Edit}});
    return commands << StateCommands();
}

bool TCollarMatForm::CheckDocument()
{
    return CheckHeader(false);
}

// The base sees only the commands that are not the stock list.
bool TCollarMatForm::RunCommand(const QString &id)
{
    if (!IsStockListCommand(id))
        return TOutLibForm::RunCommand(id);
    ShowStockList(OutManager());
    return true;
}

QList<QPair<QString, QString>> TCollarMatForm::PrintVariables()
{
    return HeaderPrintVariables(QStringLiteral("领料单号"), QStringLiteral("出库日期"), QStringLiteral("yyyy-MM-dd"),
                                QStringLiteral("领料人"));
}

} // namespace senvara::out
