/*
 * Maps key presses to named actions per document module, keeps the mapping in an ini file and
 * edits it in a tabbed dialog. A press passes the application filter, becomes a key text in
 * ShortCutKeyText and goes to the TModuleForm under the cursor; FindShortCutAction turns a module
 * name and key text into an action name. The dialog captures with the same ShortCutKeyText, so
 * stored and pressed texts agree. TKeyInfo::Keys and the dialog's fields are indexed by position
 * in the action table. TShortCutsMan owns the entries and destroys them on reload, so pointers to
 * them must not outlive a LoadKeyInfo or FindShortCutAction call.
 */
#include "shell/ShortCuts.h"

#include "platform/core/DialogButtons.h"
#include "platform/core/IniFile.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "shell/WorkspaceModule.h"
#include "util/PathUtils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace senvara::platform;
using namespace senvara::util;

namespace senvara::shell {

namespace {

const QString kInfoSection = QStringLiteral("INFO");
const QString kCountKey = QStringLiteral("COUNT");
const QString kNameKey = QStringLiteral("ModName");
const QColor kShortCutsDialogColour(213, 229, 250);

} // namespace

// The number of rows must equal kShortCutActionCount: the loops here index the rows up to that
// constant, and the dialog's constructor writes one array slot per row. Adding an action means
// changing both.
const QList<TShortCutAction> &ShortCutActions()
{
    // The stock-in page's "导入采购计划：" is kept under a key of its own, after the others, so what the
    // dialog captures is stored and the stock-in form's action is found.
    static const QList<TShortCutAction> actions = {
        {"AddRec", "ADDREC", "新增单据：", {}},
        {"ModifyRec", "MODIFYREC", "修改单据：", {}},
        {"SaveRec", "SAVEREC", "保存单据：", {}},
        {"CancelRec", "CANCELREC", "取消单据：", {}},
        {"PayRec", "PAYREC", "单据付款：", {"材料入库"}},
        {"Print4", "PRINT4", "打印A4：", {}},
        {"Print3", "PRINT3", "打印三联：", {}},
        {"AddRes", "ADDRES", "新增材料：", {}},
        {"DelRes", "DELRES", "删除材料：", {}},
        {"ResDirect", "RESDIRECT", "材料指引：", {}},
        {"LoadExcel", "LOADEXCEL", "导入Excel：", {}},
        {"ExportExcel", "EXPORTEXCEL", "导出Excel：", {}},
        {"SearchRec", "SEARCHREC", "查找单据：", {}},
        {"LoadPurchaseRequisition", "LOADPURCHASEREQUISITION", "导入申请采购单：", {"采购计划"}},
        {"LoadBudgetPlan", "LOADBUDGETPLAN", "导入预算计划：", {"采购计划", "采购合同"}},
        {"LoadPurchasePlan", "LOADPURCHASEPLAN", "导入采购计划：", {"材料入库"}},
    };
    return actions;
}

// The module text is what SaveKeys writes as ModName and what ShowsAction compares with the module
// lists of the actions, so it has to be spelled the same in both tables. The page text is just the
// tab's caption and can differ, as with "申请采购单" for the module "申请采购".
const QList<TShortCutModule> &ShortCutModules()
{
    static const QList<TShortCutModule> modules = {
        {"预算计划", "预算计划"},           {"申请采购单", "申请采购"},     {"采购计划", "采购计划"},
        {"采购合同", "采购合同"},           {"材料入库", "材料入库"},       {"材料退货", "材料退货"},
        {"领料出库", "领料出库"},           {"返料归库", "返料归库"},       {"材料调出", "材料调出"},
        {"材料调入", "材料调入"},           {"直进直出", "直进直出"},       {"材料损耗", "材料损耗"},
        {"甲供材入库", "甲供材料入库"},     {"甲供材退货", "甲供材料退货"}, {"甲供材出库", "甲供领料出库"},
        {"甲供材返料归库", "甲供返料归库"},
    };
    return modules;
}

QString KeyInfoFile()
{
    return ExpandPath(QStringLiteral("$APPDIR\\Conf\\KeyInfo.INI"));
}

QString ShortCutKeyText(int key, Qt::KeyboardModifiers modifiers)
{
    // A modifier or lock key pressed alone gives no text. Otherwise the Ctrl press that begins
    // Ctrl+S would already count as a key.
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_unknown:
    case 0: return QString();
    default: break;
    }
    // PortableText does not depend on the interface language, so a file written under one language
    // still matches under another.
    const QString name = QKeySequence(key).toString(QKeySequence::PortableText);
    if (name.isEmpty())
        return QString();
    // Other flags, such as the keypad modifier, are masked out so that a digit on the keypad gives
    // the same text as the one in the main row.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held == Qt::NoModifier)
        return name;
    if (held == Qt::ShiftModifier)
        return QStringLiteral("Shift+") + name;
    if (held == Qt::ControlModifier)
        return QStringLiteral("Ctrl+") + name;
    if (held == Qt::AltModifier)
        return QStringLiteral("Alt+") + name;
    // Reached with two or more modifiers, or with Meta alone. Ctrl+S gives "Ctrl+S", while
    // Ctrl+Shift+S ends here and gives an empty text.
    return QString();
}

