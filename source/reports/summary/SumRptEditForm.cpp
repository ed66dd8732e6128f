/*
 * Edits one entry of the report catalogue in a dialog: its name, its kind (heading, fixed report
 * or SQL report) and the template or statements that go with the kind. The constructor loads the
 * record into the widgets, Confirm checks the input and accepts, and ShowSumRptEditor calls
 * StoreRecord only after acceptance, so a cancelled dialog leaves the record as it was. Storing
 * changes the record in memory; nothing here writes it to the catalogue table. CopyTemplate is the
 * exception to this order: it copies a file at once, whatever button closes the dialog.
 */
#include "reports/summary/SumRptEditForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/report/ReportTemplate.h"
#include "reports/RptData.h"
#include "reports/summary/RptSumBase.h"
#include "reports/summary/SqlForm.h"
#include "reports/summary/SumRptTables.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace senvara::rptsum {

using platform::HintBox;

// Neither pointer is owned, so both must outlive the dialog. LoadRecord and Confirm accept a null
// record, StoreRecord does not. Permission is set by the caller after construction.
TSumRptEditForm::TSumRptEditForm(db::TIntfDbOp *db, TSumRptInfo *record, QWidget *parent)
    : QDialog(parent), m_db(db), m_record(record)
{
    setObjectName(QStringLiteral("SumRptEditForm"));
    setWindowTitle(QStringLiteral("报表编辑"));
    resize(720, 560);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    top->setAutoFillBackground(true);
    QPalette pal = top->palette();
    pal.setColor(QPalette::Window, QColor(213, 230, 250));
    top->setPalette(pal);
    auto *form = new QFormLayout(top);
    edtName = new QLineEdit(top);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(100);
    form->addRow(QStringLiteral("名称："), edtName);
    auto *tpl = new QHBoxLayout;
    edtTemplate = new QLineEdit(top);
    edtTemplate->setObjectName(QStringLiteral("edtTemplate"));
    // The path can only come from the file dialog, because choosing a file also starts the copy.
    edtTemplate->setReadOnly(true);
    btnTemplate = new QPushButton(QStringLiteral("..."), top);
    btnTemplate->setObjectName(QStringLiteral("btnTemplate"));
    btnTemplate->setFixedWidth(28);
    tpl->addWidget(edtTemplate, 1);
    tpl->addWidget(btnTemplate);
    tpl->addWidget(new QLabel(QStringLiteral("选择模板自动复制、改名"), top));
    form->addRow(QStringLiteral("格式模板："), tpl);
    auto *kinds = new QHBoxLayout;
    rbTitle = new QRadioButton(QStringLiteral("报表标题"), top);
    rbTitle->setObjectName(QStringLiteral("rbTitle"));
    rbGDMB = new QRadioButton(QStringLiteral("固定数据模板"), top);
    rbGDMB->setObjectName(QStringLiteral("rbGDMB"));
    rbSQL = new QRadioButton(QStringLiteral("SQL数据模板"), top);
    rbSQL->setObjectName(QStringLiteral("rbSQL"));
    // Set before the toggled handlers are connected, so this default triggers none of them.
    rbTitle->setChecked(true);
    kinds->addWidget(rbTitle);
    kinds->addWidget(rbGDMB);
    kinds->addWidget(rbSQL);
    kinds->addStretch(1);
    form->addRow(QString(), kinds);
    layout->addWidget(top);

    auto *group = new QGroupBox(QStringLiteral("数据编辑"), this);
    group->setObjectName(QStringLiteral("grpData"));
    group->setAutoFillBackground(true);
    group->setPalette(pal);
    auto *g = new QFormLayout(group);
    cbbTemplateList = new QComboBox(group);
    cbbTemplateList->setObjectName(QStringLiteral("cbbTemplateList"));
    // Editable so that a record's template name can be shown even when the list no longer holds
    // it.
    cbbTemplateList->setEditable(true);
    g->addRow(QStringLiteral("模板选择："), cbbTemplateList);
    mmoMaster = new QPlainTextEdit(group);
    mmoMaster->setObjectName(QStringLiteral("mmoMaster"));
    g->addRow(QStringLiteral("主数据："), mmoMaster);
    mmoDetail = new QPlainTextEdit(group);
    mmoDetail->setObjectName(QStringLiteral("mmoDetail"));
    g->addRow(QStringLiteral("明细数据："), mmoDetail);
    auto *tries = new QHBoxLayout;
    btnMaster = new QPushButton(QStringLiteral("查主数据"), group);
    btnMaster->setObjectName(QStringLiteral("btnMaster"));
    btnDetail = new QPushButton(QStringLiteral("查从数据"), group);
    btnDetail->setObjectName(QStringLiteral("btnDetail"));
    tries->addStretch(1);
    tries->addWidget(btnMaster);
    tries->addWidget(btnDetail);
    g->addRow(QString(), tries);
    layout->addWidget(group, 1);

    auto *buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, platform::Guarded([this] { Confirm(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // toggled also fires for the button that loses the check; testing "on" fills the list once per
    // change, for the new kind only.
    connect(rbGDMB, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            FillTemplateList();
    });
    connect(rbSQL, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            FillTemplateList();
    });
    // A heading has no template, so the list is emptied.
    connect(rbTitle, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            cbbTemplateList->clear();
    });
    // activated fires for a choice by the user and not for changes made in code, so LoadRecord can
    // set the template name without TemplateChosen wiping the statements.
    connect(cbbTemplateList, &QComboBox::activated, this, [this] { TemplateChosen(); });
    // Permission is read at the click, not at the connection, because it is still unset while the
    // constructor runs.
    connect(btnMaster, &QPushButton::clicked, this,
            platform::Guarded([this] { ShowSQLFormWithText(mmoMaster->toPlainText(), m_db, Permission); }));
    connect(btnDetail, &QPushButton::clicked, this,
            platform::Guarded([this] { ShowSQLFormWithText(mmoDetail->toPlainText(), m_db, Permission); }));
    connect(btnTemplate, &QPushButton::clicked, this, platform::Guarded([this] {
                // The copied file is named after the report, so a name must be there before a file
                // is picked.
                if (edtName->text().trimmed().isEmpty()) {
                    HintBox(QStringLiteral("请输入报表名称！"));
                    return;
                }
                QString file;
                if (platform::SelectOpenFile(
                        file, QStringLiteral("报表模板 (*%1)").arg(QLatin1String(platform::kReportTemplateExtension))))
                    CopyTemplate(file);
            }));
    // Must come after the connections: checking a kind in LoadRecord relies on the handlers to
    // fill the template list.
    LoadRecord();
}

