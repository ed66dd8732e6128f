#include "platform/data/DataSet.h"

#include "platform/data/DataSetValues.h"

#include <QFile>
#include <QIODevice>
#include <QMultiHash>
#include <algorithm>
#include <limits>
#include <numeric>

namespace senvara::platform {

using namespace dsvalues;

// ---------------------------------------------------------------------------------------------------------------
// hash index used by Locate

struct TDataSet::HashIndex {
    std::vector<int> cols;
    bool ci = false;
    QMultiHash<QString, int> map;
};

namespace {
const QVariant kNull;

struct FilterRecGuard {
    const TDataSet *ds;
    int &slot;
    int saved;
    FilterRecGuard(const TDataSet *d, int &s, int rec) : ds(d), slot(s), saved(s) { slot = rec; }
    ~FilterRecGuard() { slot = saved; }
};

// The value converted to the field's type; a value that cannot be converted raises the field's error.
QVariant CoerceField(TFieldType type, const QVariant &v, const QString &fieldName)
{
    QVariant out;
    QString err;
    if (!Coerce(type, v, out, &err))
        throw EDataSetError(QStringLiteral("字段“%1”：%2").arg(fieldName, err));
    return out;
}
} // namespace

QString FieldTypeName(TFieldType t)
{
    switch (t) {
    case TFieldType::Unknown: return QStringLiteral("Unknown");
    case TFieldType::String: return QStringLiteral("String");
    case TFieldType::Memo: return QStringLiteral("Memo");
    case TFieldType::Integer: return QStringLiteral("Integer");
    case TFieldType::LargeInt: return QStringLiteral("LargeInt");
    case TFieldType::Float: return QStringLiteral("Float");
    case TFieldType::Currency: return QStringLiteral("Currency");
    case TFieldType::Boolean: return QStringLiteral("Boolean");
    case TFieldType::DateTime: return QStringLiteral("DateTime");
    case TFieldType::Blob: return QStringLiteral("Blob");
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------------------------
// TField

const QString &TField::FieldName() const
{
    return m_ds->m_defs.at(size_t(m_index)).Name;
}
TFieldType TField::DataType() const
{
    return m_ds->m_defs.at(size_t(m_index)).DataType;
}
int TField::Size() const
{
    return m_ds->m_defs.at(size_t(m_index)).Size;
}

QVariant TField::AsVariant() const
{
    return m_ds->CurrentCell(m_index);
}

bool TField::IsNull() const
{
    const auto ref = m_ds->CurrentRef(m_index);
    if (ref.buffer)
        return ref.buffer->isNull();
    return ref.rec < 0 || m_ds->m_cols[size_t(m_index)].IsNull(size_t(ref.rec));
}

QString TField::AsString() const
{
    const auto ref = m_ds->CurrentRef(m_index);
    if (!ref.buffer) {
        if (ref.rec < 0)
            return QString();
        const TDataColumn &col = m_ds->m_cols[size_t(m_index)];
        if (col.IsNull(size_t(ref.rec)))
            return QString();
        if (col.IsTextual())
            return col.TextAt(size_t(ref.rec)).toString();
        return ToDisplayString(col.Type(), col.Get(size_t(ref.rec)));
    }
    return ToDisplayString(DataType(), *ref.buffer);
}

bool TField::TextView(QStringView &text) const
{
    const auto ref = m_ds->CurrentRef(m_index);
    if (ref.buffer || ref.rec < 0)
        return false;
    const TDataColumn &col = m_ds->m_cols[size_t(m_index)];
    if (!col.IsTextual() || col.IsNull(size_t(ref.rec)))
        return false;
    text = col.TextAt(size_t(ref.rec));
    return true;
}

int TField::AsInteger() const
{
    const qint64 v = AsLargeInt();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EDataSetError(QStringLiteral("字段“%1”的值 %2 超出整数范围").arg(FieldName()).arg(v));
    return int(v);
}

qint64 TField::AsLargeInt() const
{
    const auto ref = m_ds->CurrentRef(m_index);
    QVariant v;
    if (ref.buffer) {
        v = *ref.buffer;
    } else {
        if (ref.rec < 0)
            return 0;
        const TDataColumn &col = m_ds->m_cols[size_t(m_index)];
        if (col.IsNull(size_t(ref.rec)))
            return 0;
        if (col.IsIntegral() && col.Type() != TFieldType::DateTime)
            return col.IntAt(size_t(ref.rec));
        if (col.IsFloat())
            return qRound64(col.FloatAt(size_t(ref.rec)));
        v = col.Get(size_t(ref.rec));
    }
    if (v.isNull())
        return 0;
    switch (DataType()) {
    case TFieldType::Integer:
    case TFieldType::LargeInt: return v.toLongLong();
    case TFieldType::Float:
    case TFieldType::Currency: return qRound64(v.toDouble());
    case TFieldType::Boolean: return v.toBool() ? 1 : 0;
    default: break;
    }
    return CoerceField(TFieldType::LargeInt, v, FieldName()).toLongLong();
}

double TField::AsFloat() const
{
    const auto ref = m_ds->CurrentRef(m_index);
    QVariant v;
    if (ref.buffer) {
        v = *ref.buffer;
    } else {
        if (ref.rec < 0)
            return 0.0;
        const TDataColumn &col = m_ds->m_cols[size_t(m_index)];
        if (col.IsNull(size_t(ref.rec)))
            return 0.0;
        if (col.IsFloat())
            return col.FloatAt(size_t(ref.rec));
        if (col.IsIntegral() && col.Type() != TFieldType::DateTime)
            return double(col.IntAt(size_t(ref.rec)));
        v = col.Get(size_t(ref.rec));
    }
    if (v.isNull())
        return 0.0;
    switch (DataType()) {
    case TFieldType::Integer:
    case TFieldType::LargeInt:
    case TFieldType::Float:
    case TFieldType::Currency: return v.toDouble();
    case TFieldType::Boolean: return v.toBool() ? 1.0 : 0.0;
    default: break;
    }
    return CoerceField(TFieldType::Float, v, FieldName()).toDouble();
}

bool TField::AsBoolean() const
{
    const QVariant v = AsVariant();
    if (v.isNull())
        return false;
    return CoerceField(TFieldType::Boolean, v, FieldName()).toBool();
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = AsVariant();
    if (v.isNull())
        return QDateTime();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QString)
        return ParseDateTime(v.toString());
    QVariant out;
    if (!Coerce(TFieldType::DateTime, v, out, nullptr))
        return QDateTime();
    return out.toDateTime();
}

QDate TField::AsDate() const
{
    const auto ref = m_ds->CurrentRef(m_index);
    if (!ref.buffer && ref.rec >= 0) {
        const TDataColumn &col = m_ds->m_cols[size_t(m_index)];
        if (col.Type() == TFieldType::DateTime)
            return col.IsNull(size_t(ref.rec)) ? QDate() : TDataColumn::DateOfWall(col.IntAt(size_t(ref.rec)));
    }
    return AsDateTime().date();
}

QByteArray TField::AsBytes() const
{
    const QVariant v = AsVariant();
    if (v.isNull())
        return QByteArray();
    if (v.metaType().id() == QMetaType::QByteArray)
        return v.toByteArray();
    return AsString().toUtf8();
}

void TField::SetAsVariant(const QVariant &v) const
{
    m_ds->SetFieldValue(m_index, v);
}
void TField::SetAsString(const QString &v) const
{
    m_ds->SetFieldValue(m_index, QVariant(v));
}
void TField::SetAsInteger(int v) const
{
    m_ds->SetFieldValue(m_index, QVariant(v));
}
void TField::SetAsLargeInt(qint64 v) const
{
    m_ds->SetFieldValue(m_index, QVariant(qlonglong(v)));
}
void TField::SetAsFloat(double v) const
{
    m_ds->SetFieldValue(m_index, QVariant(v));
}
void TField::SetAsBoolean(bool v) const
{
    m_ds->SetFieldValue(m_index, QVariant(v));
}
void TField::SetAsDateTime(const QDateTime &v) const
{
    m_ds->SetFieldValue(m_index, v.isValid() ? QVariant(v) : QVariant());
}
void TField::SetAsBytes(const QByteArray &v) const
{
    m_ds->SetFieldValue(m_index, QVariant(v));
}
void TField::Clear() const
{
    m_ds->SetFieldValue(m_index, QVariant());
}

void TField::LoadFromStream(QIODevice &in) const
{
    SetAsBytes(in.readAll());
}
void TField::SaveToStream(QIODevice &out) const
{
    const QByteArray b = AsBytes();
    if (out.write(b) != b.size())
        throw EDataSetError(QStringLiteral("写入字段“%1”的数据失败：%2").arg(FieldName(), out.errorString()));
}
bool TField::LoadFromFile(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    LoadFromStream(f);
    return true;
}
bool TField::SaveToFile(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray b = AsBytes();
    return f.write(b) == b.size() && f.flush();
}

// ---------------------------------------------------------------------------------------------------------------
// TDataSet: structure and life cycle

TDataSet::TDataSet() = default;
TDataSet::~TDataSet() = default;

int TDataSet::AddField(const QString &name, TFieldType type, int size)
{
    const QString key = name.trimmed().toUpper();
    if (key.isEmpty())
        throw EDataSetError(QStringLiteral("字段名不能为空"));
    if (m_nameIndex.contains(key))
        throw EDataSetError(QStringLiteral("字段“%1”重复").arg(name));
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        throw EDataSetError(QStringLiteral("数据集正在编辑，不能增加字段“%1”").arg(name));
    const size_t oldCount = m_defs.size();
    m_cols.emplace_back(type);
    m_cols.back().AddRows(m_alive.size());
    m_defs.push_back(TFieldDef{name.trimmed(), type, size});
    m_nameIndex.insert(key, int(oldCount));
    m_hashIndexes.clear();
    return int(oldCount);
}

int TDataSet::FindField(const QString &name) const
{
    // Callers mostly write names in upper case already: try that before making an upper-case copy.
    auto it = m_nameIndex.constFind(name);
    if (it != m_nameIndex.constEnd())
        return it.value();
    it = m_nameIndex.constFind(name.toUpper());
    if (it != m_nameIndex.constEnd())
        return it.value();
    const QString t = name.trimmed().toUpper();
    it = m_nameIndex.constFind(t);
    return it == m_nameIndex.constEnd() ? -1 : it.value();
}

int TDataSet::FieldIndexOrThrow(const QString &name) const
{
    const int i = FindField(name);
    if (i < 0)
        throw EDataSetError(QStringLiteral("字段“%1”不存在").arg(name));
    return i;
}

void TDataSet::ClearFields()
{
    Close();
    m_defs.clear();
    m_cols.clear();
    m_nameIndex.clear();
    m_sortFields.clear();
    m_indexFieldNames.clear();
    m_filterRoot.reset();
    m_filterText.clear();
}

QStringList TDataSet::FieldNames() const
{
    QStringList out;
    out.reserve(int(m_defs.size()));
    for (const auto &d : m_defs)
        out << d.Name;
    return out;
}

void TDataSet::DropRecords()
{
    for (auto &c : m_cols)
        c.Clear();
    m_alive.clear();
    m_order.clear();
    m_view.clear();
    m_viewPos.clear();
    m_viewPosValid = false;
    m_liveCount = 0;
    ++m_generation;
    m_hashIndexes.clear();
    m_buffer.clear();
    m_editRec = -1;
    m_pos = -1;
    m_eof = m_bof = true;
}

void TDataSet::CreateDataSet()
{
    if (m_defs.empty())
        throw EDataSetError(QStringLiteral("无法创建数据集：没有字段定义"));
    DropRecords();
    m_state = TDataSetState::dsBrowse;
    if (OnAfterOpen)
        OnAfterOpen(*this);
}

void TDataSet::Open()
{
    if (Active())
        return;
    if (m_defs.empty())
        throw EDataSetError(QStringLiteral("无法打开数据集：没有字段定义"));
    m_state = TDataSetState::dsBrowse;
    RebuildView();
    First();
    if (OnAfterOpen)
        OnAfterOpen(*this);
}

void TDataSet::Close()
{
    DropRecords();
    m_state = TDataSetState::dsInactive;
}

void TDataSet::EmptyDataSet()
{
    CheckActive();
    DropRecords();
    m_state = TDataSetState::dsBrowse;
    DoAfterScroll();
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDataSetError(QStringLiteral("数据集未打开，不能执行此操作"));
}

void TDataSet::CheckBrowse()
{
    CheckActive();
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        Post();
}

// ---------------------------------------------------------------------------------------------------------------
// cursor

void TDataSet::DoAfterScroll()
{
    if (m_disableCount == 0 && OnAfterScroll)
        OnAfterScroll(*this);
}

void TDataSet::EnableControls()
{
    if (m_disableCount > 0)
        --m_disableCount;
}

void TDataSet::First()
{
    CheckBrowse();
    m_pos = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckBrowse();
    m_pos = int(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.empty();
    DoAfterScroll();
}

void TDataSet::Next()
{
    CheckBrowse();
    if (m_eof)
        return;
    MoveBy(1);
}

void TDataSet::Prior()
{
    CheckBrowse();
    if (m_bof)
        return;
    MoveBy(-1);
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowse();
    const int n = int(m_view.size());
    if (n == 0) {
        m_eof = m_bof = true;
        return 0;
    }
    if (distance == 0)
        return 0;
    const int from = m_pos < 0 ? 0 : m_pos;
    int to = from + distance;
    m_eof = m_bof = false;
    if (to >= n) {
        to = n - 1;
        m_eof = true;
    } else if (to < 0) {
        to = 0;
        m_bof = true;
    }
    m_pos = to;
    if (to != from)
        DoAfterScroll();
    return to - from;
}

int TDataSet::RecNo() const
{
    if (m_state == TDataSetState::dsInsert || m_pos < 0 || m_pos >= int(m_view.size()))
        return -1;
    return m_pos + 1;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckBrowse();
    if (m_view.empty())
        return;
    m_pos = std::clamp(recNo, 1, int(m_view.size())) - 1;
    m_eof = m_bof = false;
    DoAfterScroll();
}

int TDataSet::RecordCount() const
{
    return int(m_view.size());
}

bool TDataSet::IsEmpty() const
{
    return m_view.empty() && m_state != TDataSetState::dsInsert;
}

int TDataSet::CurrentRecordId() const
{
    if (m_filterRec >= 0)
        return m_filterRec;
    if (m_pos >= 0 && m_pos < int(m_view.size()))
        return m_view[size_t(m_pos)];
    return -1;
}

TDataSet::CellRef TDataSet::CurrentRef(int col) const
{
    if (col < 0 || col >= int(m_defs.size()))
        throw EDataSetError(QStringLiteral("字段序号 %1 超出范围").arg(col));
    CellRef ref;
    if (m_filterRec < 0 && (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)) {
        if (m_bufferSet[size_t(col)])
            ref.buffer = &m_buffer[size_t(col)];
        else
            ref.rec = m_state == TDataSetState::dsEdit ? m_editRec : -1;
        return ref;
    }
    ref.rec = CurrentRecordId();
    if (ref.rec < 0 && !Active())
        CheckActive();
    return ref;
}

QVariant TDataSet::CurrentCell(int index) const
{
    const CellRef ref = CurrentRef(index);
    if (ref.buffer)
        return *ref.buffer;
    if (ref.rec < 0)
        return QVariant();
    return m_cols[size_t(index)].Get(size_t(ref.rec));
}

// ---------------------------------------------------------------------------------------------------------------
// values

TField TDataSet::FieldByName(const QString &name) const
{
    return TField(const_cast<TDataSet *>(this), FieldIndexOrThrow(name));
}

TField TDataSet::Fields(int index) const
{
    if (index < 0 || index >= int(m_defs.size()))
        throw EDataSetError(QStringLiteral("字段序号 %1 超出范围").arg(index));
    return TField(const_cast<TDataSet *>(this), index);
}

QVariant TDataSet::Value(int index) const
{
    return CurrentCell(index);
}

void TDataSet::SetValue(int index, const QVariant &v)
{
    if (index < 0 || index >= int(m_defs.size()))
        throw EDataSetError(QStringLiteral("字段序号 %1 超出范围").arg(index));
    SetFieldValue(index, v);
}

QVariant TDataSet::FieldValues(const QString &names) const
{
    const QStringList parts = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (parts.size() == 1)
        return Value(parts.first().trimmed());
    QVariantList out;
    for (const QString &p : parts)
        out << Value(p.trimmed());
    return out;
}

void TDataSet::SetFieldValue(int col, const QVariant &v)
{
    CheckActive();
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        throw EDataSetError(QStringLiteral("数据集不在编辑状态，不能修改字段“%1”").arg(m_defs[size_t(col)].Name));
    m_buffer[size_t(col)] = CoerceField(m_defs[size_t(col)].DataType, v, m_defs[size_t(col)].Name);
    m_bufferSet[size_t(col)] = 1;
    m_modified = true;
}

// ---------------------------------------------------------------------------------------------------------------
// editing

int TDataSet::NewRecordId()
{
    const int id = int(m_alive.size());
    m_alive.push_back(1);
    for (auto &c : m_cols)
        c.AddRows(1);
    ++m_liveCount;
    return id;
}

void TDataSet::Append()
{
    CheckBrowse();
    m_buffer.assign(m_defs.size(), QVariant());
    m_bufferSet.assign(m_defs.size(), 0);
    m_state = TDataSetState::dsInsert;
    m_insertPos = -2;
    m_editRec = -1;
    m_modified = false;
    m_eof = true;
    if (OnNewRecord)
        OnNewRecord(*this);
}

void TDataSet::Insert()
{
    CheckBrowse();
    m_buffer.assign(m_defs.size(), QVariant());
    m_bufferSet.assign(m_defs.size(), 0);
    m_state = TDataSetState::dsInsert;
    m_insertPos = m_pos < 0 ? 0 : m_pos;
    m_editRec = -1;
    m_modified = false;
    if (OnNewRecord)
        OnNewRecord(*this);
}

void TDataSet::Edit()
{
    CheckActive();
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        return;
    if (m_view.empty()) {
        Insert();
        return;
    }
    m_editRec = m_view[size_t(m_pos < 0 ? 0 : m_pos)];
    m_buffer.assign(m_defs.size(), QVariant());
    m_bufferSet.assign(m_defs.size(), 0);
    m_state = TDataSetState::dsEdit;
    m_modified = false;
}

void TDataSet::Post()
{
    CheckActive();
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    if (OnBeforePost)
        OnBeforePost(*this);
    const bool inserting = m_state == TDataSetState::dsInsert;
    int rec;
    int oldPos = m_pos;
    if (inserting) {
        // the natural order follows Insert's position
        rec = NewRecordId();
        if (m_insertPos == -2 || m_pos < 0 || m_pos >= int(m_view.size())) {
            m_order.push_back(rec);
        } else {
            const int before = m_view[size_t(m_pos)];
            auto it = std::find(m_order.begin(), m_order.end(), before);
            m_order.insert(it, rec);
        }
        for (size_t c = 0; c < m_defs.size(); ++c)
            if (m_bufferSet[c])
                m_cols[c].Set(size_t(rec), m_buffer[c]);
        IndexAdd(rec);
    } else {
        rec = m_editRec;
        IndexRemove(rec);
        for (size_t c = 0; c < m_defs.size(); ++c)
            if (m_bufferSet[c])
                m_cols[c].Set(size_t(rec), m_buffer[c]);
        IndexAdd(rec);
    }
    m_buffer.clear();
    m_state = TDataSetState::dsBrowse;
    m_editRec = -1;
    m_modified = false;

    // Place the record in the view.
    const bool visible = !m_filtered || PassesFilter(rec);
    if (!inserting) {
        const bool sorted = !m_sortFields.empty();
        const int cur = oldPos;
        if (visible && !sorted && cur >= 0 && cur < int(m_view.size()) && m_view[size_t(cur)] == rec) {
            // stays where it is
        } else {
            if (cur >= 0 && cur < int(m_view.size()) && m_view[size_t(cur)] == rec) {
                m_view.erase(m_view.begin() + cur);
                m_viewPosValid = false;
            }
            if (visible) {
                m_pos = PlaceRecordInView(rec, cur);
            } else {
                m_pos = std::min(cur, int(m_view.size()) - 1);
            }
        }
    } else if (visible) {
        m_pos = PlaceRecordInView(rec, m_insertPos == -2 ? -2 : oldPos);
    } else {
        m_pos = std::min(std::max(oldPos, 0), int(m_view.size()) - 1);
    }
    m_eof = m_view.empty();
    m_bof = m_view.empty();
    if (OnAfterPost)
        OnAfterPost(*this);
}

int TDataSet::PlaceRecordInView(int rec, int preferredPos)
{
    int pos;
    if (!m_sortFields.empty()) {
        auto it =
            std::upper_bound(m_view.begin(), m_view.end(), rec, [this](int a, int b) { return RecordLess(a, b); });
        pos = int(it - m_view.begin());
    } else if (preferredPos < 0 || preferredPos > int(m_view.size())) {
        pos = int(m_view.size());
    } else {
        pos = preferredPos;
    }
    if (pos == int(m_view.size())) {
        m_view.push_back(rec);
        if (m_viewPosValid) {
            if (m_viewPos.size() < m_alive.size())
                m_viewPos.resize(m_alive.size(), -1);
            m_viewPos[size_t(rec)] = pos;
        }
    } else {
        m_view.insert(m_view.begin() + pos, rec);
        m_viewPosValid = false;
    }
    return pos;
}

void TDataSet::Cancel()
{
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    const bool inserting = m_state == TDataSetState::dsInsert;
    m_buffer.clear();
    m_state = TDataSetState::dsBrowse;
    m_editRec = -1;
    m_modified = false;
    if (inserting) {
        m_pos = std::min(m_pos, int(m_view.size()) - 1);
        m_eof = m_view.empty();
        m_bof = m_view.empty();
    }
}

void TDataSet::Delete()
{
    CheckActive();
    if (m_state == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (m_state == TDataSetState::dsEdit)
        Cancel();
    if (m_view.empty() || m_pos < 0)
        throw EDataSetError(QStringLiteral("数据集为空，不能删除记录"));
    const int rec = m_view[size_t(m_pos)];
    IndexRemove(rec);
    m_view.erase(m_view.begin() + m_pos);
    m_viewPosValid = false;
    m_alive[size_t(rec)] = 0;
    for (auto &c : m_cols)
        c.SetNull(size_t(rec));
    --m_liveCount;
    ++m_deadInOrder;
    if (m_pos >= int(m_view.size())) {
        m_pos = int(m_view.size()) - 1;
        m_eof = true;
    } else {
        m_eof = false;
    }
    m_bof = m_view.empty();
    if (OnAfterDelete)
        OnAfterDelete(*this);
    DoAfterScroll();
}

void TDataSet::AppendRecord(const QVariantList &values)
{
    Append();
    try {
        for (int i = 0; i < values.size() && i < int(m_defs.size()); ++i)
            SetFieldValue(i, values[i]);
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

TDataColumn &TDataSet::TRowWriter::Column(int field, bool ok)
{
    if (field < 0 || field >= int(m_ds.m_defs.size()))
        throw EDataSetError(QStringLiteral("字段序号 %1 不存在").arg(field));
    if (!ok)
        throw EDataSetError(QStringLiteral("字段“%1”不能存放这种值").arg(m_ds.m_defs[size_t(field)].Name));
    return m_ds.m_cols[size_t(field)];
}

void TDataSet::TRowWriter::SetText(int field, QStringView text)
{
    const bool ok = field >= 0 && field < int(m_ds.m_defs.size()) && m_ds.m_cols[size_t(field)].IsTextual();
    Column(field, ok).SetText(m_record, text);
}

void TDataSet::TRowWriter::SetInteger(int field, qint64 value)
{
    const bool ok = field >= 0 && field < int(m_ds.m_defs.size()) && m_ds.m_cols[size_t(field)].IsIntegral() &&
                    m_ds.m_defs[size_t(field)].DataType != TFieldType::DateTime;
    Column(field, ok).SetInteger(m_record, value);
}

void TDataSet::TRowWriter::SetFloat(int field, double value)
{
    const bool ok = field >= 0 && field < int(m_ds.m_defs.size()) && m_ds.m_cols[size_t(field)].IsFloat();
    Column(field, ok).SetFloat(m_record, value);
}

void TDataSet::TRowWriter::SetValue(int field, const QVariant &value)
{
    TDataColumn &c = Column(field, true);
    if (value.isValid() && !value.isNull())
        c.Set(m_record, CoerceField(m_ds.m_defs[size_t(field)].DataType, value, m_ds.m_defs[size_t(field)].Name));
}

void TDataSet::AppendRows(const std::function<bool(TRowWriter &row)> &next, qsizetype expected)
{
    CheckBrowse();
    const size_t start = m_alive.size();
    if (expected > 0) {
        for (auto &c : m_cols)
            c.Reserve(start + size_t(expected));
        m_alive.reserve(start + size_t(expected));
        m_order.reserve(start + size_t(expected));
    }
    // Rows go into the columns in blocks, as query results do; the unused tail is cut off at the end.
    constexpr size_t kBlock = 1024;
    size_t used = start, allocated = start;
    const auto finish = [&] {
        for (auto &c : m_cols)
            c.Truncate(used);
        m_liveCount += int(used - start);
        DropHashIndexes();
        m_viewPosValid = false;
        RebuildKeepingCurrent(true);
    };
    try {
        for (;;) {
            if (used == allocated) {
                for (auto &c : m_cols)
                    c.AddRows(kBlock);
                allocated += kBlock;
            }
            TRowWriter row(*this, used);
            if (!next(row))
                break;
            m_alive.push_back(1);
            m_order.push_back(int(used));
            ++used; // a record counts once every value is in
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TDataSet::InsertRecord(const QVariantList &values)
{
    Insert();
    try {
        for (int i = 0; i < values.size() && i < int(m_defs.size()); ++i)
            SetFieldValue(i, values[i]);
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// bookmarks

TBookmark TDataSet::GetBookmark() const
{
    if (m_state == TDataSetState::dsInsert)
        return kNoBookmark;
    const int rec = CurrentRecordId();
    if (rec < 0)
        return kNoBookmark;
    return (TBookmark(m_generation) << 32) | TBookmark(rec);
}

bool TDataSet::BookmarkValid(TBookmark b) const
{
    if (b < 0 || quint32(b >> 32) != m_generation)
        return false;
    const qint64 rec = b & 0xffffffffLL;
    return rec < qint64(m_alive.size()) && m_alive[size_t(rec)];
}

int TDataSet::ViewPosOf(int rec) const
{
    if (!m_viewPosValid || m_viewPos.size() < m_alive.size()) {
        m_viewPos.assign(m_alive.size(), -1);
        for (size_t i = 0; i < m_view.size(); ++i)
            m_viewPos[size_t(m_view[i])] = int(i);
        m_viewPosValid = true;
    }
    return m_viewPos[size_t(rec)];
}

bool TDataSet::GotoBookmark(TBookmark b)
{
    CheckBrowse();
    if (!BookmarkValid(b))
        return false;
    const int pos = ViewPosOf(int(b & 0xffffffffLL));
    if (pos < 0)
        return false;
    m_pos = pos;
    m_eof = m_bof = false;
    DoAfterScroll();
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// view: filter and sort

bool TDataSet::RecordLess(int a, int b) const
{
    for (const auto &[col, desc] : m_sortFields) {
        const int c = m_cols[size_t(col)].Compare(size_t(a), size_t(b), m_sortCI);
        if (c != 0)
            return desc ? c > 0 : c < 0;
    }
    return a < b;
}

void TDataSet::RebuildView()
{
    if (m_deadInOrder > 0) {
        std::erase_if(m_order, [this](int r) { return !m_alive[size_t(r)]; });
        m_deadInOrder = 0;
    }
    m_view.clear();
    m_view.reserve(m_order.size());
    if (m_filtered && (m_filterRoot || m_onFilter)) {
        for (int r : m_order)
            if (PassesFilter(r))
                m_view.push_back(r);
    } else {
        m_view = m_order;
    }
    if (!m_sortFields.empty())
        std::sort(m_view.begin(), m_view.end(), [this](int a, int b) { return RecordLess(a, b); });
    m_viewPosValid = false;
}

void TDataSet::RebuildKeepingCurrent(bool toFirst)
{
    const int cur = (m_pos >= 0 && m_pos < int(m_view.size())) ? m_view[size_t(m_pos)] : -1;
    RebuildView();
    int pos = -1;
    if (!toFirst && cur >= 0)
        pos = ViewPosOf(cur);
    if (pos < 0) {
        m_pos = m_view.empty() ? -1 : 0;
        m_bof = true;
        m_eof = m_view.empty();
    } else {
        m_pos = pos;
        m_bof = m_eof = false;
    }
    DoAfterScroll();
}

void TDataSet::Refresh()
{
    CheckBrowse();
    RebuildKeepingCurrent(false);
}

std::vector<std::pair<int, bool>> TDataSet::ParseSortFields(const QString &fields) const
{
    std::vector<std::pair<int, bool>> sf;
    for (QString part : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        bool desc = false;
        const QString up = part.toUpper();
        if (up.endsWith(QLatin1String(":D"))) {
            desc = true;
            part.chop(2);
        } else if (up.endsWith(QLatin1String(":A"))) {
            part.chop(2);
        } else if (up.endsWith(QLatin1String(" DESC"))) {
            desc = true;
            part.chop(5);
        } else if (up.endsWith(QLatin1String(" ASC"))) {
            part.chop(4);
        }
        sf.emplace_back(FieldIndexOrThrow(part.trimmed()), desc);
    }
    return sf;
}

void TDataSet::SetIndexFieldNames(const QString &fields)
{
    auto sf = ParseSortFields(fields);
    if (Active())
        CheckBrowse();
    m_sortFields = std::move(sf);
    m_indexFieldNames = fields;
    if (Active())
        RebuildKeepingCurrent(false);
}

void TDataSet::SetSortCaseInsensitive(bool on)
{
    m_sortCI = on;
    if (Active() && !m_sortFields.empty()) {
        CheckBrowse();
        RebuildKeepingCurrent(false);
    }
}

void TDataSet::SetOnFilterRecord(std::function<bool(const TDataSet &)> fn)
{
    if (Active())
        CheckBrowse();
    m_onFilter = std::move(fn);
    if (Active() && m_filtered)
        RebuildKeepingCurrent(true);
}

void TDataSet::SetFiltered(bool on)
{
    if (Active())
        CheckBrowse();
    if (on == m_filtered)
        return;
    m_filtered = on;
    if (Active())
        RebuildKeepingCurrent(true);
}

bool TDataSet::PassesFilter(int rec) const
{
    if (m_filterRoot && !EvalFilter(*m_filterRoot, rec))
        return false;
    if (m_onFilter) {
        FilterRecGuard g(this, m_filterRec, rec);
        return m_onFilter(*this);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Locate / Lookup

static QVariantList KeyValueList(const QVariant &keyValues, int count)
{
    if (count == 1) {
        if (keyValues.metaType().id() == QMetaType::QVariantList) {
            const QVariantList l = keyValues.toList();
            return l.isEmpty() ? QVariantList{QVariant()} : QVariantList{l.first()};
        }
        return QVariantList{keyValues};
    }
    QVariantList l = keyValues.toList();
    while (l.size() < count)
        l << QVariant();
    return l;
}

std::vector<int> TDataSet::ParseFieldList(const QString &fields) const
{
    std::vector<int> cols;
    for (const QString &p : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (p.trimmed().isEmpty())
            continue;
        cols.push_back(FieldIndexOrThrow(p.trimmed()));
    }
    if (cols.empty())
        throw EDataSetError(QStringLiteral("没有指定查找字段"));
    return cols;
}

QString TDataSet::RecordKey(const std::vector<int> &cols, int rec, bool ci) const
{
    QString key;
    for (size_t i = 0; i < cols.size(); ++i) {
        if (i)
            key += QChar(0x1F);
        key += m_cols[size_t(cols[i])].Key(size_t(rec), ci);
    }
    return key;
}

TDataSet::HashIndex *TDataSet::GetHashIndex(const std::vector<int> &cols, bool ci) const
{
    for (auto &h : m_hashIndexes)
        if (h->cols == cols && h->ci == ci)
            return h.get();
    auto h = std::make_unique<HashIndex>();
    h->cols = cols;
    h->ci = ci;
    h->map.reserve(m_liveCount);
    for (size_t r = 0; r < m_alive.size(); ++r)
        if (m_alive[r])
            h->map.insert(RecordKey(cols, int(r), ci), int(r));
    m_hashIndexes.push_back(std::move(h));
    return m_hashIndexes.back().get();
}

void TDataSet::DropHashIndexes()
{
    m_hashIndexes.clear();
}

void TDataSet::IndexAdd(int rec)
{
    for (auto &h : m_hashIndexes)
        h->map.insert(RecordKey(h->cols, rec, h->ci), rec);
}

void TDataSet::IndexRemove(int rec)
{
    for (auto &h : m_hashIndexes)
        h->map.remove(RecordKey(h->cols, rec, h->ci), rec);
}

int TDataSet::FindRecordPos(const QString &keyFields, const QVariant &keyValues, TLocateOptions options) const
{
    CheckActive();
    const std::vector<int> cols = ParseFieldList(keyFields);
    const QVariantList vals = KeyValueList(keyValues, int(cols.size()));
    // Coerce the search values to the field types; a value that cannot be a field's value matches nothing.
    QVariantList coerced;
    for (size_t i = 0; i < cols.size(); ++i) {
        QVariant out;
        const TFieldType t = m_defs[size_t(cols[i])].DataType;
        if (!Coerce(t, vals[int(i)], out, nullptr))
            return -1;
        coerced << out;
    }
    if (m_view.empty())
        return -1;

    bool anyPartial = false;
    if (options.partialKey)
        for (int c : cols) {
            const TFieldType t = m_defs[size_t(c)].DataType;
            if (t == TFieldType::String || t == TFieldType::Memo)
                anyPartial = true;
        }

    if (!anyPartial) {
        QString key;
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i)
                key += QChar(0x1F);
            key += KeyText(m_defs[size_t(cols[i])].DataType, coerced[int(i)], options.caseInsensitive);
        }
        const HashIndex *h = GetHashIndex(cols, options.caseInsensitive);
        int best = -1;
        for (auto it = h->map.constFind(key); it != h->map.cend() && it.key() == key; ++it) {
            const int p = ViewPosOf(it.value());
            if (p >= 0 && (best < 0 || p < best))
                best = p;
        }
        return best;
    }

    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (size_t p = 0; p < m_view.size(); ++p) {
        const int rec = m_view[p];
        bool ok = true;
        for (size_t i = 0; i < cols.size() && ok; ++i) {
            const TDataColumn &col = m_cols[size_t(cols[i])];
            const QVariant &want = coerced[int(i)];
            if (want.isNull()) {
                ok = col.IsNull(size_t(rec));
            } else if (col.IsNull(size_t(rec))) {
                ok = false;
            } else if (col.IsTextual()) {
                ok = col.TextAt(size_t(rec)).startsWith(want.toString(), cs);
            } else {
                ok = col.CompareTo(size_t(rec), want, options.caseInsensitive) == 0;
            }
        }
        if (ok)
            return int(p);
    }
    return -1;
}

bool TDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    CheckBrowse();
    const int pos = FindRecordPos(keyFields, keyValues, options);
    if (pos < 0)
        return false;
    m_pos = pos;
    m_eof = m_bof = false;
    DoAfterScroll();
    return true;
}

QVariant TDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    CheckBrowse();
    const int pos = FindRecordPos(keyFields, keyValues, {});
    if (pos < 0)
        return QVariant();
    const int rec = m_view[size_t(pos)];
    const QStringList parts = resultFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const auto value = [&](const QString &name) {
        const int col = FieldIndexOrThrow(name.trimmed());
        return m_cols[size_t(col)].Get(size_t(rec));
    };
    if (parts.size() == 1)
        return value(parts.first());
    QVariantList out;
    for (const QString &p : parts)
        out << value(p);
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// copying

void TDataSet::CopyStructure(const TDataSet &src)
{
    ClearFields();
    for (const auto &d : src.m_defs)
        AddField(d.Name, d.DataType, d.Size);
}

void TDataSet::CopyRecordsFrom(const TDataSet &src)
{
    CheckBrowse();
    std::vector<int> map(m_defs.size(), -1);
    for (size_t c = 0; c < m_defs.size(); ++c)
        map[c] = src.FindField(m_defs[c].Name);
    const bool sameTypes = [&] {
        for (size_t c = 0; c < m_defs.size(); ++c)
            if (map[c] >= 0 && src.m_defs[size_t(map[c])].DataType != m_defs[c].DataType)
                return false;
        return true;
    }();
    // src may be this dataset: take a copy of its view first.
    const std::vector<int> srcView = src.m_view;
    for (int srec : srcView) {
        const int rec = NewRecordId();
        for (size_t c = 0; c < m_defs.size(); ++c) {
            if (map[c] < 0)
                continue;
            const QVariant v = src.m_cols[size_t(map[c])].Get(size_t(srec)); // src may be this dataset
            if (sameTypes) {
                m_cols[c].Set(size_t(rec), v);
            } else {
                QVariant out;
                if (Coerce(m_defs[c].DataType, v, out, nullptr))
                    m_cols[c].Set(size_t(rec), out);
            }
        }
        m_order.push_back(rec);
    }
    m_hashIndexes.clear();
    RebuildKeepingCurrent(true);
}

} // namespace senvara::platform