// ---- manager ------------------------------------------------------------------------------------------------

TShortCutsMan::TShortCutsMan(QString fileName, QObject *parent) : QObject(parent), m_fileName(std::move(fileName))
{
    setObjectName(QStringLiteral("ShortCutsMan"));
}

TShortCutsMan::~TShortCutsMan() = default;

void TShortCutsMan::ClearKeyInfo()
{
    // Frees the entries, so pointers from GetKeyInfo and references from AddKeyInfo are invalid
    // from here on. The ini object is kept for the next read.
    m_entries.clear();
    m_lastSection = 0;
}

bool TShortCutsMan::LoadKeyInfo()
{
    ClearKeyInfo();
    if (!QFileInfo::exists(m_fileName))
        return false;
    // One ini object per file: it reads the file again only when the file changed since the last read.
    if (!m_ini || m_ini->FileName() != m_fileName)
        m_ini = std::make_unique<TIniFile>(m_fileName);
    const int count = m_ini->ReadInteger(kInfoSection, kCountKey, 0);
    // A negative COUNT is treated as 0, so numbering of new sections starts from 1 at the lowest.
    m_lastSection = std::max(count, 0);
    const QList<TShortCutAction> &actions = ShortCutActions();
    for (int n = 1; n <= count; ++n) {
        const QString section = QString::number(n);
        // One pass over the section's lines (key names compare without regard to case).
        const QStringList values = m_ini->ReadSectionValues(section);
        if (values.isEmpty())
            continue;
        QString name;
        std::array<QString, kShortCutActionCount> keys;
        for (const QString &line : values) {
            // The split is at the first equals sign, so a key text may contain one itself:
            // "AddRec=Ctrl+=" gives the key "AddRec" and the value "Ctrl+=".
            const int eq = line.indexOf(QLatin1Char('='));
            const QString key = line.left(eq);
            const QString value = line.mid(eq + 1);
            if (key.compare(kNameKey, Qt::CaseInsensitive) == 0) {
                name = value;
                continue;
            }
            for (int a = 0; a < kShortCutActionCount; ++a) {
                if (key.compare(QLatin1String(actions[a].key), Qt::CaseInsensitive) == 0) {
                    keys[size_t(a)] = value;
                    break;
                }
            }
        }
        // A skipped section still counts in m_lastSection. With COUNT=3 and a blank name in
        // section 2, the entries are 1 and 3 and the next new section is 4.
        if (name.trimmed().isEmpty())
            continue;
        auto info = std::make_unique<TKeyInfo>();
        info->Section = section;
        info->ModName = name;
        info->Keys = keys;
        m_entries.push_back(std::move(info));
    }
    return true;
}

