/*
 * Edits a document that pairs a goods receipt with a material issue under one number and one
 * supplier. The form supplies the parts particular to this document, its header, grid columns,
 * commands, rights and checks, while TDocModuleForm provides the common frame and TDirectInOutMan
 * does the work on stored data. Commands are declared by id, and the same ids later find their
 * actions for rights and visibility and choose the branch in RunCommand. Header values pass
 * between the fields and a TDirectInOut record in ExchangeHeader, and showing a record also loads
 * its lines. The supplier's id has no field of its own and is kept beside the shown name.
 */
#include "stock/direct/DirectInOutForm.h"

#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/FigureRights.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "shell/ShellHub.h"
#include "stock/direct/DirectInOutMan.h"
#include "stock/direct/DirectInOutTable.h"
#include "stock/out/CollarMatMan.h"
#include "stock/transfer/StockFormParts.h"
#include "stock/transfer/StockLineChecks.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/FieldLimits.h"
#include "toolkit/GridRows.h"
#include "toolkit/SmallDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace senvara::platform;
using namespace senvara::document;
using namespace senvara::toolkit;

namespace senvara::direct {

// BuildForm is called here because virtual calls made in the base constructor would not yet reach
// this class's overrides.
TDirectInOutForm::TDirectInOutForm(QWidget *parent) : TDocModuleForm(TDocModule::DirectInOut, parent)
{
    setObjectName(QStringLiteral("DirectInOutForm"));
    BuildForm();
    setWindowTitle(QStringLiteral("直进直出单"));
    transfer::SetPanelCaptions(this, HeaderPanel(), DocModuleRow(m_module).ModuleCaption() + QStringLiteral("列表"),
                               QStringLiteral("直进直出单列表"), QStringLiteral("直进直出单"));
}

// Gives nullptr while no manager is set or when it is of another class, so callers test it before
// use.
TDirectInOutMan *TDirectInOutForm::DirectManager() const
{
    return qobject_cast<TDirectInOutMan *>(DocManager());
}

// The test covers a call that comes before BuildHeader has made the field.
QString TDirectInOutForm::DocNo() const
{
    return edtRecNo ? edtRecNo->text() : QString();
}

// Starts from the standard commands and adds this document's own print, import and maintenance
// commands. An id added here needs its branch in RunCommand or in the base class.
QList<TDocCommand> TDirectInOutForm::Commands() const
{
    using P = TDocCommandPlace;
    using S = TDocCommandState;
    QList<TDocCommand> commands = StandardDocCommands();
    // The ids are plain character pointers, so they are wrapped to compare their text and not
    // their addresses. The insert at i + 1 puts "print1" right behind "print3"; the loop meets it
    // next, finds no match and runs on.
    for (int i = 0; i < commands.size(); ++i)
        if (QLatin1String(commands[i].id) == QLatin1String("print3"))
            commands.insert(i + 1, TDocCommand{"print1", "打印", "", P::Header, S::BrowseOnDoc});
    AddImportCommands(commands, {{"import2", "导入采购计划", "", P::LineToolbar, S::Edit}});
    commands << TDocCommand{"rewrite", "重写批次", "", P::ListPopup, S::Browse}
             << TDocCommand{"resync", "重新同步数据", "", P::ListPopup, S::Browse};
    return commands;
}

// The marker is read here and again in RegisterRights, so a change of it shows in the form only
// after these have run again.
void TDirectInOutForm::SetManager(shell::TWorkspaceManager *manager)
{
    TDocModuleForm::SetManager(manager);
    // the maintenance tools exist only with the maintenance marker (and are guarded by their rights)
    for (const char *id : {"rewrite", "resync"})
        if (QAction *a = Command(QString::fromLatin1(id)))
            a->setVisible(IsDebugLogOn());
}

// Makes the header fields, lays them out in three pairs of label and field per row, and connects
// the pickers. The fields must exist before the column limits at the end are set on them.
void TDirectInOutForm::BuildHeader(QGridLayout *layout)
{
    QWidget *panel = layout->parentWidget();
    auto label = [&](const char *text, int row, int col) {
        layout->addWidget(new QLabel(QString::fromUtf8(text), panel), row, col, Qt::AlignRight | Qt::AlignVCenter);
    };
    auto date = [panel] {
        auto *d = new QDateEdit(QDate::currentDate(), panel);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return d;
    };
    edtRecNo = new QLineEdit(panel);
    edtInLibNo = new QLineEdit(panel);
    edtOutLibNo = new QLineEdit(panel);
    // The three numbers are filled by SetDocNo for a new document and by ExchangeHeader for a
    // stored one.
    for (QLineEdit *e : {edtRecNo, edtInLibNo, edtOutLibNo})
        platform::MakePickerField(e, nullptr); // shown, never typed
    edtOrgRecNo = new QLineEdit(panel);
    edtName = new QLineEdit(panel);
    dtpInLibDate = date();
    dtpCollarDate = date();
    // EditWithButton sets edtSupplier and btnSupplier and returns the widget that holds both, so
    // the picker setup has to follow it.
    QWidget *supplier = transfer::EditWithButton(panel, edtSupplier, btnSupplier);
    platform::MakePickerField(edtSupplier, btnSupplier); // chosen in the supplier picker
    QWidget *staff = transfer::EditWithButton(panel, edtMatStaff, btnMatStaff);
    QWidget *department = transfer::EditWithButton(panel, edtDepartment, btnDepartment);
    platform::MakePickerField(edtDepartment, btnDepartment);
    // 经办人 and 施工部位 are not made picker fields: they take typed text as well, and so appear among
    // the column limits below.
    QWidget *handled = transfer::EditWithButton(panel, edtHandled, btnHandled);
    QWidget *site = transfer::EditWithButton(panel, edtSite, btnSite);
    mmoRemark = new QLineEdit(panel);
    cbbInvoiceKind = new QComboBox(panel);
    // These texts are themselves the stored values: ExchangeHeader saves the current text and
    // finds it again by text. Rewording an entry would leave documents saved with the old wording
    // without a match. The first entry is what ClearHeader returns to.
    cbbInvoiceKind->addItems({QStringLiteral("无"), QStringLiteral("普票"), QStringLiteral("专票")});

    label("单据编号*：", 0, 0);
    layout->addWidget(edtRecNo, 0, 1);
    label("入库单号*：", 0, 2);
    layout->addWidget(edtInLibNo, 0, 3);
    label("领料单号*：", 0, 4);
    layout->addWidget(edtOutLibNo, 0, 5);
    label("原始单号：", 1, 0);
    layout->addWidget(edtOrgRecNo, 1, 1);
    label("单据名称*：", 1, 2);
    layout->addWidget(edtName, 1, 3);
    label("入库日期*：", 1, 4);
    layout->addWidget(dtpInLibDate, 1, 5);
    label("供 应 商*：", 2, 0);
    layout->addWidget(supplier, 2, 1);
    label("领料日期*：", 2, 2);
    layout->addWidget(dtpCollarDate, 2, 3);
    label("领 料 人*：", 2, 4);
    layout->addWidget(staff, 2, 5);
    label("领料部门*：", 3, 0);
    layout->addWidget(department, 3, 1);
    label("经办人*：", 3, 2);
    layout->addWidget(handled, 3, 3);
    label("施工部位：", 3, 4);
    layout->addWidget(site, 3, 5);
    label("发票类型 ：", 4, 0);
    layout->addWidget(cbbInvoiceKind, 4, 1);
    label("备    注：", 4, 2);
    layout->addWidget(mmoRemark, 4, 3, 1, 3);
    // Columns 1, 3 and 5 hold the fields and share the spare width; the label columns between them
    // stay narrow.
    for (int c : {1, 3, 5})
        layout->setColumnStretch(c, 1);

    // Goes through SetSupplier so that the id changes together with the name.
    connect(btnSupplier, &QPushButton::clicked, this, [this] {
        GuardUi([&] {
            QString id, name;
            if (Workspace() && Workspace()->PickSupplier(id, name))
                SetSupplier(id, name);
        });
    });
    connect(btnMatStaff, &QPushButton::clicked, this, [this] {
        GuardUi([&] {
            // the receiver comes with the department they belong to
            QObject *picked =
                Workspace()
                    ? shell::ServiceObject<QObject>(Workspace()->GetBasicService(shell::TBasicService::PickEmployee))
                    : nullptr;
            // Null means there is no workspace or no employee came back; the fields then keep
            // their texts.
            if (!picked)
                return;
            // The values are read by property name, so a renamed property would give an empty text
            // here and no compile error.
            edtMatStaff->setText(picked->property("Name").toString());
            edtDepartment->setText(picked->property("DepartName").toString());
        });
    });
    // False sends the place to the header field; the button in the line column passes true.
    connect(btnSite, &QPushButton::clicked, this, [this] { GuardUi([&] { PickSite(false); }); });
    connect(btnDepartment, &QPushButton::clicked, this, [this] {
        GuardUi([&] {
            QString id, name;
            if (Workspace() && Workspace()->PickDepartment(id, name))
                edtDepartment->setText(name);
        });
    });
    connect(btnHandled, &QPushButton::clicked, this, [this] {
        GuardUi([&] {
            QString id, name;
            if (Workspace() && Workspace()->PickEmployee(id, name))
                edtHandled->setText(name);
        });
    });
    // typed texts fit their columns
    toolkit::LimitToColumns(TDirectInOut::staticMetaObject, {{edtOrgRecNo, QStringLiteral("OrgRecNo")},
                                                             {edtName, QStringLiteral("RecName")},
                                                             {edtHandled, QStringLiteral("Handled")},
                                                             {edtSite, QStringLiteral("Site")},
                                                             {mmoRemark, QStringLiteral("Remark")},
                                                             {cbbInvoiceKind, QStringLiteral("InvoiceKind")}});
}

// Builds the shared stock line grid from this document's columns, then adapts single columns,
// which therefore have to exist first. The depot and place buttons do nothing while m_status is
// esNone, so lines cannot be changed outside editing.
void TDirectInOutForm::BuildLineColumns(TdxTreeList *grid)
{
    transfer::BuildStockLineGrid(
        grid, DirectLineColumns(), dlcColumnCount, [this] { Run(QStringLiteral("guide")); },
        [this] {
            GuardUi([&] {
                if (m_status != shell::esNone)
                    PickDepotIntoLine(dlcLibNo);
            });
        });
    grid->column(dlcLocation)->setCaption(QStringLiteral("使用部位"));
    grid->column(dlcLocation)->setKind(TdxColumnKind::Button);
    grid->column(dlcLocation)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int) {
        GuardUi([&] {
            if (m_status != shell::esNone)
                PickSite(true);
        });
    };
    grid->column(dlcState)->setCaption(QStringLiteral("状态"));
}

