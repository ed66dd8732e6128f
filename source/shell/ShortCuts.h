#pragma once
// Shortcut keys of the document modules: the file Conf/KeyInfo.INI beside the program, its manager (the
// builder's component ShortCuts), the dialog "快捷键设置" that edits it, and the key filter that hands a
// pressed key to the module form under the mouse cursor.
//
// The file:
//   [INFO]  COUNT=<number of the last module section>
//   [1] .. [COUNT]  ModName=<module name>, then one key text per action (AddRec ... LoadPurchasePlan)
// A key text is a key name as the dialog captures it ("F2", "Del", "A"), alone or after "Ctrl+", "Shift+" or
// "Alt+"; empty means no key. A section whose ModName is blank is skipped. Sections keep their numbers when
// the file is written again.
#include "shell/ModuleInterfaces.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QTabWidget;
class QPushButton;
class QWidget;

namespace senvara::platform {
class TIniFile;
}

namespace senvara::shell {

// One action of the document forms: its key in the file ("AddRec"), the name a lookup returns ("ADDREC") and
// the dialog's label; pages empty: every page shows it, else only the pages of those module names.
struct TShortCutAction {
    const char *key;
    const char *action;
    const char *label;
    QList<const char *> modules;
};
// In the order of comparison: when two actions of a module share a key, the earlier one is returned.
const QList<TShortCutAction> &ShortCutActions();
constexpr int kShortCutActionCount = 16;

// One page of the dialog: its caption and the module name the document forms ask under.
struct TShortCutModule {
    const char *page;
    const char *module;
};
const QList<TShortCutModule> &ShortCutModules();

// The file "$APPDIR/Conf/KeyInfo.INI".
QString KeyInfoFile();

// The key text of a key press: the key's name without modifiers, with "Shift+", "Ctrl+" or "Alt+" before it
// when exactly that one modifier is held. Empty for a modifier key itself, for two or more modifiers and for
// keys without a name.
QString ShortCutKeyText(int key, Qt::KeyboardModifiers modifiers);

// One module section.
class TKeyInfo {
public:
    QString Section; // the number of the section it was read from (or was given)
    QString ModName;
    std::array<QString, kShortCutActionCount> Keys; // in the order of ShortCutActions()
};

class TShortCutsMan : public QObject, public TIntfShortCuts {
    Q_OBJECT
public:
    explicit TShortCutsMan(QString fileName = KeyInfoFile(), QObject *parent = nullptr);
    ~TShortCutsMan() override;

    // Re-reads the file; false (no entries) when it does not exist.
    bool LoadKeyInfo();
    // Writes every entry to its own section and COUNT (raises platform::EIniFileError when it cannot write).
    void SaveKeyInfo();
    // The entry of that module (names compare without regard to case); reads the file first when the list is
    // empty. nullptr when the file has no section for it.
    TKeyInfo *GetKeyInfo(const QString &moduleName);
    // A new entry under the next free section number (written by the next SaveKeyInfo).
    TKeyInfo &AddKeyInfo(const QString &moduleName);
    void ClearKeyInfo();
    int Count() const { return int(m_entries.size()); }
    TKeyInfo &Entry(int i) const { return *m_entries[size_t(i)]; }
    const QString &FileName() const { return m_fileName; }

    // The action ("ADDREC" ...) of the key in that module, read from the file as it stands; empty when none.
    QString FindShortCutAction(const QString &moduleName, const QString &keyText) override;

private:
    QString m_fileName;
    std::unique_ptr<platform::TIniFile> m_ini;
    std::vector<std::unique_ptr<TKeyInfo>> m_entries;
    int m_lastSection = 0; // highest section number of the file (COUNT or a section read)
};

// "快捷键设置": one page per module with a key field per action of that page, "确定" and "取消".
class TShortCutsForm : public QDialog {
    Q_OBJECT
public:
    explicit TShortCutsForm(QWidget *parent = nullptr);
    ~TShortCutsForm() override;

    void SetShortCutsMan(TShortCutsMan *man) { m_man = man; }
    // The pages' fields from the manager's entries (a page without an entry stays empty).
    void LoadKeys();
    // The fields into the entries (a page that holds keys but has no section gets one), then the file.
    void SaveKeys();

    // The field of an action on a module's page (indexes of ShortCutModules / ShortCutActions); nullptr when
    // the page does not show that action.
    QLineEdit *Field(int module, int action) const;
    QTabWidget *pgcKeys = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnOKClick();

    TShortCutsMan *m_man = nullptr;
    std::vector<std::array<QLineEdit *, kShortCutActionCount>> m_fields;
};

// Opens the dialog on the manager; true when "确定" stored the keys.
bool ShowShortCutsDialog(TShortCutsMan &man);

// Installs, once, the application-wide filter that hands each key press (with a key text) to the module form
// under the mouse cursor (TModuleForm::ShortCutKey): only when that form sits in the window the key went to,
// and never while a popup menu or a modal dialog is open. A key the form used goes no further.
void InstallShortCutKeyFilter();

// The form's control of an action, pressed when it is enabled and visible; false otherwise.
bool PressShortCutControl(QAbstractButton *control);

} // namespace senvara::shell