void TShortCutsMan::SaveKeyInfo()
{
    if (!m_ini || m_ini->FileName() != m_fileName)
        m_ini = std::make_unique<TIniFile>(m_fileName);
    // COUNT covers the highest section written, so a blank section among them never hides the ones after it.
    int last = m_lastSection;
    // Starting from m_lastSection keeps COUNT from shrinking: entries in sections 1 and 3 of a
    // file with COUNT=5 write 5 again.
    for (const auto &info : m_entries)
        last = std::max(last, info->Section.toInt());
    m_ini->WriteInteger(kInfoSection, kCountKey, last);
    const QList<TShortCutAction> &actions = ShortCutActions();
    for (const auto &info : m_entries) {
        m_ini->WriteString(info->Section, kNameKey, info->ModName);
        // Actions without a key are written too, as empty values, so a key cleared in the dialog
        // replaces the old one in the file.
        for (int a = 0; a < kShortCutActionCount; ++a)
            m_ini->WriteString(info->Section, QLatin1String(actions[a].key), info->Keys[size_t(a)]);
    }
    m_ini->UpdateFile();
    // Set after UpdateFile, so a write that raises leaves the number as it was.
    m_lastSection = last;
}

TKeyInfo *TShortCutsMan::GetKeyInfo(const QString &moduleName)
{
    // An empty list is read again at every call, for example while the file has no usable section.
    // Once AddKeyInfo has added an entry this no longer happens, which is what preserves new
    // entries until they are saved.
    if (m_entries.empty())
        LoadKeyInfo();
    for (const auto &info : m_entries) {
        if (info->ModName.compare(moduleName, Qt::CaseInsensitive) == 0)
            return info.get();
    }
    return nullptr;
}

// Does not look for an existing entry of that module; SaveKeys asks GetKeyInfo first. The
// reference stays valid while further entries are added, because the vector holds pointers and not
// the entries themselves.
TKeyInfo &TShortCutsMan::AddKeyInfo(const QString &moduleName)
{
    for (const auto &info : m_entries)
        m_lastSection = std::max(m_lastSection, info->Section.toInt());
    // Past every section of the file, blank ones included, so no section is overwritten.
    if (m_ini)
        for (const QString &section : m_ini->ReadSections())
            m_lastSection = std::max(m_lastSection, section.toInt());
    auto info = std::make_unique<TKeyInfo>();
    info->Section = QString::number(++m_lastSection);
    info->ModName = moduleName;
    m_entries.push_back(std::move(info));
    return *m_entries.back();
}

QString TShortCutsMan::FindShortCutAction(const QString &moduleName, const QString &keyText)
{
    // The file as it stands, so a key saved in the dialog works at the next press.
    LoadKeyInfo();
    const QString key = keyText.toUpper();
    if (key.trimmed().isEmpty())
        return QString(); // "no key" never names an action
    const QString module = moduleName.toUpper();
    const QList<TShortCutAction> &actions = ShortCutActions();
    for (const auto &info : m_entries) {
        if (info->ModName.toUpper() != module)
            continue;
        // The first match in table order wins. If the section has no match the outer loop goes on,
        // so a second section with the same module name is searched as well.
        for (int a = 0; a < kShortCutActionCount; ++a) {
            if (info->Keys[size_t(a)].toUpper().trimmed() == key)
                return QLatin1String(actions[a].action);
        }
    }
    return QString();
}

// ---- dialog -------------------------------------------------------------------------------------------------

namespace {

// A key field: a key press shows the key's text; nothing can be typed. Backspace is no key; the clear button
// empties the field.
class TKeyEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // The base class is not called, so no character is inserted, and the event is accepted in
    // every case, so Return and Escape do not reach the dialog. A press without a key text, such
    // as Shift alone or Ctrl+Shift+S, leaves the field as it is.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Backspace) {
            event->accept();
            return;
        }
        const QString text = ShortCutKeyText(event->key(), event->modifiers());
        if (!text.isEmpty())
            setText(text);
        event->accept();
    }
    // Swallows text composed by an input method, which arrives without passing keyPressEvent.
    void inputMethodEvent(QInputMethodEvent *event) override { event->accept(); }
};