void TDirectInOutForm::BuildListColumns(TdxTreeList *grid)
{
    // The state column stays in the list but is hidden from the user.
    grid->addColumn(QStringLiteral("状态"))->setVisible(false);
    grid->addColumn(QStringLiteral("单据编号"));
    grid->addColumn(QStringLiteral("单据名称"));
    grid->addColumn(QStringLiteral("日期"));
    grid->addColumn(QStringLiteral("原始单号"));
}

// Ties each right to the command it governs. One code may stand on several lines: 311 covers both
// "new" and "copynew", and 316 covers three print commands. Entries with a null control have
// nothing on the form to switch, but their right can still be listed.
void TDirectInOutForm::RegisterRights(organisation::TRightsControlList &rights)
{
    auto add = [&](const char *code, const char *name, QObject *control, const char *mark) {
        rights.AddRight(QString::fromLatin1(code), QString::fromUtf8(name), control, QString::fromLatin1(mark));
    };
    add("310", "直进直出单", nullptr, "-1");
    add("311", "新增", Command(QStringLiteral("new")), "");
    add("311", "复制新增", Command(QStringLiteral("copynew")), "");
    add("312", "修改", Command(QStringLiteral("alter")), "");
    add("313", "保存", Command(QStringLiteral("save")), "");
    add("314", "删除", Command(QStringLiteral("delete")), "");
    add("316", "打印", Command(QStringLiteral("print4")), "");
    add("316", "打印", Command(QStringLiteral("print3")), "");
    add("316", "打印", Command(QStringLiteral("print1")), "");
    add("316-1", "批量打印", nullptr, "0");
    add("317", "审核", Command(QStringLiteral("audit")), "0");
    add("317-1", "返审核", Command(QStringLiteral("unaudit")), "0");
    add("318", "导出Excel", Command(QStringLiteral("exportexcel")), "");
    add("318-1", "审核控制", nullptr, "");
    add("318-2", "强制控制", nullptr, "");
    // the upstream checks of the save (budget, requisition, purchase plan, contract): held, the check runs
    add("318-3", "超预算数量检查", nullptr, "");
    add("318-4", "超预算单价检查", nullptr, "");
    add("318-5", "超申请数量检查", nullptr, "");
    add("318-6", "超采购计划数量检查", nullptr, "");
    add("318-7", "超采购计划单价检查", nullptr, "");
    add("318-8", "超采购合同数量检查", nullptr, "");
    add("318-9", "超采购合同单价检查", nullptr, "");
    // Price and amount have rights of their own, tied to their columns in the line grid.
    document::AddFigureRight(rights, m_module, document::TFigure::Price, LineGrid(), dlcPrice);
    document::AddFigureRight(rights, m_module, document::TFigure::Amount, LineGrid(), dlcAmount);
    add("3192", "材料明细重复", nullptr, "");
    // The maintenance tools are shown to the holders of their rights while the maintenance marker exists; without
    // the marker no rights show them (the rights editor lists them all the same).
    const bool tools = IsDebugLogOn();
    add("ZJZC-01", "重写批次", tools ? Command(QStringLiteral("rewrite")) : nullptr, "0");
    add("ZJZC-02", "重新同步数据", tools ? Command(QStringLiteral("resync")) : nullptr, "0");
}