// Offers the catalogue entries of the checked kind. Each item carries three texts by position: 0
// the class, 1 the master statement, 2 the detail statement. StoreRecord reads position 0 and
// TemplateChosen reads 1 and 2, so the order must stay the same in all three places.
void TSumRptEditForm::FillTemplateList()
{
    cbbTemplateList->clear();
    if (!m_db)
        return;
    const int kind = rbSQL->isChecked() ? srkSql : srkFixed;
    // The table name is a constant put into the text, since a name cannot be a bound parameter;
    // the kind is bound.
    std::unique_ptr<platform::TDataSet> rows = m_db->OpenQuery(
        QStringLiteral("SELECT NAME,RPTCLASS,MASTERSQL,DETAILSQL FROM %1 WHERE KIND=? ORDER BY SEQ").arg(kSumRptTable),
        {kind});
    if (!rows)
        return;
    // Names are trimmed because Confirm and StoreRecord look them up with trimmed text.
    for (rows->First(); !rows->Eof(); rows->Next())
        cbbTemplateList->addItem(
            rows->Fields(0).AsString().trimmed(),
            QStringList{rows->Fields(1).AsString().trimmed(), rows->Fields(2).AsString(), rows->Fields(3).AsString()});
    // A combo box selects its first item when filled; -1 takes that back, so no template counts as
    // chosen until the user picks one.
    cbbTemplateList->setCurrentIndex(-1);
}

// Replaces both statements with those of the chosen entry. For a fixed report the memos are only
// emptied. value() gives an empty text if the item carries no such position.
void TSumRptEditForm::TemplateChosen()
{
    mmoMaster->clear();
    mmoDetail->clear();
    if (rbSQL->isChecked()) {
        const QStringList v = cbbTemplateList->currentData().toStringList();
        mmoMaster->setPlainText(v.value(1));
        mmoDetail->setPlainText(v.value(2));
    }
}

// The order matters: checking the kind refills the list and drops the current text, so the
// template name is set after it.
void TSumRptEditForm::LoadRecord()
{
    if (!m_record)
        return;
    edtName->setText(m_record->Name);
    switch (m_record->Kind) {
    case srkFixed: rbGDMB->setChecked(true); break;
    case srkSql: rbSQL->setChecked(true); break;
    default:
        // This button is already checked in a new form, so setting it again emits no signal; the
        // list is therefore cleared by hand.
        rbTitle->setChecked(true);
        cbbTemplateList->clear();
        break;
    }
    // In an editable box this sets the text even when no item matches it.
    cbbTemplateList->setCurrentText(m_record->TemplateName);
    mmoMaster->setPlainText(m_record->MasterSQL);
    mmoDetail->setPlainText(m_record->DetailSQL);
}

// Clears the template name and both statements first, so a change of kind leaves nothing of the
// old one: an SQL entry turned into a heading loses its statements. RptClass is replaced only when
// a listed template is named.
void TSumRptEditForm::StoreRecord()
{
    m_record->Name = edtName->text().trimmed();
    m_record->TemplateName.clear();
    m_record->MasterSQL.clear();
    m_record->DetailSQL.clear();
    if (rbTitle->isChecked()) {
        m_record->Kind = srkHeading;
    } else if (rbGDMB->isChecked()) {
        m_record->Kind = srkFixed;
        m_record->TemplateName = cbbTemplateList->currentText().trimmed();
        // An exact, case-sensitive search. If it finds nothing, the record keeps its earlier
        // class, the case Confirm lets through.
        const int chosen = cbbTemplateList->findText(m_record->TemplateName);
        if (chosen >= 0)
            m_record->RptClass = cbbTemplateList->itemData(chosen).toStringList().value(0);
    } else {
        m_record->Kind = srkSql;
        m_record->MasterSQL = mmoMaster->toPlainText().trimmed();
        m_record->DetailSQL = mmoDetail->toPlainText().trimmed();
    }
}