bool ShowsAction(const TShortCutAction &action, const char *module)
{
    if (action.modules.isEmpty())
        return true;
    // Compares the characters, since equal literals in the two tables need not share an address.
    return std::any_of(action.modules.begin(), action.modules.end(),
                       [module](const char *m) { return qstrcmp(m, module) == 0; });
}

} // namespace

TShortCutsForm::TShortCutsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ShortCutsForm"));
    setWindowTitle(QStringLiteral("快捷键设置"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    pgcKeys = new QTabWidget(this);
    pgcKeys->setObjectName(QStringLiteral("pgcKeys"));
    pgcKeys->setUsesScrollButtons(true);
    const QList<TShortCutAction> &actions = ShortCutActions();
    const QList<TShortCutModule> &modules = ShortCutModules();
    m_fields.resize(size_t(modules.size()));
    for (int m = 0; m < modules.size(); ++m) {
        auto *page = new QWidget(pgcKeys);
        auto *grid = new QGridLayout(page);
        grid->setHorizontalSpacing(8);
        int shown = 0;
        for (int a = 0; a < actions.size(); ++a) {
            // A null slot marks an action the page does not show. LoadKeys and SaveKeys skip these
            // slots.
            m_fields[size_t(m)][size_t(a)] = nullptr;
            if (!ShowsAction(actions[a], modules[m].module))
                continue;
            auto *edit = new TKeyEdit(page);
            // The name comes from the action alone and repeats on every page that shows it, so a
            // search by name has to start from the page. Field finds the edit by index.
            edit->setObjectName(QStringLiteral("edt") + QLatin1String(actions[a].key));
            edit->setClearButtonEnabled(true);
            edit->setMinimumWidth(130);
            auto *label = new QLabel(QString::fromUtf8(actions[a].label), page);
            label->setBuddy(edit);
            // two columns of fields
            grid->addWidget(label, shown / 2, (shown % 2) * 2, Qt::AlignRight);
            grid->addWidget(edit, shown / 2, (shown % 2) * 2 + 1);
            m_fields[size_t(m)][size_t(a)] = edit;
            ++shown;
        }
        // The row after the last field takes the spare height, so a page with few fields keeps
        // them at the top.
        grid->setRowStretch(grid->rowCount(), 1);
        pgcKeys->addTab(page, QString::fromUtf8(modules[m].page));
    }

    auto *buttonPanel = new QWidget(this);
    buttonPanel->setObjectName(QStringLiteral("pnlButtons"));
    // Fills in btnOK and btnCancel, so it has to come before the connections below.
    auto *buttons = OkCancelButtons(this, btnOK, btnCancel);
    buttonPanel->setLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pgcKeys);
    layout->addWidget(buttonPanel);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A key field takes Return and Escape as keys; the buttons close the dialog.
    btnOK->setAutoDefault(false);
    btnOK->setDefault(false);
}

TShortCutsForm::~TShortCutsForm() = default;

void TShortCutsForm::showEvent(QShowEvent *event)
{
    SetPanelColour(pgcKeys, kShortCutsDialogColour);
    // Finds the panel by the object name given in the constructor; the two must stay the same.
    SetPanelColour(findChild<QWidget *>(QStringLiteral("pnlButtons")), kShortCutsDialogColour);
    pgcKeys->setCurrentIndex(0);
    QDialog::showEvent(event);
}

QLineEdit *TShortCutsForm::Field(int module, int action) const
{
    if (module < 0 || module >= int(m_fields.size()) || action < 0 || action >= kShortCutActionCount)
        return nullptr;
    return m_fields[size_t(module)][size_t(action)];
}

void TShortCutsForm::LoadKeys()
{
    // Emptying the fields first keeps keys of an earlier load from staying on a page whose module
    // has no entry, or when no manager is set.
    for (auto &page : m_fields)
        for (QLineEdit *edit : page)
            if (edit)
                edit->clear();
    if (!m_man)
        return;
    const QList<TShortCutModule> &modules = ShortCutModules();
    for (int m = 0; m < modules.size(); ++m) {
        const TKeyInfo *info = m_man->GetKeyInfo(QString::fromUtf8(modules[m].module));
        if (!info)
            continue;
        for (int a = 0; a < kShortCutActionCount; ++a)
            if (QLineEdit *edit = Field(m, a))
                edit->setText(info->Keys[size_t(a)]);
    }
}

