/*
 * Reads and edits an ini file through a parsed copy of its lines held in memory. Reads and changes
 * first go through Load, which parses the file again when its time, size or inode differs from the
 * remembered stamp, and then search the copy. A change edits the copy and ends in Save, which
 * writes the whole file and remembers the new stamp. When Save fails it marks the copy as not
 * loaded and throws, so the next Load starts from the disk. The typed reads and writes convert to
 * and from text on top of ReadString and WriteString.
 */
#include "platform/core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sys/stat.h>

namespace senvara::platform {

namespace {

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The defaults stand for a file that cannot be examined. A missing file therefore compares equal
// to itself and is not parsed again on each read.
struct FileStamp {
    qint64 mtime = -1;
    qint64 size = -1;
    // A file replaced by renaming another over it gets a different inode, so the change is noticed
    // even when time and size happen to match.
    quint64 inode = 0;
};

FileStamp StampOf(const QString &fileName)
{
    FileStamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) == 0) {
        // Whole nanoseconds, so two writes within the same second can still be told apart where
        // the file system records that finely.
        s.mtime = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        s.size = st.st_size;
        s.inode = st.st_ino;
    }
    return s;
}

// Leaves out untouched on failure. "$1F" and "0x1F" both give 31. Hexadecimal is read as unsigned
// and then converted, so "0xFFFFFFFF" gives -1, while a decimal number beyond the range of int
// fails.
bool ParseInt(const QString &text, int &out)
{
    const QString t = text.trimmed();
    bool ok = false;
    int v = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = int(t.mid(2).toUInt(&ok, 16));
    else if (t.startsWith(QLatin1Char('$')))
        v = int(t.mid(1).toUInt(&ok, 16));
    else
        v = t.toInt(&ok, 10);
    if (ok)
        out = v;
    return ok;
}

} // namespace

TIniFile::TIniFile(const QString &fileName, TIniAccess access) : m_fileName(fileName), m_access(access) {}

// Rebuilds m_sections when the file has changed, so a Section or Line pointer obtained before a
// call must not be used after it.
void TIniFile::Load() const
{
    const FileStamp st = StampOf(m_fileName);
    if (m_loaded && st.mtime == m_stamp && st.size == m_size && st.inode == m_inode)
        return;
    m_sections.clear();
    // Section 0 is there even for a missing file: it takes the lines before the first header, and
    // the loops over named sections start at 1.
    m_sections.append(Section{});
    m_loaded = true;
    m_stamp = st.mtime;
    m_size = st.size;
    m_inode = st.inode;
    if (st.size < 0)
        return;
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QByteArray data = f.readAll();
    // The byte order mark would otherwise become part of the first line and hide a header or key
    // there.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = QString::fromUtf8(data);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (i == lines.size() - 1 && line.isEmpty())
            break; // the newline that ends the file
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            const qsizetype close = t.indexOf(QLatin1Char(']'));
            // A line such as "[abc" with no closing bracket is not a header and goes on to be
            // treated as an ordinary line.
            if (close > 0) {
                m_sections.append(Section{t.mid(1, close - 1).trimmed(), {}});
                continue;
            }
        }
        Line l;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The first "=" splits the line, so "url=a=b" has the key "url" and the value "a=b". A
        // line starting with ";" or "=" has no key.
        if (eq > 0 && !t.startsWith(QLatin1Char(';'))) {
            l.key = line.left(eq).trimmed();
            l.value = line.mid(eq + 1).trimmed();
        }
        // Also catches a line with only blanks before the "=". Kept raw, such lines survive the
        // next Save.
        if (l.key.isEmpty())
            l.raw = line;
        m_sections.last().lines.append(l);
    }
}

// Writes key lines as "key=value" without the blanks around either part, and keyless lines as they
// were read. Each line ends in a plain newline, whatever it ended in before.
void TIniFile::Save()
{
    QString text;
    for (int i = 0; i < m_sections.size(); ++i) {
        const Section &s = m_sections[i];
        // Section 0 has no header of its own.
        if (i > 0)
            text += QLatin1Char('[') + s.name + QStringLiteral("]\n");
        for (const Line &l : s.lines)
            text += (l.key.isEmpty() ? l.raw : l.key + QLatin1Char('=') + l.value) + QLatin1Char('\n');
    }
    const QFileInfo fi(m_fileName);
    // The result is not looked at here: if the folder cannot be made, opening the file fails and
    // raises the error.
    QDir().mkpath(fi.absolutePath());
    if (m_access == TIniAccess::OwnerOnly) {
        // The file is its owner's before the secret goes in: a new one is made 0600, an old one is made so (the
        // save keeps the permissions of the file it replaces, and writes into it where it cannot replace it). A
        // file that cannot be made so (another account's) is not written at all.
        constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // The results of making the file and of changing its permissions are dropped on purpose,
        // because the stat that follows decides by what is really on the disk.
        QFile made(m_fileName);
        if (!made.exists())
            (void)made.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly);
        else
            (void)made.setPermissions(kOwnerOnly);
        made.close();
        struct stat st {};
        // The mask covers the group and other bits: 0600 leaves 0 and passes, 0640 leaves 040 and
        // is refused.
        if (::stat(QFile::encodeName(m_fileName).constData(), &st) != 0 || (st.st_mode & 077) != 0) {
            m_loaded = false; // the next read shows what the disk holds, not the refused change
            throw EIniFileError(
                QStringLiteral("无法写入配置文件：%1（它不能设为只有本账号可读写，其中的密钥和密码不能写入）")
                    .arg(QDir::toNativeSeparators(m_fileName)));
        }
    }
    QSaveFile f(m_fileName);
    f.setDirectWriteFallback(true);
    // A write of 0 bytes is no failure, as the text may be empty. Until commit succeeds, a save
    // that goes through a temporary file leaves the old content in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        m_loaded = false; // the next read shows what the disk holds, not the failed change
        throw EIniFileError(QStringLiteral("无法写入配置文件：%1").arg(QDir::toNativeSeparators(m_fileName)));
    }
    // Without the new stamp the next Load would take this object's own write for a foreign change.
    const FileStamp st = StampOf(m_fileName);
    m_stamp = st.mtime;
    m_size = st.size;
    m_inode = st.inode;
}

