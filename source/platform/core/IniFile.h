#pragma once
// Ini files of the program (Conf/*.ini). UTF-8 text; section and key names are matched without regard to
// case; keys may hold spaces; values are kept verbatim (no escaping, no splitting at commas, only surrounding
// blanks trimmed). Order of sections and keys is kept. Every write goes straight to disk; every read sees what
// another TIniFile (or another process) wrote to the same file. A missing file reads as empty; unreadable
// lines are ignored. A failed write raises EIniFileError.
#include <QString>
#include <QStringList>
#include <QVector>
#include <stdexcept>

namespace senvara::platform {

class EIniFileError : public std::runtime_error {
public:
    explicit EIniFileError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Who may read what a write leaves. Shared: a new file follows the umask, an old one keeps its permissions.
// OwnerOnly, for a file that holds a secret: every write leaves the file readable and writable by its owner only
// (0600), new or old; a new file is made so before a byte of it is written, and a file that cannot be made so
// (one of another account) is not written: the write raises EIniFileError and the file stays as it was.
enum class TIniAccess { Shared, OwnerOnly };

class TIniFile {
public:
    explicit TIniFile(const QString &fileName, TIniAccess access = TIniAccess::Shared);

    const QString &FileName() const { return m_fileName; }

    QString ReadString(const QString &section, const QString &key, const QString &def = {}) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    // Decimal, or hexadecimal with a "0x"/"$" prefix; def when missing or not a number.
    int ReadInteger(const QString &section, const QString &key, int def = 0) const;
    void WriteInteger(const QString &section, const QString &key, int value);
    // Stored as "1"/"0"; any non-zero number reads as true; def when missing or not a number.
    bool ReadBool(const QString &section, const QString &key, bool def = false) const;
    void WriteBool(const QString &section, const QString &key, bool value);
    // Decimal point "."; def when missing or not a number.
    double ReadFloat(const QString &section, const QString &key, double def = 0) const;
    void WriteFloat(const QString &section, const QString &key, double value);

    QStringList ReadSection(const QString &section) const;       // key names, in file order
    QStringList ReadSections() const;                            // section names, in file order
    QStringList ReadSectionValues(const QString &section) const; // "key=value", in file order
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    void DeleteKey(const QString &section, const QString &key);
    void EraseSection(const QString &section);
    // Writes are immediate; kept for callers that flush explicitly.
    void UpdateFile() {}

private:
    struct Line {
        QString key; // empty for comment / blank / unparsable lines
        QString value;
        QString raw; // the line as read, for lines without a key
    };
    struct Section {
        QString name;
        QVector<Line> lines;
    };
    void Load() const;
    void Save();
    const Section *FindSection(const QString &name) const;
    Section *FindSection(const QString &name);

    QString m_fileName;
    TIniAccess m_access;
    mutable QVector<Section> m_sections; // m_sections[0] holds lines before the first section (name empty)
    mutable bool m_loaded = false;
    mutable qint64 m_stamp = -1;
    mutable qint64 m_size = -1;
    mutable quint64 m_inode = 0;
};

} // namespace senvara::platform