void TShortCutsForm::SaveKeys()
{
    if (!m_man)
        return;
    const QList<TShortCutModule> &modules = ShortCutModules();
    for (int m = 0; m < modules.size(); ++m) {
        const QString module = QString::fromUtf8(modules[m].module);
        // The pointer is used up before the next round, because a further GetKeyInfo call may
        // reload the list while it is empty.
        TKeyInfo *info = m_man->GetKeyInfo(module);
        if (!info) {
            // A page the user gave keys gets a section of its own; an empty one adds nothing to the file.
            bool any = false;
            for (int a = 0; a < kShortCutActionCount; ++a)
                any = any || (Field(m, a) && !Field(m, a)->text().trimmed().isEmpty());
            if (!any)
                continue;
            info = &m_man->AddKeyInfo(module);
        }
        for (int a = 0; a < kShortCutActionCount; ++a)
            if (QLineEdit *edit = Field(m, a))
                info->Keys[size_t(a)] = edit->text().trimmed();
    }
    m_man->SaveKeyInfo();
}

void TShortCutsForm::btnOKClick()
{
    // If saving raises an exception, accept is not reached, so the dialog stays open with the
    // user's input.
    SaveKeys();
    accept();
}

bool ShowShortCutsDialog(TShortCutsMan &man)
{
    TShortCutsForm dlg;
    dlg.SetShortCutsMan(&man);
    dlg.LoadKeys();
    return RunModal(dlg) == QDialog::Accepted;
}

// ---- delivery -------------------------------------------------------------------------------------------------

namespace {

class TShortCutKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Events of objects that are not widgets pass through here as well; this test is what
        // makes the cast below valid.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *receiver = static_cast<QWidget *>(watched);
        // Only the key's first delivery (to the focus widget, or the window when nothing has the focus), not
        // its way up through the parents.
        QWidget *first = QApplication::focusWidget();
        // An unaccepted key press is offered to the parents in turn, and the filter sees each of
        // those deliveries. Without this test one press could run an action several times.
        if (receiver != (first ? first : receiver->window()))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeat is left out so that holding a key down runs its action once.
        if (key->isAutoRepeat() || QApplication::activePopupWidget() || QApplication::activeModalWidget())
            return false;
        const QString text = ShortCutKeyText(key->key(), key->modifiers());
        if (text.isEmpty())
            return false;
        TModuleForm *form = nullptr;
        // Climbs from the widget under the cursor to the nearest enclosing module form, so the
        // innermost one is asked when forms are nested. The focus plays no part in choosing the
        // form.
        for (QWidget *w = QApplication::widgetAt(QCursor::pos()); w && !form; w = w->parentWidget())
            form = qobject_cast<TModuleForm *>(w);
        if (!form || form->window() != receiver->window())
            return false;
        bool used = false;
        QPointer<TModuleForm> guard(form);
        GuardUi([&] { used = guard && guard->ShortCutKey(text); });
        // Returning true stops the event before it reaches the focus widget; with false the key
        // acts there as usual, for example as typed text.
        return used;
    }
};

} // namespace

void InstallShortCutKeyFilter()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    const QString name = QStringLiteral("ShortCutKeyFilter");
    // The filter's object name is the mark that it is installed, so a second call does nothing.
    // Without a QApplication there is nothing to install on.
    if (!app || app->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    // The application is the parent and frees the filter.
    auto *filter = new TShortCutKeyFilter(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}

bool PressShortCutControl(QAbstractButton *control)
{
    // The visibility test is needed because click would also work on a hidden button. isVisible is
    // false too when a parent is hidden, as on a tab page that is not in front.
    if (!control || !control->isEnabled() || !control->isVisible())
        return false;
    control->click();
    return true;
}

} // namespace senvara::shell
