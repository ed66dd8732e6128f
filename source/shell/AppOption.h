#pragma once
// The kind prefixes of document numbers ("RK" for a stock-in, "CK" for an issue, ...), kept in the settings
// file "$APPDIR\Conf\AppOtion.ini" (the file's name is spelled so), and the dialog "参数设置" that edits them.
//
// The file has one section per setting with the single key "Prefix". Nothing is kept in memory: every getter
// reads the file, every setter writes it at once, so a prefix changed in the dialog is used by the next
// document number without a restart. A key that is present with an empty value is an empty prefix, not the
// default. Values are stored as typed; the number builders read them upper-cased (PrefixOfKind,
// FinancePrefix).
#include "platform/core/IniFile.h"

#include <QDialog>
#include <QHash>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace senvara::shell {

// The settings, in the order of the file's sections and of the dialog's writes.
enum TPrefixSetting : int {
    psBudget,
    psPurchase,
    psCollar,
    psReturnMat,
    psAllocation,
    psStockMat,
    psMatStorage,
    psMatsReturn,
    psDirectInOut,
    psPay,
    psCollection,
    psPartyAMatStorage,
    psPartyAMatsReturn,
    psLoss,
    psPurchaseRequisition,
    psSale,
    psSaleReturn,
    psPayAdvances,
    psPrefixCount
};

// One setting: its section, default, the document kind (1..17) and the finance request number (1..3) that
// read it (0: none), and the dialog field that edits it (no field: read-only, changed only in the file).
struct TPrefixInfo {
    const char *section;
    const char *defaultPrefix;
    int kind;
    int finance;
    const char *field; // object name of the dialog's edit, nullptr when there is none
    const char *label;
    bool hidden; // the sales fields: in the dialog but not shown
};
const TPrefixInfo &PrefixInfo(TPrefixSetting setting);
// The setting's name in messages ("入库单前缀"; the read-only ones "损耗单前缀", "预付款单前缀").
QString PrefixName(TPrefixSetting setting);

// A kind prefix is part of every document number of its kind: at most this many characters.
inline constexpr int kMaxPrefixLength = 10;

class TAppOption {
public:
    // On ExpandPath("$APPDIR\Conf\AppOtion.ini"); the file need not exist.
    TAppOption();
    explicit TAppOption(const QString &fileName);

    const QString &FileName() const { return m_ini.FileName(); }

    // The stored text (blanks and case as stored) or the setting's default when the key is absent.
    QString Prefix(TPrefixSetting setting) const;
    // Writes through to the file (raises EIniFileError when the file cannot be written).
    void SetPrefix(TPrefixSetting setting, const QString &text);

    // Checks prefixes about to be stored (setting -> text; the settings not given keep their stored value). Each
    // given prefix must not be blank or longer than kMaxPrefixLength characters, nor equal (trimmed, letters
    // upper-cased as the numbers take them) to another setting's prefix: numbers of two kinds would then be
    // told apart by nothing. Empty when sound, else the message for the first fault; faulty gets its setting.
    QString CheckPrefixes(const QHash<TPrefixSetting, QString> &typed, TPrefixSetting *faulty = nullptr) const;

    // The prefix of document kind 1..17 of the workspace's numbering, upper-cased; empty for any other kind.
    QString PrefixOfKind(int kind) const;
    // The prefix of the finance hub's request 1 (payment), 2 (receipt) or 3 (advance payment), upper-cased;
    // empty for any other number.
    QString FinancePrefix(int n) const;

