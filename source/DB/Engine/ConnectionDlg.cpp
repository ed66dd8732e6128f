/*
 * Lets the user edit, test and confirm a database connection string. LoadFrom spreads the string
 * over the fields of one of two pages, and ConnectionString builds a new one from the page of the
 * chosen provider. Nothing is stored or connected for the program here: the two free functions at
 * the end run the dialog and hand the resulting string to their caller. The test works on a
 * temporary connection and leaves the program's own as it is.
 */
#include "DB/Engine/ConnectionDlg.h"

#include "DB/Engine/InstAdoOp.h"
#include "platform/core/DialogButtons.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::db {

TConnectionDlg::TConnectionDlg(const QString &connectionString, QWidget *parent)
    : QDialog(parent), m_original(connectionString)
{
    setWindowTitle(QStringLiteral("数据库连接"));
    auto *top = new QVBoxLayout(this);
    m_failure = new QLabel(this);
    m_failure->setTextFormat(Qt::PlainText); // the database's own words
    m_failure->setObjectName(QStringLiteral("lblFailure"));
    m_failure->setWordWrap(true);
    m_failure->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));
    m_failure->hide();
    top->addWidget(m_failure);

    auto *providerRow = new QFormLayout;
    m_provider = new QComboBox(this);
    m_provider->setObjectName(QStringLiteral("cmbProvider"));
    // The order of the items is a rule: index 0 is SQLite and 1 is PostgreSQL here, in the stacked
    // pages, in LoadFrom and in ConnectionString. A new provider has to be added to all of them.
    m_provider->addItem(QStringLiteral("SQLite（本机数据文件）"));
    m_provider->addItem(QStringLiteral("PostgreSQL（数据库服务器）"));
    providerRow->addRow(QStringLiteral("数据库类型："), m_provider);
    top->addLayout(providerRow);

    m_pages = new QStackedWidget(this);
    // SQLite page
    auto *filePage = new QWidget(m_pages);
    auto *fileForm = new QFormLayout(filePage);
    auto *fileRow = new QHBoxLayout;
    m_file = new QLineEdit(filePage);
    m_file->setObjectName(QStringLiteral("edtFile"));
    auto *browse = new QPushButton(QStringLiteral("浏览..."), filePage);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    fileForm->addRow(QStringLiteral("数据文件："), fileRow);
    m_pages->addWidget(filePage);
    // Server page
    auto *serverPage = new QWidget(m_pages);
    auto *serverForm = new QFormLayout(serverPage);
    m_host = new QLineEdit(serverPage);
    m_host->setObjectName(QStringLiteral("edtHost"));
    m_port = new QSpinBox(serverPage);
    m_port->setObjectName(QStringLiteral("spnPort"));
    // The same range that ParseConnectionString accepts, so a port chosen here is not refused when
    // the string is read back. 5432 is PostgreSQL's usual port.
    m_port->setRange(1, 65535);
    m_port->setValue(5432);
    m_database = new QLineEdit(serverPage);
    m_database->setObjectName(QStringLiteral("edtDatabase"));
    m_user = new QLineEdit(serverPage);
    m_user->setObjectName(QStringLiteral("edtUser"));
    m_password = new QLineEdit(serverPage);
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    serverForm->addRow(QStringLiteral("服务器："), m_host);
    serverForm->addRow(QStringLiteral("端口："), m_port);
    serverForm->addRow(QStringLiteral("数据库："), m_database);
    serverForm->addRow(QStringLiteral("用户名："), m_user);
    serverForm->addRow(QStringLiteral("密码："), m_password);
    m_pages->addWidget(serverPage);
    top->addWidget(m_pages);
    // the settings shown (the stored ones, or the defaults) are replaced by what is typed
    for (QLineEdit *field : {m_file, m_host, m_database, m_user, m_password})
        SelectContentOnEntry(field);
    SelectContentOnEntry(m_port);

    QPushButton *ok = nullptr, *cancel = nullptr;
    QHBoxLayout *buttons =
        OkCancelButtons(this, ok, cancel, QStringLiteral("确定"), true, nullptr, QStringLiteral("btnOk"));
    auto *test = new QPushButton(QStringLiteral("测试连接"), this);
    test->setObjectName(QStringLiteral("btnTest"));
    buttons->insertWidget(0, test);
    top->addLayout(buttons);

    connect(m_provider, &QComboBox::currentIndexChanged, this, &TConnectionDlg::ProviderChanged);
    connect(browse, &QPushButton::clicked, this, &TConnectionDlg::Browse);
    connect(test, &QPushButton::clicked, this, [this] { TestConnection(); });
    // OK takes the fields as they stand, without testing them; DoConnect tries the returned string
    // itself.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Comes last because it writes into the widgets of both pages, which must exist by then.
    LoadFrom(connectionString);
}

