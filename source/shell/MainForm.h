#pragma once
// The main window: command pages of buttons, the client panel that holds the tab host, and the status bar
// with the operator. Buttons are shown by the user's rights; a command whose module is not part of this build
// is not created at all.
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <memory>

class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;
class QGroupBox;
namespace senvara::organisation {
class TRightsControlList;
}

namespace senvara::shell {

class TAppBuilder;
struct TMainCommand;
struct TPopupItem;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // The builder (when given) learns the window's rights list at once, before the login.
    explicit TMainForm(TAppBuilder *builder = nullptr, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Wiring after a successful TAppBuilder::Initialize.
    void SetBuilder(TAppBuilder *builder);
    TAppBuilder *Builder() const { return m_builder; }

    // 1 after a project was opened, 0 when every tab was closed.
    void ProjectStateChanged(int open);
    bool ProjectOpen() const { return m_projectOpen; }
    // The form-shown hook: recolours a form the first time it is shown.
    void FormShown(QWidget *form);
    void AddRightsList(QList<senvara::organisation::TRightsControlList *> &lists);
    void ShowOperator();

    // Widgets by name for the command surface (tests drive them).
    QTabWidget *ToolBarPages() const { return pgcToolBar; }
    QToolButton *Button(const QString &name) const { return m_buttons.value(name); }
    QWidget *ClientPanel() const { return pnlClient; }
    QString StatusText(int panel) const;
    int PageIndex(const QString &caption) const;
    bool PostLoginDone() const { return !m_postLoginPending; }
    senvara::organisation::TRightsControlList &Rights() { return *m_rights; }

    // Runs the named command of a button (through the UI guard).
    void RunCommand(const QString &name);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void RegisterRights();
    void BuildCommandSurface();
    bool CommandAvailable(const TMainCommand &cmd) const;
    bool PopupItemAvailable(const TPopupItem &item) const;
    void CommandClicked(const TMainCommand &cmd);
    void FillSubmenu(const QString &name, QMenu *menu);
    void ApplyRights();
    void ToolBarPageChanged(int index);
    void RunPostLoginWork();
    void FirstActivation();

    TAppBuilder *m_builder = nullptr;
    QPointer<TAppBuilder> m_wiredBuilder;
    QWidget *pnlTop = nullptr;
    QTabWidget *pgcToolBar = nullptr;
    QWidget *pnlTopRight = nullptr;
    QWidget *pnlClient = nullptr;
    QList<QLabel *> m_statusPanels;
    QHash<QString, QToolButton *> m_buttons;
    QHash<QString, QString> m_buttonRights; // button name -> rights code
    QHash<QString, QGroupBox *> m_groups;   // "page/group" -> group box
    QHash<QString, QMenu *> m_popups;
    QList<QPointer<QWidget>> m_recoloured;
    std::unique_ptr<senvara::organisation::TRightsControlList> m_rights;
    bool m_postLoginPending = false;
    bool m_projectListPending = false;
    bool m_projectOpen = false;
    bool m_revertingPage = false;
    int m_previousPage = 0;
};

} // namespace senvara::shell