// The first section of that name wins when the file holds several.
const TIniFile::Section *TIniFile::FindSection(const QString &name) const
{
    const QString n = name.trimmed();
    for (int i = 1; i < m_sections.size(); ++i)
        if (SameName(m_sections[i].name, n))
            return &m_sections[i];
    return nullptr;
}

TIniFile::Section *TIniFile::FindSection(const QString &name)
{
    // as_const selects the const overload; without it this function would call itself without end.
    return const_cast<Section *>(std::as_const(*this).FindSection(name));
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    Load();
    if (const Section *s = FindSection(section)) {
        const QString k = key.trimmed();
        // A key present with nothing after its "=" returns the empty text, not def.
        for (const Line &l : s->lines)
            if (!l.key.isEmpty() && SameName(l.key, k))
                return l.value;
    }
    return def;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // Picks up what others wrote since the last read; Save writes the whole copy and would
    // otherwise undo it.
    Load();
    const QString k = key.trimmed();
    if (k.isEmpty() || section.trimmed().isEmpty())
        throw EIniFileError(QStringLiteral("配置文件的节名和键名不能为空：%1").arg(m_fileName));
    Section *s = FindSection(section);
    if (!s) {
        m_sections.append(Section{section.trimmed(), {}});
        // Taken after the append, which may move the sections in memory.
        s = &m_sections.last();
    }
    Line *found = nullptr;
    for (Line &l : s->lines)
        if (!l.key.isEmpty() && SameName(l.key, k)) {
            found = &l;
            break;
        }
    const QString v = value.trimmed();
    if (found) {
        // Only the value changes, so the key keeps the spelling it has in the file.
        found->value = v;
    } else {
        // After the last key of the section, before trailing blank lines.
        qsizetype pos = s->lines.size();
        // With one key followed by two blank lines, pos goes from 3 to 1 and the new key lands
        // right below the old one.
        while (pos > 0 && s->lines[pos - 1].key.isEmpty() && s->lines[pos - 1].raw.trimmed().isEmpty())
            --pos;
        s->lines.insert(pos, Line{k, v, {}});
    }
    Save();
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    int v = def;
    // A missing key arrives as empty text, which is no number, so it ends in def as well.
    return ParseInt(ReadString(section, key), v) ? v : def;
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

// Numbers are tried first, then the words true and false in either case: "2" and "TRUE" give true,
// "yes" gives def.
bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    const QString t = ReadString(section, key).trimmed();
    int v = 0;
    if (ParseInt(t, v))
        return v != 0;
    if (SameName(t, QStringLiteral("true")))
        return true;
    if (SameName(t, QStringLiteral("false")))
        return false;
    return def;
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TIniFile::ReadFloat(const QString &section, const QString &key, double def) const
{
    bool ok = false;
    const double v = ReadString(section, key).trimmed().toDouble(&ok);
    return ok ? v : def;
}

void TIniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    // Fifteen significant digits keep 0.1 as "0.1". The conversions here and in ReadFloat use the
    // C locale, so the user's decimal sign has no effect.
    WriteString(section, key, QString::number(value, 'g', 15));
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    Load();
    QStringList out;
    if (const Section *s = FindSection(section))
        for (const Line &l : s->lines)
            if (!l.key.isEmpty())
                out << l.key;
    return out;
}

QStringList TIniFile::ReadSections() const
{
    Load();
    QStringList out;
    // A name that occurs twice in the file is listed twice.
    for (int i = 1; i < m_sections.size(); ++i)
        out << m_sections[i].name;
    return out;
}

QStringList TIniFile::ReadSectionValues(const QString &section) const
{
    Load();
    QStringList out;
    if (const Section *s = FindSection(section))
        for (const Line &l : s->lines)
            if (!l.key.isEmpty())
                out << l.key + QLatin1Char('=') + l.value;
    return out;
}

bool TIniFile::SectionExists(const QString &section) const
{
    Load();
    return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    return ReadSection(section).contains(key.trimmed(), Qt::CaseInsensitive);
}

// Nothing is written when the section or key is not found. The return right after Save also ends
// the loop over the list just changed.
void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    Load();
    Section *s = FindSection(section);
    if (!s)
        return;
    const QString k = key.trimmed();
    for (qsizetype i = 0; i < s->lines.size(); ++i)
        if (!s->lines[i].key.isEmpty() && SameName(s->lines[i].key, k)) {
            s->lines.removeAt(i);
            Save();
            return;
        }
}

void TIniFile::EraseSection(const QString &section)
{
    Load();
    bool changed = false;
    // Goes backwards so that a removal does not shift sections still to be checked. All sections
    // of that name go, with one Save at the end.
    for (qsizetype i = m_sections.size() - 1; i >= 1; --i)
        if (SameName(m_sections[i].name, section.trimmed())) {
            m_sections.removeAt(i);
            changed = true;
        }
    if (changed)
        Save();
}

} // namespace senvara::platform
