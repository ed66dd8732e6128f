#pragma once
// Decimal places per document type or window: the settings file Conf/Decimal.ini beside the program, the
// dialog "小数点位数设置" that edits it, and the callers' protocol through which the document managers and the
// grid tools read the places of their name.
//
// The file:
//   [INFO]  COUNT=<number of entry sections>
//   [1] .. [COUNT]  ModName=<document type or window>, Qty, QtyTotal, Price, PriceTotal, Amount, AmountTotal
//                   (places used in computation), Qty1 ... AmountTotal1 (the same six for display)
// A section whose ModName is blank is skipped; a missing count reads as 0; names match without regard to
// case and the first of two equal names wins. A save renumbers the sections by list position.
#include "platform/core/IniFile.h"
#include "toolkit/GridDecimal.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace senvara::shell {

// One entry: a name and twelve place counts, in the order of TDecimalRec.
class TDecimalInfo {
public:
    QString ModName;
    int Qty = 0, QtyTotal = 0, Price = 0, PriceTotal = 0, Amount = 0, AmountTotal = 0;
    int Qty1 = 0, QtyTotal1 = 0, Price1 = 0, PriceTotal1 = 0, Amount1 = 0, AmountTotal1 = 0;

    static constexpr int CountOfPlaces = 12;
    // The i-th count (0..11) and its key in the file ("Qty" ... "AmountTotal1").
    int &Places(int i);
    int Places(int i) const;
    static QString Key(int i);
    // The record of the callers: this entry's name and all twelve counts.
    void CopyTo(toolkit::TDecimalRec &rec) const;
};

// The file "$APPDIR\Conf\Decimal.ini".
QString DecimalIniFile();

// The entries of the settings file, in file order; the store behind the dialog and the callers' protocol.
class TDecimalInfoList {
public:
    explicit TDecimalInfoList(QString fileName = DecimalIniFile());

    // Re-reads the file; false (and no entries) when it does not exist. A kind whose places were kept under its
    // former name (甲供材出库单, 甲供材返料归库单, 材料调拨单 for the transfer-out) and not yet under its present one
    // (甲供材领料单, 甲供材返料单, 材料调出单) gets a copy of them under the present name, written back at once.
    bool LoadDecimalInfos();
    // Writes COUNT and every entry to the section of its list position (raises EIniFileError when the file
    // cannot be written).
    void SaveDecimalInfos();
    // The entry of that name (reads the file first when the list is empty); nullptr when there is none.
    TDecimalInfo *GetDecimalInfo(const QString &name);
    // The entry of that name, appended at the end of the list when there is none.
    TDecimalInfo &FindOrAppend(const QString &name);
    void ClearDecimalInfos();

    int Count() const { return int(m_entries.size()); }
    TDecimalInfo &Entry(int i) const { return *m_entries[size_t(i)]; }
    const QString &FileName() const { return m_fileName; }

private:
    TDecimalInfo *Find(const QString &name) const;
    // Entries kept under a document kind's former name are copied once to its present name (and written back).
    void MapFormerNames();

    QString m_fileName;
    std::vector<std::unique_ptr<TDecimalInfo>> m_entries;
};

// "小数点位数设置": group "类型" (radio "当前窗口", radio "单据类型：" with the eight document types), group
// "计算-小数点位数" and group "显示-小数点位数" with six fields each, and the buttons "保存 " and "取消".
// The caller sets ModuleName (the entry shown) and WindowName (its own name, saved under in current-window
// mode) before showing it.
class TDecimalPlacesForm : public QDialog {
    Q_OBJECT
public:
    explicit TDecimalPlacesForm(QWidget *parent = nullptr);
    ~TDecimalPlacesForm() override;

    QString ModuleName;
    QString WindowName;

    TDecimalInfo *GetDecimalInfo(const QString &name) { return m_infos.GetDecimalInfo(name); }
    bool LoadDecimalInfos() { return m_infos.LoadDecimalInfos(); }
    void SaveDecimalInfos() { m_infos.SaveDecimalInfos(); }
    void ClearDecimalInfos() { m_infos.ClearDecimalInfos(); }
    TDecimalInfoList &Infos() { return m_infos; }

    // Empties the twelve fields, then fills them with the entry's counts when there is one.
    void ShowDecimalInfo(const TDecimalInfo *info);
    // The twelve fields into the entry; a field that is not an integer (an empty one included) gives 3.
    void ReadEdits(TDecimalInfo &info) const;
    // Finds or appends the entry of ModuleName and stores the fields in it.
    void StoreCurrent();
    void ClearEdits();

    // The field of count i (0..11, in the order of TDecimalInfo).
    QLineEdit *Edit(int i) const { return m_edits[i]; }
    // The field that shares count i's quantity in the other group.
    QLineEdit *Twin(int i) const { return m_edits[(i + 6) % TDecimalInfo::CountOfPlaces]; }

    QRadioButton *rbCurReceipt = nullptr;
    QRadioButton *rbRecType = nullptr;
    QComboBox *cbbRecType = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // The document types of the type list.
    static QStringList RecTypes();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnOKClick();
    void rbRecTypeClick();
    void rbCurReceiptClick();
    void cbbRecTypeChange();
    void edtQtyChange(int i);

    TDecimalInfoList m_infos;
    QLineEdit *m_edits[TDecimalInfo::CountOfPlaces] = {};
};

// The callers' protocol. showDialog: the dialog is shown first and anything but "保存 " is no choice. With a
// choice, rec takes the entry of name (its name and twelve counts), or name and 3 for every count when the
// file has no entry for it; true. No choice: rec's name is cleared; false. A blank name gives false as well.
// The builder raises the silent abort (EAbort) itself when this returns false.
bool GetDecimalPlaces(bool showDialog, const QString &name, toolkit::TDecimalRec &rec);

// The dialog opened from the main window ("小数点设置"): no window of its own is current, so it edits the
// entries of the document types, the first type shown. True when "保存 " stored them.
bool ShowDocumentTypeDecimalPlaces();

// Makes the grid tools read the places of their windows from the settings file (and show the dialog for
// their "小数点设置" item) through GetDecimalPlaces.
void InstallDecimalProvider();

} // namespace senvara::shell
