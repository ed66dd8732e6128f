#pragma once
// The connection dialog: provider (SQLite file or PostgreSQL server), its settings and "测试连接".
// Object names for tests: cmbProvider, edtFile, btnBrowse, edtHost, spnPort, edtDatabase, edtUser, edtPassword,
// btnTest, btnOk, btnCancel.
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

namespace senvara::db {

class TConnectionDlg : public QDialog {
    Q_OBJECT
public:
    explicit TConnectionDlg(const QString &connectionString, QWidget *parent = nullptr);
    // The string the dialog's fields give.
    QString ConnectionString() const;
    // Tries the fields' string on a connection of its own; shows the outcome. True when it connected. A SQLite
    // data file that is not there is said and not created.
    bool TestConnection();
    // After a failed connection: the dialog says what failed above the settings (label lblFailure).
    void SetFailure(const QString &text);

private:
    void LoadFrom(const QString &connectionString);
    void ProviderChanged(int index);
    void Browse();
    // The data file's field as wide as its path (within two thirds of the screen), its head shown where the path
    // still does not fit, the whole path in its tip.
    void ShowWholeFile();

    QString m_original;
    QString m_storedFile; // the data file as the connection string holds it
    QString m_shownFile;  // and as the field shows it
    QLabel *m_failure = nullptr;
    QStringList m_otherKeys;
    QComboBox *m_provider = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_file = nullptr;
    QLineEdit *m_host = nullptr;
    QSpinBox *m_port = nullptr;
    QLineEdit *m_database = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
};

} // namespace senvara::db
