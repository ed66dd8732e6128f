#include "stock/out/ReturnMatForm.h"

#include "platform/core/MessageBoxes.h"
#include "platform/grid/TreeList.h"
#include "stock/out/CollarMatMan.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridRows.h"

#include <QGroupBox>

using namespace senvara::platform;
using namespace senvara::toolkit;
using senvara::document::TDocModule;

namespace senvara::out {

namespace {

const TOutFormTexts &ReturnTexts(TDocModule module)
{
    static const TOutFormTexts bought{"返料入库",       "材料返库列表",     "返料单号*：", "返 料 人*：", "返料日期*：",
                                      "请选择返料人！", "请选择返料日期! ", "返料单号",    "返料名称"};
    static const TOutFormTexts partyA{"甲供材返库",     "甲供材返库列表",   "返料单号*：", "返 料 人*：", "返料日期*：",
                                      "请选择返料人！", "请选择返料日期! ", "返料单号",    "返料名称"};
    return module == TDocModule::PartyAReturnToStore ? partyA : bought;
}

QList<TOutRight> ReturnRights(TDocModule module)
{
    if (module == TDocModule::PartyAReturnToStore)
        return {{"360", "甲供材返料", "-1", ""},
                {"361", "新增", "", "new"},
                {"362", "修改", "", "alter"},
                {"363", "保存", "", "save"},
                {"364", "删除", "", "delete"},
                {"365", "打印", "", "print4"},
                {"365", "打印", "", "print3"},
                {"366", "审核", "0", "audit"},
                {"366-1", "反审核", "0", "unaudit"},
                {"367", "导出Excel", "", "exportexcel"},
                {"367-0", "材料明细重复", "", ""},
                {"", "", "", "price"},
                {"", "", "", "amount"}};
    return {{"280", "材料返库", "-1", ""},
            {"281", "新增", "", "new"},
            {"282", "修改", "", "alter"},
            {"283", "保存", "", "save"},
            {"284", "删除", "", "delete"},
            {"285", "打印", "", "print4"},
            {"285", "打印", "", "print3"},
            {"285-1", "批量打印", "0", ""},
            {"286", "审核", "0", "audit"},
            {"2861", "反审核", "0", "unaudit"},
            {"287", "导出Excel", "", "exportexcel"},
            {"287-0", "材料明细重复", "", ""},
            {"", "", "", "price"},
            {"", "", "", "amount"}};
}

} // namespace

TReturnMatForm::TReturnMatForm(TDocModule module, QWidget *parent)
    : TOutLibForm(module, ReturnTexts(module), ReturnRights(module), parent)
{
    BuildForm();
    ApplyTexts();
    // the bought return's window reads "返料入库", its header "材料返库"
    if (auto *box = qobject_cast<QGroupBox *>(HeaderPanel()); box && module == TDocModule::ReturnToStore)
        box->setTitle(QStringLiteral("材料返库"));
}

QList<document::TDocCommand> TReturnMatForm::Commands() const
{
    QList<document::TDocCommand> commands;
    for (const document::TDocCommand &c : document::StandardDocCommands())
        if (QLatin1String(c.id) != QLatin1String("undo") && QLatin1String(c.id) != QLatin1String("copynew"))
            commands << c;
    // the bought return takes the lines of the project's issues, each on the batch it left
    if (m_module == TDocModule::ReturnToStore)
        document::AddImportCommands(commands, {{"import6", "导入领料单", "", document::TDocCommandPlace::LineToolbar,
                                                document::TDocCommandState::Edit}});
    return commands << StateCommands();
}

bool TReturnMatForm::CheckDocument()
{
    // the owner-supplied return is saved without a handler as well
    return CheckHeader(!DocModuleRow(m_module).partyA);
}

bool TReturnMatForm::RunCommand(const QString &id)
{
    TCollarMatMan *man = OutManager();
    if (id != QLatin1String("importexcel") || !man)
        return TOutLibForm::RunCommand(id);
    // imported lines get the issued quantity of their material, as picked ones do
    man->ImportExcelLines();
    for (int i = 0; i < m_lineGrid->count(); ++i)
        man->FillReturnable(m_lineGrid->item(i));
    return true;
}

QList<QPair<QString, QString>> TReturnMatForm::PrintVariables()
{
    const bool partyA = DocModuleRow(m_module).partyA;
    return HeaderPrintVariables(QStringLiteral("返料单号"), QStringLiteral("返料日期"),
                                partyA ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy年MM月dd日"),
                                QStringLiteral("返料人"));
}

} // namespace senvara::out
