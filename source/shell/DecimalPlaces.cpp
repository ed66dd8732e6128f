/*
 * Stores counts of decimal places under a document or window name in an ini file and hands them to
 * callers, with or without a dialog. A request enters at GetDecimalPlaces, which looks the name up
 * in a list read from the file on first use and copies the entry, or threes when there is none,
 * into the caller's record. With the dialog, OK puts the fields into the list and saves the whole
 * list before the record is filled. Entries, record, ini keys and fields are matched only by a
 * shared index, 0 to 11, over parallel tables.
 */
#include "shell/DecimalPlaces.h"

#include "platform/core/DialogButtons.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "shell/ShellColours.h"
#include "util/PathUtils.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <set>

using namespace senvara::platform;
using namespace senvara::util;
using namespace senvara::toolkit;

namespace senvara::shell {

namespace {

using TInfoCount = int TDecimalInfo::*;
using TRecCount = int TDecimalRec::*;

// Index i means the same count in this table and in kRecCounts, kKeys and kFieldNames, so a
// reordering in one must be made in all. Even positions hold a value and odd ones its total; 0 to
// 5 belong to the first field group, 6 to 11 to the second. Index 8, for example, is Price1 in the
// entry, the record and the file, and the field "edtPrice1".
constexpr TInfoCount kInfoCounts[TDecimalInfo::CountOfPlaces] = {
    &TDecimalInfo::Qty,    &TDecimalInfo::QtyTotal,    &TDecimalInfo::Price,   &TDecimalInfo::PriceTotal,
    &TDecimalInfo::Amount, &TDecimalInfo::AmountTotal, &TDecimalInfo::Qty1,    &TDecimalInfo::QtyTotal1,
    &TDecimalInfo::Price1, &TDecimalInfo::PriceTotal1, &TDecimalInfo::Amount1, &TDecimalInfo::AmountTotal1};
constexpr TRecCount kRecCounts[TDecimalInfo::CountOfPlaces] = {
    &TDecimalRec::Qty,    &TDecimalRec::QtyTotal,    &TDecimalRec::Price,   &TDecimalRec::PriceTotal,
    &TDecimalRec::Amount, &TDecimalRec::AmountTotal, &TDecimalRec::Qty1,    &TDecimalRec::QtyTotal1,
    &TDecimalRec::Price1, &TDecimalRec::PriceTotal1, &TDecimalRec::Amount1, &TDecimalRec::AmountTotal1};
// These are also the key names in the ini file. After renaming one, the counts stored under the
// old key would no longer be found and would read as 0.
const char *const kKeys[TDecimalInfo::CountOfPlaces] = {"Qty",    "QtyTotal",    "Price",   "PriceTotal",
                                                        "Amount", "AmountTotal", "Qty1",    "QtyTotal1",
                                                        "Price1", "PriceTotal1", "Amount1", "AmountTotal1"};
const char *const kFieldNames[TDecimalInfo::CountOfPlaces] = {
    "edtQty",  "edtQtyTotal",  "edtPrice",  "edtPriceTotal",  "edtAmount",  "edtAmountTotal",
    "edtQty1", "edtQtyTotal1", "edtPrice1", "edtPriceTotal1", "edtAmount1", "edtAmountTotal1"};
const char *const kFieldLabels[6] = {"数量：", "汇总：", "单价：", "汇总：", "金额：", "汇总："};

const QString kInfoSection = QStringLiteral("INFO");
const QString kCountKey = QStringLiteral("COUNT");
const QString kNameKey = QStringLiteral("ModName");
// Stands in for a name without an entry and for a field whose text is not a whole number. A key
// missing inside an existing entry reads as 0 instead.
constexpr int kDefaultPlaces = 3;

// Document kinds whose places were kept under another name before: the owner-supplied issue and return to store
// and the transfer-out now read their own kind names. A file that holds the former name and not the present one
// gets an entry of the present name with the same places, written back at once, so it is mapped once.
const struct {
    const char *name;
    const char *former;
} kFormerNames[] = {
    {"甲供材领料单", "甲供材出库单"},
    {"甲供材返料单", "甲供材返料归库单"},
    {"材料调出单", "材料调拨单"},
};

const QColor kFormColour(213, 230, 250);

} // namespace

// ---- entries --------------------------------------------------------------------------------------------------

int &TDecimalInfo::Places(int i)
{
    // i is not checked here; it must lie between 0 and CountOfPlaces - 1.
    return this->*kInfoCounts[i];
}

int TDecimalInfo::Places(int i) const
{
    return this->*kInfoCounts[i];
}

QString TDecimalInfo::Key(int i)
{
    return QLatin1String(kKeys[i]);
}

// The record gets the entry's stored spelling of the name, which can differ in case from the one
// asked for, because Find ignores case.
void TDecimalInfo::CopyTo(TDecimalRec &rec) const
{
    rec.Name = ModName;
    for (int i = 0; i < CountOfPlaces; ++i)
        rec.*kRecCounts[i] = Places(i);
}

QString DecimalIniFile()
{
    // The file lies in Conf beside the program (file names are case-sensitive here, so the folder is spelled
    // as it is made).
    return ExpandPath(QStringLiteral("$APPDIR\\Conf\\Decimal.ini"));
}

TDecimalInfoList::TDecimalInfoList(QString fileName) : m_fileName(std::move(fileName)) {}

void TDecimalInfoList::ClearDecimalInfos()
{
    m_entries.clear();
}

// Replaces the whole list, so entry pointers handed out earlier become invalid. False means only
// that the file does not exist; a file without usable entries still gives true and an empty list.
bool TDecimalInfoList::LoadDecimalInfos()
{
    ClearDecimalInfos();
    if (!QFileInfo::exists(m_fileName))
        return false;
    const TIniFile ini(m_fileName);
    const int count = ini.ReadInteger(kInfoSection, kCountKey, 0);
    // Sections "1" .. COUNT in number order; only those that are in the file are visited.
    std::set<int> numbers;
    // COUNT is an upper bound, not a promise that each number is there. The set sorts by value, so
    // section 10 comes after 2, and gaps do no harm: with COUNT 3 and only sections 1 and 3, two
    // entries are loaded.
    for (const QString &section : ini.ReadSections()) {
        bool ok = false;
        const int n = section.trimmed().toInt(&ok);
        if (ok && n >= 1 && n <= count)
            numbers.insert(n);
    }
    for (int n : numbers) {
        const QString section = QString::number(n);
        const QString name = ini.ReadString(section, kNameKey);
        if (name.trimmed().isEmpty())
            continue;
        auto info = std::make_unique<TDecimalInfo>();
        info->ModName = name;
        for (int i = 0; i < TDecimalInfo::CountOfPlaces; ++i)
            info->Places(i) = ini.ReadInteger(section, TDecimalInfo::Key(i), 0);
        m_entries.push_back(std::move(info));
    }
    // Runs only after every section is in the list, because the mapping may save, and saving
    // writes the list as it stands, with its count.
    MapFormerNames();
    return true;
}

// The first match in list order wins. Case is ignored but surrounding blanks are not, and the list
// is searched as it is, without reading the file.
TDecimalInfo *TDecimalInfoList::Find(const QString &name) const
{
    for (const auto &info : m_entries)
        if (info->ModName.compare(name, Qt::CaseInsensitive) == 0)
            return info.get();
    return nullptr;
}

void TDecimalInfoList::MapFormerNames()
{
    bool mapped = false;
    for (const auto &n : kFormerNames) {
        const QString name = QString::fromUtf8(n.name);
        const TDecimalInfo *former = Find(QString::fromUtf8(n.former));
        // An entry already stored under the present name takes precedence and is left alone. The
        // former entry stays in the list beside its copy, so each mapping raises COUNT by one.
        if (!former || Find(name))
            continue;
        auto info = std::make_unique<TDecimalInfo>(*former);
        info->ModName = name;
        m_entries.push_back(std::move(info));
        mapped = true;
    }
    if (!mapped)
        return;
    try {
        SaveDecimalInfos();
    } catch (const std::exception &) {
        // a file that cannot be written is mapped again at its next reading
    }
}

// Entries are renumbered from 1 without gaps. If sections 1 and 3 were loaded, they are written as
// 1 and 2 with COUNT 2; a section 3 still in the file then lies beyond COUNT and is skipped at the
// next reading.
void TDecimalInfoList::SaveDecimalInfos()
{
    TIniFile ini(m_fileName);
    ini.WriteInteger(kInfoSection, kCountKey, Count());
    for (int p = 0; p < Count(); ++p) {
        const TDecimalInfo &info = Entry(p);
        const QString section = QString::number(p + 1);
        ini.WriteString(section, kNameKey, info.ModName);
        for (int i = 0; i < TDecimalInfo::CountOfPlaces; ++i)
            ini.WriteInteger(section, TDecimalInfo::Key(i), info.Places(i));
    }
}

TDecimalInfo *TDecimalInfoList::GetDecimalInfo(const QString &name)
{
    // An empty list counts as not yet read, so while the file is missing or has no entries each
    // lookup tries it again. Once something is loaded, later changes to the file by others are not
    // seen.
    if (m_entries.empty())
        LoadDecimalInfos();
    return Find(name);
}

TDecimalInfo &TDecimalInfoList::FindOrAppend(const QString &name)
{
    // Looking up first also reads the file, so an append never drops the entries already stored.
    if (TDecimalInfo *info = GetDecimalInfo(name))
        return *info;
    // The new entry exists in memory only until SaveDecimalInfos runs. It is allocated on its own,
    // so the returned reference stays valid when the list grows.
    m_entries.push_back(std::make_unique<TDecimalInfo>());
    m_entries.back()->ModName = name;
    return *m_entries.back();
}

// ---- dialog ---------------------------------------------------------------------------------------------------

QStringList TDecimalPlacesForm::RecTypes()
{
    return {QStringLiteral("材料预算单"), QStringLiteral("材料采购单"), QStringLiteral("材料入库单"),
            QStringLiteral("材料退货单"), QStringLiteral("领料出库单"), QStringLiteral("返料归库单"),
            QStringLiteral("材料调拨单"), QStringLiteral("直进直出单")};
}

TDecimalPlacesForm::TDecimalPlacesForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("小数点位数设置"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    auto *grpType = new QGroupBox(QStringLiteral("类型"), this);
    grpType->setObjectName(QStringLiteral("grpType"));
    rbCurReceipt = new QRadioButton(QStringLiteral("当前窗口"), grpType);
    rbCurReceipt->setObjectName(QStringLiteral("rbCurReceipt"));
    rbCurReceipt->setChecked(true);
    rbRecType = new QRadioButton(QStringLiteral("单据类型："), grpType);
    rbRecType->setObjectName(QStringLiteral("rbRecType"));
    cbbRecType = new QComboBox(grpType);
    cbbRecType->setObjectName(QStringLiteral("cbbRecType"));
    cbbRecType->addItems(RecTypes());
    // Matches the initially checked rbCurReceipt; afterwards the two click handlers switch the box
    // on and off.
    cbbRecType->setEnabled(false);
    auto *typeLayout = new QHBoxLayout(grpType);
    typeLayout->addWidget(rbCurReceipt);
    typeLayout->addSpacing(12);
    typeLayout->addWidget(rbRecType);
    typeLayout->addWidget(cbbRecType, 1);

    QGroupBox *groups[2] = {new QGroupBox(QStringLiteral("计算-小数点位数"), this),
                            new QGroupBox(QStringLiteral("显示-小数点位数"), this)};
    groups[0]->setObjectName(QStringLiteral("grpCompute"));
    groups[1]->setObjectName(QStringLiteral("grpDisplay"));
    for (int g = 0; g < 2; ++g) {
        auto *grid = new QGridLayout(groups[g]);
        for (int k = 0; k < 6; ++k) {
            // Second group, third field: 1 * 6 + 2 = 8, the index of Price1. Within the group k =
            // 2 gives row 1, with the label in column 0 and the field in column 1; its total, k =
            // 3, takes columns 2 and 3 of that row.
            const int i = g * 6 + k;
            auto *edit = new QLineEdit(groups[g]);
            edit->setObjectName(QLatin1String(kFieldNames[i]));
            auto *label = new QLabel(QString::fromUtf8(kFieldLabels[k]), groups[g]);
            label->setBuddy(edit);
            // quantity, unit price and amount in rows, each with its total beside it
            grid->addWidget(label, k / 2, (k % 2) * 2, Qt::AlignRight);
            grid->addWidget(edit, k / 2, (k % 2) * 2 + 1);
            m_edits[i] = edit;
            connect(edit, &QLineEdit::textChanged, this, [this, i] { edtQtyChange(i); });
        }
    }

    auto *buttons = OkCancelButtons(this, btnOK, btnCancel, QStringLiteral("保存 "));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grpType);
    layout->addWidget(groups[0]);
    layout->addWidget(groups[1]);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    SetPanelColour(this, kFormColour);
    SetPanelColour(grpType, kFormColour);
    SetPanelColour(groups[0], kFormColour);