// The single place where a supplier is set, so that the hidden id and the shown name stay a pair;
// the id is what a save writes as SupplierID.
void TDirectInOutForm::SetSupplier(const QString &id, const QString &name)
{
    m_supplierId = id;
    edtSupplier->setText(name);
}

// Direction 0 reads the fields into the record; any other value shows the record and loads its
// lines. A record of another class is refused with false before anything changes. The receipt and
// issue numbers are shown from the record but not written into it here.
bool TDirectInOutForm::ExchangeHeader(int direction, db::TIoObject *record)
{
    auto *h = qobject_cast<TDirectInOut *>(record);
    if (!h)
        return false;
    if (direction == 0) {
        h->InOutNo = edtRecNo->text().trimmed();
        h->OrgRecNo = edtOrgRecNo->text().trimmed();
        h->RecName = edtName->text().trimmed();
        // The fields hold days without a time, so both dates are stored as the start of the day.
        h->InLibDate = dtpInLibDate->date().startOfDay();
        h->OutLibDate = dtpCollarDate->date().startOfDay();
        h->SupplierID = m_supplierId;
        h->SupplierName = edtSupplier->text().trimmed();
        h->MatStaff = edtMatStaff->text().trimmed();
        h->Department = edtDepartment->text().trimmed();
        h->Handled = edtHandled->text().trimmed();
        h->Site = edtSite->text().trimmed();
        h->Remark = mmoRemark->text();
        h->InvoiceKind = cbbInvoiceKind->currentText();
        return true;
    }
    edtRecNo->setText(h->InOutNo);
    edtInLibNo->setText(h->InLibNo);
    edtOutLibNo->setText(h->OutLibNo);
    edtOrgRecNo->setText(h->OrgRecNo);
    edtName->setText(h->RecName);
    // A date field ignores an invalid date and would go on showing that of the document before, so
    // today stands in for a missing one.
    dtpInLibDate->setDate(h->InLibDate.isValid() ? h->InLibDate.date() : QDate::currentDate());
    dtpCollarDate->setDate(h->OutLibDate.isValid() ? h->OutLibDate.date() : QDate::currentDate());
    // the supplier's name as it is now (a renamed supplier), the stored one where the supplier is gone
    SetSupplier(h->SupplierID,
                Workspace() ? Workspace()->LookupSupplierName(h->SupplierID, h->SupplierName) : h->SupplierName);
    edtMatStaff->setText(h->MatStaff);
    edtDepartment->setText(h->Department);
    edtHandled->setText(h->Handled);
    edtSite->setText(h->Site);
    mmoRemark->setText(h->Remark);
    // a kind the list does not hold selects none
    cbbInvoiceKind->setCurrentIndex(cbbInvoiceKind->findText(h->InvoiceKind));
    // The lines are loaded last, by the number in the record, once the header already shows the
    // same document.
    if (DocManager())
        DocManager()->LoadLines(h->InOutNo);
    return true;
}

