#pragma once
// The dialogs of the machinery register: "机械信息" (a machine) and "机械使用记录", "机械维修记录", "机械折旧记录",
// "机械其他费记录", "机械加油记录" (its records), one dialog built from the kind's row of fields (JXKinds.h).
//
// The record's values fill the boxes; "确定" runs the checks in the order of the fields (a blank mandatory field,
// a project typed instead of picked, a number that is no number, a text longer than its column, and for a new
// machine a number another machine holds), each refusal shown while the dialog stays open with everything typed;
// then the boxes go into the record and the manager stores it: "保存成功！" closes the dialog, a refused or failed
// save leaves it open. "取消" changes nothing.
#include "lease/machinery/JXKinds.h"

#include <QDialog>
#include <QHash>

class QLabel;
class QLineEdit;
class QPushButton;

namespace senvara::db {
class TIoObject;
}
namespace senvara::settlement {
class TPickedBox;
}

namespace senvara::machinery {

class TJXMan;

class TJXRecordDlg : public QDialog {
    Q_OBJECT
public:
    // record: the copy edited; opened: the stored record shown (nullptr: a new record).
    TJXRecordDlg(TJXMan &man, TJXKind kind, db::TIoObject &record, const db::TIoObject *opened,
                 QWidget *parent = nullptr);
    ~TJXRecordDlg() override;

    // Record to boxes (0) or boxes to record (1).
    void ExchangeRecord(int direction);
    // The checks of "确定", in order; true when all passed (else the message was shown).
    bool CheckInput();
    void btnOKClick();
    void btnGetProjectClick();
    // A look-up button: a value stored in the same column replaces the box's text.
    void LookUp(const TJXField &field);

    // The box of a field by its control name ("edtXMFZR", "dtpBeginDate", "cbbSource" ...), its label and its
    // look-up button (nullptr when it has none).
    QWidget *Control(const QString &name) const { return m_controls.value(name); }
    QLabel *Caption(const QString &name) const { return m_captions.value(name); }
    QPushButton *LookUpButton(const QString &name) const { return m_lookups.value(name); }
    // The project chosen with the picker (typing into its box forgets it).
    QString ChosenProNo() const;
    TJXKind Kind() const { return m_kind; }

    QLineEdit *edtProNo = nullptr; // the project's name (record dialogs)
    QPushButton *btnGetProject = nullptr;
    QPushButton *btnOK = nullptr;     // "确定"
    QPushButton *btnCancel = nullptr; // "取消"

private:
    QWidget *NewControl(const TJXField &field, QWidget *parent);
    void ShowFuelAmount();
    QString Text(const TJXField &field) const;
    void SetText(const TJXField &field, const QString &text);

    TJXMan &m_man;
    TJXKind m_kind;
    const TJXKindRow &m_row;
    db::TIoObject &m_record;
    const db::TIoObject *m_opened;
    bool m_isNew;
    settlement::TPickedBox *m_project = nullptr; // the record dialogs' project
    QHash<QString, QWidget *> m_controls;
    QHash<QString, QLabel *> m_captions;
    QHash<QString, QPushButton *> m_lookups;
};

// The kind's dialog run modally on the record (the manager's RunDialog): true when it stored the record.
bool EditJXRecord(TJXMan &man, TJXKind kind, db::TIoObject &record, const db::TIoObject *opened);

} // namespace senvara::machinery