    connect(rbRecType, &QRadioButton::clicked, this, Guarded([this] { rbRecTypeClick(); }));
    connect(rbCurReceipt, &QRadioButton::clicked, this, Guarded([this] { rbCurReceiptClick(); }));
    // Connected after the items were added, so filling the box in the constructor does not run the
    // handler.
    connect(cbbRecType, &QComboBox::currentIndexChanged, this, Guarded([this] { cbbRecTypeChange(); }));
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TDecimalPlacesForm::~TDecimalPlacesForm() = default;

// ModuleName must be set before the dialog is shown, since it decides which entry the fields start
// with.
void TDecimalPlacesForm::showEvent(QShowEvent *event)
{
    ShowDecimalInfo(GetDecimalInfo(ModuleName));
    QDialog::showEvent(event);
}

void TDecimalPlacesForm::ClearEdits()
{
    for (QLineEdit *edit : m_edits)
        edit->clear();
}

// Without an entry the fields stay empty, and saving them like that stores 3 for each. Setting one
// field may briefly fill its empty twin through edtQtyChange, but the loop gives every field its
// own value in the end.
void TDecimalPlacesForm::ShowDecimalInfo(const TDecimalInfo *info)
{
    ClearEdits();
    if (!info)
        return;
    for (int i = 0; i < TDecimalInfo::CountOfPlaces; ++i)
        m_edits[i]->setText(QString::number(info->Places(i)));
}

void TDecimalPlacesForm::ReadEdits(TDecimalInfo &info) const
{
    for (int i = 0; i < TDecimalInfo::CountOfPlaces; ++i) {
        bool ok = false;
        const int places = m_edits[i]->text().trimmed().toInt(&ok);
        // "4" gives 4, while an empty field, "abc" or a number too large for an int gives 3.
        info.Places(i) = ok ? places : kDefaultPlaces;
    }
}

void TDecimalPlacesForm::StoreCurrent()
{
    ReadEdits(m_infos.FindOrAppend(ModuleName));
}

void TDecimalPlacesForm::edtQtyChange(int i)
{
    // An empty twin follows the field, in both directions, so typing into an empty pair fills both.
    QLineEdit *twin = Twin(i);
    // Typing "2" into an empty pair puts "2" in the twin; the twin's own change signal then finds
    // this field filled and stops there. Going on to "25" leaves the twin at "2", so the two can
    // differ.
    if (twin->text().isEmpty())
        twin->setText(m_edits[i]->text());
}

// Loads the selected type's entry over the fields, so values typed before the switch are lost
// unless they were saved.
void TDecimalPlacesForm::rbRecTypeClick()
{
    cbbRecType->setEnabled(true);
    ShowDecimalInfo(GetDecimalInfo(cbbRecType->currentText()));
}

void TDecimalPlacesForm::rbCurReceiptClick()
{
    cbbRecType->setEnabled(false);
    ShowDecimalInfo(GetDecimalInfo(WindowName));
}

void TDecimalPlacesForm::cbbRecTypeChange()
{
    // While the current window is chosen, a change of the box must not replace that window's
    // values in the fields.
    if (rbRecType->isChecked())
        ShowDecimalInfo(GetDecimalInfo(cbbRecType->currentText()));
}

void TDecimalPlacesForm::btnOKClick()
{
    // StoreCurrent files the fields under ModuleName, so the target has to be settled first. If
    // saving throws, the message and accept() are skipped and the dialog does not end as accepted.
    ModuleName = rbRecType->isChecked() ? cbbRecType->currentText() : WindowName;
    StoreCurrent();
    SaveDecimalInfos();
    HintBox(QStringLiteral("保存成功!"));
    accept();
}

bool ShowDocumentTypeDecimalPlaces()
{
    TDecimalPlacesForm dlg;
    dlg.ModuleName = TDecimalPlacesForm::RecTypes().value(0);
    // WindowName is not set on this path, so the choice that would store under it is disabled.
    dlg.rbCurReceipt->setEnabled(false);
    dlg.rbRecType->setChecked(true);
    // setChecked does not emit clicked, so rbRecTypeClick does not run and the box must be enabled
    // here. The first type's values appear through ModuleName when the dialog is shown.
    dlg.cbbRecType->setEnabled(true);
    dlg.cbbRecType->setCurrentIndex(0);
    return RunModal(dlg) == QDialog::Accepted;
}

// ---- callers' protocol ----------------------------------------------------------------------------------------

namespace {

// The entry's name and counts, or the name and 3 for every count when there is no entry.
void FillDecimalRec(const TDecimalInfo *info, const QString &name, TDecimalRec &rec)
{
    if (info) {
        info->CopyTo(rec);
    } else {
        // Resets the record first, so nothing from an earlier use of it remains.
        rec = TDecimalRec{};
        rec.Name = name;
        for (TRecCount count : kRecCounts)
            rec.*count = kDefaultPlaces;
    }
}

} // namespace

// False, for a blank name or a cancelled dialog, comes with an empty rec.Name and leaves the
// counts in rec as they were. True always comes with filled counts, even if the name has no entry.
bool GetDecimalPlaces(bool showDialog, const QString &name, TDecimalRec &rec)
{
    if (name.trimmed().isEmpty()) {
        rec.Name.clear();
        return false;
    }
    if (!showDialog) {
        // Without the dialog only the file is read; no window is made.
        TDecimalInfoList infos;
        FillDecimalRec(infos.GetDecimalInfo(name), name, rec);
        return true;
    }
    TDecimalPlacesForm dlg;
    dlg.ModuleName = name;
    dlg.WindowName = name;
    if (RunModal(dlg) != QDialog::Accepted) {
        rec.Name.clear();
        return false;
    }
    // After a save under a document type this is still the caller's own entry.
    FillDecimalRec(dlg.GetDecimalInfo(name), name, rec);
    // If "材料入库单" asked and the user saved under "材料采购单", the record holds the counts of "材料入库单",
    // or threes if it has no entry.
    return true;
}

void InstallDecimalProvider()
{
    // The provider takes the name before the dialog flag, GetDecimalPlaces the other way round,
    // hence the lambda. It captures nothing, so it depends on no object's lifetime.
    SetDecimalProvider(
        [](const QString &name, bool showDialog, TDecimalRec &rec) { return GetDecimalPlaces(showDialog, name, rec); });
}

} // namespace senvara::shell