// Returns the header to an empty document with today's dates and the first invoice kind.
void TDirectInOutForm::ClearHeader()
{
    for (QLineEdit *e : {edtRecNo, edtInLibNo, edtOutLibNo, edtOrgRecNo, edtName, edtSupplier, edtMatStaff,
                         edtDepartment, edtHandled, edtSite, mmoRemark})
        e->clear();
    dtpInLibDate->setDate(QDate::currentDate());
    dtpCollarDate->setDate(QDate::currentDate());
    cbbInvoiceKind->setCurrentIndex(0);
    // The id is not visible, so it has to be cleared by hand; otherwise the former supplier's id
    // would remain behind an empty name.
    m_supplierId.clear();
}

// Derives the pair's numbers from the document's own: A001 gives the receipt A001_IN and the issue
// A001_OUT. The original number starts as A001 too, but its field is open to typing.
void TDirectInOutForm::SetDocNo(const QString &number)
{
    edtRecNo->setText(number);
    edtOrgRecNo->setText(number);
    edtInLibNo->setText(number + QStringLiteral("_IN"));
    edtOutLibNo->setText(number + QStringLiteral("_OUT"));
}

// The picker buttons are switched along with the header, so that no picker can change a field
// while the header is closed.
void TDirectInOutForm::EnableHeader(bool enabled)
{
    TDocModuleForm::EnableHeader(enabled);
    for (QPushButton *b : {btnSupplier, btnMatStaff, btnDepartment, btnHandled, btnSite})
        b->setEnabled(enabled);
}