// Checks the typed input first and asks the database last. The first failure shows one message,
// returns false and leaves the dialog open with its input.
bool TSumRptEditForm::Confirm()
{
    const QString name = edtName->text().trimmed();
    if (name.isEmpty()) {
        HintBox(QStringLiteral("请输入名称！"));
        return false;
    }
    // The template file gets its name from the report name, so a name that yields no file name is
    // refused.
    if (TemplateFileName(name).isEmpty()) {
        HintBox(QStringLiteral("名称不能只由符号组成！"));
        return false;
    }
    // Checked for a fixed report only, the one kind that stores a template name; 50 characters
    // pass, 51 do not.
    if (rbGDMB->isChecked() && cbbTemplateList->currentText().trimmed().size() > 50) {
        HintBox(QStringLiteral("模板名称不能超过50个字符！"));
        return false;
    }
    // A template name outside the list is accepted only if the record already has a class, which
    // StoreRecord then keeps. A new entry must name a listed one, or it would have no class to
    // run.
    if (rbGDMB->isChecked() && cbbTemplateList->findText(cbbTemplateList->currentText().trimmed()) < 0 &&
        (!m_record || m_record->RptClass.trimmed().isEmpty())) {
        HintBox(QStringLiteral("请选择模板！"));
        return false;
    }
    if (rbSQL->isChecked()) {
        // a catalogue report only reads: each statement is one SELECT (a master value list is no statement)
        const QString master = mmoMaster->toPlainText().trimmed();
        const QString detail = mmoDetail->toPlainText().trimmed();
        // An empty master passes, and so does one without the word SELECT in any letter case,
        // taken as a value list. One that contains the word must pass IsRowStatement.
        const bool masterOk = master.isEmpty() || !master.contains(QLatin1String("SELECT"), Qt::CaseInsensitive) ||
                              IsRowStatement(master);
        // The detail has no value-list form: unless empty, it must be a row statement.
        if (!masterOk || (!detail.isEmpty() && !IsRowStatement(detail))) {
            HintBox(QStringLiteral("报表只能执行一条返回记录的查询语句（SELECT）！"));
            return false;
        }
    }
    // Both results are kept outside the try block, so their messages are shown after the catalogue
    // object is gone.
    bool taken = false;
    QString refusal;
    try {
        TSumRptCatalogue catalogue(m_db, Permission);
        // The record's own ID goes along so that an entry keeping its name can be told apart from
        // another entry using it.
        const QString id = m_record ? m_record->ID.trimmed() : QString();
        taken = catalogue.NameTaken(name, id);
        // The statements are examined only when the name is free, so a single message is shown at
        // a time.
        if (!taken && rbSQL->isChecked())
            refusal = catalogue.StatementRefusal(kSumRptTable, id, mmoMaster->toPlainText(), mmoDetail->toPlainText());
    } catch (const db::EDatabaseError &) {
        HintBox(QStringLiteral("检查名字重复出错！"));
        return false;
    }
    if (taken) {
        HintBox(name + QStringLiteral(",名字已存在！"));
        return false;
    }
    if (!refusal.isEmpty()) {
        HintBox(refusal);
        return false;
    }
    // Only closes the dialog with acceptance; the record is written afterwards by StoreRecord.
    accept();
    return true;
}

// Returns true only when the file was really copied; each other way out shows its reason.
bool TSumRptEditForm::CopyTemplate(const QString &file)
{
    // the copy goes into the report folder under the very name a run of the entry reads
    const QString fileName = TemplateFileName(edtName->text());
    if (fileName.isEmpty()) {
        HintBox(QStringLiteral("请输入报表名称！"));
        return false;
    }
    edtTemplate->setText(file);
    const QString target = QDir(reports::ReportFolder()).filePath(fileName);
    // An existing template is never overwritten, since it may already be in use under this name.
    // QFile::copy would refuse too, but this check can tell the user why.
    if (QFileInfo::exists(target)) {
        HintBox(QStringLiteral("模板文件已存在，未复制：") + target);
        return false;
    }
    // Creates the folder on first use and does nothing if it exists; a failure here shows up as a
    // failed copy below.
    QDir().mkpath(reports::ReportFolder());
    if (!QFile::copy(file, target)) {
        HintBox(QStringLiteral("复制模板失败：") + target);
        return false;
    }
    return true;
}

// Returns true when the record was changed, which leaves saving it to the caller. The record must
// not be null, and the permission has to be set before the modal run, as Confirm and the two query
// buttons use it.
bool ShowSumRptEditor(db::TIntfDbOp *db, TSumRptInfo *record, const QString &permission)
{
    TSumRptEditForm form(db, record);
    form.Permission = permission;
    if (platform::RunModal(form) != QDialog::Accepted)
        return false;
    form.StoreRecord();
    return true;
}

} // namespace senvara::rptsum