void TConnectionDlg::LoadFrom(const QString &connectionString)
{
    const auto p = ParseConnectionString(connectionString);
    // A string that cannot be parsed is not reported here: the dialog opens on the SQLite page
    // with an empty file field, and the server page keeps its defaults.
    if (!p) {
        m_provider->setCurrentIndex(0);
        ProviderChanged(0);
        return;
    }
    m_otherKeys = p->otherKeys;
    if (p->provider == TConnectionParams::Provider::PostgreSQL) {
        m_provider->setCurrentIndex(1);
        m_host->setText(p->host);
        m_port->setValue(p->port);
        m_database->setText(p->database);
        m_user->setText(p->userName);
        m_password->setText(p->password);
    } else {
        m_provider->setCurrentIndex(0);
        // The file as this system writes paths ("$APPDIR\Data\..." is shown as the folder it stands for).
        m_storedFile = p->dataSource;
        // Kept exactly as put into the field, because ConnectionString compares the two to see
        // whether the user changed the file. With "$APPDIR\Data\ResourceDB.db" stored, the field
        // shows the full path; left alone it gives back the macro form, edited it gives the path
        // typed.
        m_shownFile = QDir::toNativeSeparators(p->sqliteFile());
        m_file->setText(m_shownFile);
        ShowWholeFile();
    }
    // Called directly because the combo box sends no signal when its index stays the same, as it
    // does for SQLite, the item current from the start.
    ProviderChanged(m_provider->currentIndex());
}

void TConnectionDlg::ProviderChanged(int index)
{
    // Any index but 1, including -1 for no selection, shows the file page, which matches the else
    // branch of ConnectionString.
    m_pages->setCurrentIndex(index == 1 ? 1 : 0);
}

void TConnectionDlg::Browse()
{
    // Passed in with the field's present text and read back as the chosen file; when the choice is
    // cancelled the field is left as it was.
    QString file = m_file->text();
    if (SelectOpenFile(file, QStringLiteral("数据文件 (*.db *.sqlite);;所有文件 (*)"), {},
                       QStringLiteral("选择数据文件"))) {
        m_file->setText(QDir::toNativeSeparators(file));
        ShowWholeFile();
    }
}

void TConnectionDlg::ShowWholeFile()
{
    const QString path = m_file->text();
    const QScreen *shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    // The upper limit for the field, 640 pixels when no screen is known. On a screen 1920 wide it
    // is 1280: a path needing 922 gets 922, one needing 1522 gets 1280. The limit is applied last,
    // so it also wins over the field's own minimum width.
    const int room = shownOn ? shownOn->availableGeometry().width() * 2 / 3 : 640;
    const int wanted = m_file->fontMetrics().horizontalAdvance(path) + 2 * m_file->fontMetrics().averageCharWidth() + 8;
    m_file->setMinimumWidth(std::min(std::max(wanted, m_file->minimumSizeHint().width()), room));
    m_file->setToolTip(PlainToolTip(path));
    m_file->setCursorPosition(0); // a long path shows its head (the drive and folders), not only its file name
}

QString TConnectionDlg::ConnectionString() const
{
    TConnectionParams p;
    // Only the chosen provider's fields go into the string. The other page keeps its text, so
    // switching back and forth loses nothing.
    if (m_provider->currentIndex() == 1) {
        p.provider = TConnectionParams::Provider::PostgreSQL;
        p.host = m_host->text().trimmed();
        p.port = m_port->value();
        p.database = m_database->text().trimmed();
        p.userName = m_user->text().trimmed();
        // Not trimmed like the other fields, since a space at either end can be part of a
        // password.
        p.password = m_password->text();
    } else {
        p.provider = TConnectionParams::Provider::SQLite;
        p.dataSource = m_file->text().trimmed();
        // An unchanged file keeps its stored form, so a folder macro keeps the installation movable.
        if (!m_storedFile.isEmpty() && p.dataSource == m_shownFile)
            p.dataSource = m_storedFile;
    }
    return BuildConnectionString(p);
}

bool TConnectionDlg::TestConnection()
{
    // a test opens only what is there: a data file that is missing is said, not made
    QString err = MissingDataFileText(ConnectionString());
    bool ok = false;
    if (err.isEmpty()) {
        // An operation of its own, with its own connection name, so the program's open connection
        // and its transactions are not touched. It connects on the calling thread, so the dialog
        // does not answer while a server is being waited for.
        TInstAdoOp probe;
        ok = probe.ConnectTo(ConnectionString(), &err);
        probe.Disconnect();
    }
    if (ok)
        HintBox(QStringLiteral("测试连接成功！"));
    else
        ErrorBox(QStringLiteral("测试连接失败：") + err);
    return ok;
}

void TConnectionDlg::SetFailure(const QString &text)
{
    m_failure->setText(text);
    // An empty text hides the label again, so it takes no room above the settings.
    m_failure->setVisible(!text.isEmpty());
}

bool EditConnectionAfterFailure(const QString &settings, const QString &failure, QString &edited, QWidget *parent)
{
    TConnectionDlg dlg(settings, parent);
    dlg.SetFailure(failure);
    // On cancel, edited is left untouched and false is returned; DoConnect then gives up
    // connecting.
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    edited = dlg.ConnectionString();
    return true;
}

// A cancel returns startFrom, so the caller cannot tell it from an OK without changes. At a first
// start DoConnect therefore goes on with the default connection even after a cancel.
QString EditConnectionString(const QString &startFrom, QWidget *parent)
{
    TConnectionDlg dlg(startFrom, parent);
    if (RunModal(dlg) == QDialog::Accepted)
        return dlg.ConnectionString();
    return startFrom;
}

} // namespace senvara::db