// A fresh document starts with the manager's user as 经办人.
void TDirectInOutForm::StartNewDocument(const QString &)
{
    // a copied document keeps the header it was copied from, 经办人 too
    if (DocManager() && !CopyingDocument())
        edtHandled->setText(DocManager()->UserName());
}

// Offers the project's open places of use and writes the chosen one to the header or to the
// focused line. When nothing is chosen, nothing changes.
void TDirectInOutForm::PickSite(bool intoFocusedLine)
{
    TDirectInOutMan *man = DirectManager();
    if (!man || !man->DbOp())
        return;
    QString site;
    if (!toolkit::ChooseFromDataSet(out::OpenPlacesOfUse(man->DbOp(), man->ProjectNo()), site, this))
        return;
    if (!intoFocusedLine)
        edtSite->setText(site);
    else if (TdxTreeListNode *node = LineGrid()->focusedNode())
        node->setValue(dlcLocation, site);
    // Asked for both targets, so a place picked for the header can be carried into the lines as
    // well. A yes overwrites the places the lines already have.
    if (AskBox(QStringLiteral("是否填写到全部明细？")) == mrYes)
        FillColumn(LineGrid(), dlcLocation, site);
}

bool TDirectInOutForm::CheckDocument()
{
    // the header is asked for before the lines, in the order it is read (the manager's save refuses the same
    // fields whoever saves); the pair's numbers are the form's alone
    const auto blank = [](const QLineEdit *e) { return e->text().trimmed().isEmpty(); };
    // The whole table is worked out first, but only the first failure is reported. With both 经办人
    // and the supplier blank, the user hears of 经办人 and meets the supplier message at the next
    // try. The order of the rows is therefore the order of the messages.
    const std::pair<bool, const char *> checks[] = {
        {blank(edtRecNo), "单据编号有误，请取消此单据重新增加！"},
        {blank(edtHandled), "请选经办人! "},
        {blank(edtInLibNo), "入库单号有误，请取消此单据重新增加！"},
        {!dtpInLibDate->date().isValid(), "请选择入库日期! "},
        {blank(edtSupplier) || m_supplierId.trimmed().isEmpty(), "请选择供应商！"},
        {blank(edtOutLibNo), "领料单号有误，请取消此单据重新增加！"},
        {!dtpCollarDate->date().isValid(), "请选择领料日期! "},
        {blank(edtMatStaff), "请选择领料人！"},
    };
    for (const auto &[failed, message] : checks)
        if (failed) {
            HintBox(QString::fromUtf8(message));
            return false;
        }
    // Without a manager the check fails silently, since nothing could take the document.
    return DocManager() != nullptr;
}