    QString GetBudgetPrefix() const { return Prefix(psBudget); }
    void SetBudgetPrefix(const QString &v) { SetPrefix(psBudget, v); }
    QString GetPurchasePrefix() const { return Prefix(psPurchase); }
    void SetPurchasePrefix(const QString &v) { SetPrefix(psPurchase, v); }
    QString GetCollarPrefix() const { return Prefix(psCollar); }
    void SetCollarPrefix(const QString &v) { SetPrefix(psCollar, v); }
    QString GetReturnMatPrefix() const { return Prefix(psReturnMat); }
    void SetReturnMatPrefix(const QString &v) { SetPrefix(psReturnMat, v); }
    QString GetAllocationPrefix() const { return Prefix(psAllocation); }
    void SetAllocationPrefix(const QString &v) { SetPrefix(psAllocation, v); }
    QString GetStockMatPrefix() const { return Prefix(psStockMat); }
    void SetStockMatPrefix(const QString &v) { SetPrefix(psStockMat, v); }
    QString GetMatStoragePrefix() const { return Prefix(psMatStorage); }
    void SetMatStoragePrefix(const QString &v) { SetPrefix(psMatStorage, v); }
    QString GetMatsReturnPrefix() const { return Prefix(psMatsReturn); }
    void SetMatsReturnPrefix(const QString &v) { SetPrefix(psMatsReturn, v); }
    QString GetDirectInOutPrefix() const { return Prefix(psDirectInOut); }
    void SetDirectInOutPrefix(const QString &v) { SetPrefix(psDirectInOut, v); }
    QString GetPayPrefix() const { return Prefix(psPay); }
    void SetPayPrefix(const QString &v) { SetPrefix(psPay, v); }
    QString GetCollectionPrefix() const { return Prefix(psCollection); }
    void SetCollectionPrefix(const QString &v) { SetPrefix(psCollection, v); }
    QString GetPartyAMatStoragePrefix() const { return Prefix(psPartyAMatStorage); }
    void SetPartyAMatStoragePrefix(const QString &v) { SetPrefix(psPartyAMatStorage, v); }
    QString GetPartyAMatsReturnPrefix() const { return Prefix(psPartyAMatsReturn); }
    void SetPartyAMatsReturnPrefix(const QString &v) { SetPrefix(psPartyAMatsReturn, v); }
    QString GetLossPrefix() const { return Prefix(psLoss); }
    QString GetPurchaseRequisitionPrefix() const { return Prefix(psPurchaseRequisition); }
    void SetPurchaseRequisitionPrefix(const QString &v) { SetPrefix(psPurchaseRequisition, v); }
    QString GetSalePrefix() const { return Prefix(psSale); }
    void SetSalePrefix(const QString &v) { SetPrefix(psSale, v); }
    QString GetSaleReturnPrefix() const { return Prefix(psSaleReturn); }
    void SetSaleReturnPrefix(const QString &v) { SetPrefix(psSaleReturn, v); }
    QString GetPayAdvancesPrefix() const { return Prefix(psPayAdvances); }

private:
    platform::TIniFile m_ini;
};

// "参数设置": the page "单号前缀" with one labelled field per editable prefix (the two sales fields exist but
// are hidden), and the buttons "确定" and "取消". The options object belongs to the caller.
class TAppOptionForm : public QDialog {
    Q_OBJECT
public:
    explicit TAppOptionForm(QWidget *parent = nullptr);

    void SetAppOption(TAppOption *options) { m_options = options; }
    TAppOption *AppOption() const { return m_options; }

    // The options' prefixes into the 16 bound fields.
    void LoadPrefixes();
    // The 16 bound fields into the options, in the order of the settings; the sales fields trimmed, the others
    // as typed.
    void SavePrefixes();
    // The visible fields checked with TAppOption::CheckPrefixes; a fault is shown, its field focused, and the
    // result is false.
    bool CheckFields();

    // The field of a setting (nullptr for the read-only ones).
    QLineEdit *Edit(TPrefixSetting setting) const { return m_edits[setting]; }
    QLabel *Label(TPrefixSetting setting) const { return m_labels[setting]; }

    QTabWidget *pgcOption = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnOKClick();

    TAppOption *m_options = nullptr;
    QLineEdit *m_edits[psPrefixCount] = {};
    QLabel *m_labels[psPrefixCount] = {};
};

// Shows the dialog on the options (through RunModal); true when the user confirmed and the prefixes were
// written.
bool ShowAppOptions(TAppOption &options);

} // namespace senvara::shell