// True means the command was recognised, not that it succeeded: a refused audit also returns true.
// False is returned for an id not handled here, and when there is no manager of this class.
bool TDirectInOutForm::RunCommand(const QString &id)
{
    TDirectInOutMan *man = DirectManager();
    if (!man)
        return false;
    if (id == QLatin1String("print1")) {
        PrintStoredDocument(shell::TDataReport::DirectInOut);
        return true;
    }
    if (id == QLatin1String("audit")) {
        // The audit state and the success message follow only a true result; this form adds no
        // message of its own to a refusal.
        if (man->AuditDocument()) {
            ShowAuditState();
            HintBox(QStringLiteral("审核成功"));
        }
        return true;
    }

    // The form is loaded again only when the tool returns true, as the figures shown may then be
    // out of date; "resync" below does the same.
    if (id == QLatin1String("rewrite")) {
        if (man->RewriteBatches())
            ReloadModule();
        return true;
    }
    if (id == QLatin1String("resync")) {
        if (man->ResyncPairs())
            ReloadModule();
        return true;
    }
    return false;
}

// Gathers the header values under the names a report template refers to, so renaming one here
// needs the same change in the templates. The values come from the fields on screen, not from a
// stored record.
QList<QPair<QString, QString>> TDirectInOutForm::PrintVariables()
{
    const QString number = edtRecNo->text().trimmed();
    // Used twice below: 开单日期 and 入库日期 both print the receipt date.
    const QString inDate = dtpInLibDate->date().toString(QStringLiteral("yyyy-MM-dd"));
    QList<QPair<QString, QString>> v = {
        {QStringLiteral("直进直出单号"), number},
        {QStringLiteral("原始单号"), edtOrgRecNo->text().trimmed()},
        {QStringLiteral("单据名称"), edtName->text().trimmed()},
        {QStringLiteral("入库单号"), edtInLibNo->text().trimmed()},
        {QStringLiteral("领料单号"), edtOutLibNo->text().trimmed()},
        {QStringLiteral("领料人"), edtMatStaff->text().trimmed()},
        {QStringLiteral("供应商"), edtSupplier->text().trimmed()},
        {QStringLiteral("开单日期"), inDate},
        {QStringLiteral("经办人"), edtHandled->text().trimmed()},
        {QStringLiteral("施工部位"), edtSite->text().trimmed()},
        {QStringLiteral("入库日期"), inDate},
        {QStringLiteral("备注"), mmoRemark->text().trimmed()},
        {QStringLiteral("领料日期"), dtpCollarDate->date().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("领料部门"), edtDepartment->text().trimmed()}};
    // Without a project the two 工程 variables are left out altogether, not passed as empty texts.
    if (DocManager() && DocManager()->Project())
        v << qMakePair(QStringLiteral("工程编号"), DocManager()->Project()->ProNo.trimmed())
          << qMakePair(QStringLiteral("工程名称"), DocManager()->Project()->Name.trimmed());
    v << qMakePair(QStringLiteral("审批信息"),
                   GetAuditInfoText(QStringLiteral("11100"), number, DocManager() ? DocManager()->DbOp() : nullptr))
      << qMakePair(QStringLiteral("制单员"), DocumentMaker());
    return v;
}

} // namespace senvara::direct
