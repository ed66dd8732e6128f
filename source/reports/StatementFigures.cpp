#include "reports/StatementFigures.h"

#include "document/FigureRights.h"

#include <QHash>
#include <QSet>

namespace senvara::reports {

namespace {

using document::TFigure;

// ---- the words ------------------------------------------------------------------------------------------------

enum class TWordKind { Neutral, Price, Amount, Total, Quantity, Plain };

bool ContainsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (text.contains(QString::fromUtf8(w), Qt::CaseInsensitive))
            return true;
    return false;
}

bool IsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (text.compare(QString::fromUtf8(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool EndsWithAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (text.endsWith(QString::fromUtf8(w), Qt::CaseInsensitive))
            return true;
    return false;
}

// What a name (a caption, an alias, a field) reads as. A price or an amount named as such is one whatever else the
// name says; a total says a quantity when the name says so ("合计数量"), an amount otherwise ("合计", "TOTAL").
TWordKind KindOfName(const QString &raw)
{
    const QString name = raw.trimmed();
    if (name.isEmpty())
        return TWordKind::Neutral;
    // a number, a key, a date or a name of something, whatever it is of ("付款单号", "PRICEID")
    if (EndsWithAny(name, {"NO", "ID", "SEQ", "CODE", "DATE", "TIME", "NAME", "号", "编码", "日期", "时间", "名称"}))
        return TWordKind::Plain;
    if (ContainsAny(name, {"总价",     "金额",    "总额", "运杂费",  "费用",    "未付款", "已付款", "欠款",
                           "货款",     "成本",    "货值", "税额",    "MONEY",   "AMOUNT", "COST",   "FEE",
                           "CARRIAGE", "FREIGHT", "PAID", "PAYABLE", "ARREARS", "TAX"}) ||
        IsAny(name, {"JE", "ZJE", "HJJE"}))
        return TWordKind::Amount;
    if (ContainsAny(name, {"单价", "均价", "价格", "原价", "PRICE"}) || name.endsWith(QStringLiteral("价")) ||
        IsAny(name, {"DJ", "JG"}))
        return TWordKind::Price;
    if (ContainsAny(name, {"数量", "QTY", "QUANTITY"}) || EndsWithAny(name, {"量", "数"}) ||
        IsAny(name, {"SL", "COUNT"}))
        return TWordKind::Quantity;
    if (ContainsAny(name, {"合计", "总计", "小计", "TOTAL", "SUBTOTAL"}) || name == QStringLiteral("总") ||
        IsAny(name, {"HJ", "ZJ", "XJ", "SUM"}))
        return TWordKind::Total;
    if (ContainsAny(name, {"名称", "NAME",   "规格", "SPEC",  "单位", "UNIT", "备注", "REMARK",   "MEMO",   "说明",
                           "型号", "MODEL",  "品牌", "BRAND", "类别", "KIND", "TYPE", "状态",     "STATUS", "FLAG",
                           "日期", "DATE",   "时间", "TIME",  "编号", "编码", "单号", "CODE",     "地址",   "人",
                           "员",   "供应商", "单位", "仓库",  "项目", "工程", "材料", "DISCOUNT", "折扣",   "序"}) ||
        EndsWithAny(name, {"NO", "ID", "SEQ", "号", "名", "年", "月", "日", "USER"}))
        return TWordKind::Plain;
    return TWordKind::Neutral;
}

TStatementFigure FigureOfWord(TWordKind kind)
{
    switch (kind) {
    case TWordKind::Price: return TStatementFigure::Price;
    case TWordKind::Amount:
    case TWordKind::Total: return TStatementFigure::Amount;
    case TWordKind::Quantity:
    case TWordKind::Plain: return TStatementFigure::None;
    case TWordKind::Neutral: break;
    }
    return TStatementFigure::Unknown;
}

// Two readings of one column: what they agree on, a figure when either is one (of both rights when they differ).
TStatementFigure Joined(TStatementFigure a, TStatementFigure b)
{
    if (a == b)
        return a;
    if (a == TStatementFigure::None)
        return b;
    if (b == TStatementFigure::None)
        return a;
    return TStatementFigure::Unknown;
}

// ---- the statement's tokens -----------------------------------------------------------------------------------

enum class TTok { Word, Quoted, Text, Number, Symbol, Open, Close, Comma };

struct TToken {
    TTok type;
    QString text; // a word upper-cased; a quoted name without its quotes
    int depth;    // the parentheses around it
};

QList<TToken> Tokens(const QString &sql)
{
    QList<TToken> out;
    int depth = 0;
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int end = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < n && !(sql.at(j) == QLatin1Char('\'') && (j + 1 >= n || sql.at(j + 1) != QLatin1Char('\''))))
                j += sql.at(j) == QLatin1Char('\'') ? 2 : 1;
            out.append({TTok::Text, sql.mid(i + 1, j - i - 1), depth});
            i = j + 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('[') || c == QLatin1Char('`')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            int j = int(sql.indexOf(close, i + 1));
            if (j < 0)
                j = n;
            out.append({TTok::Quoted, sql.mid(i + 1, j - i - 1), depth});
            i = j + 1;
        } else if (c == QLatin1Char('(')) {
            out.append({TTok::Open, QStringLiteral("("), depth++});
            ++i;
        } else if (c == QLatin1Char(')')) {
            depth = std::max(0, depth - 1);
            out.append({TTok::Close, QStringLiteral(")"), depth});
            ++i;
        } else if (c == QLatin1Char(',')) {
            out.append({TTok::Comma, QStringLiteral(","), depth});
            ++i;
        } else if (c.isDigit()) {
            int j = i;
            while (j < n && (sql.at(j).isDigit() || sql.at(j) == QLatin1Char('.')))
                ++j;
            out.append({TTok::Number, sql.mid(i, j - i), depth});
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_') || c.unicode() > 0x7f) {
            int j = i;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') ||
                             (sql.at(j).unicode() > 0x7f && !sql.at(j).isSpace() && !sql.at(j).isPunct())))
                ++j;
            out.append({TTok::Word, sql.mid(i, j - i).toUpper(), depth});
            i = j;
        } else {
            out.append({TTok::Symbol, QString(c), depth});
            ++i;
        }
    }
    return out;
}

bool IsKeyword(const QString &word)
{
    static const QSet<QString> keywords = {
        QStringLiteral("SELECT"),    QStringLiteral("FROM"),    QStringLiteral("WHERE"),   QStringLiteral("AS"),
        QStringLiteral("AND"),       QStringLiteral("OR"),      QStringLiteral("NOT"),     QStringLiteral("NULL"),
        QStringLiteral("IS"),        QStringLiteral("IN"),      QStringLiteral("CASE"),    QStringLiteral("WHEN"),
        QStringLiteral("THEN"),      QStringLiteral("ELSE"),    QStringLiteral("END"),     QStringLiteral("DISTINCT"),
        QStringLiteral("ALL"),       QStringLiteral("ON"),      QStringLiteral("JOIN"),    QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"),     QStringLiteral("INNER"),   QStringLiteral("OUTER"),   QStringLiteral("FULL"),
        QStringLiteral("CROSS"),     QStringLiteral("GROUP"),   QStringLiteral("BY"),      QStringLiteral("ORDER"),
        QStringLiteral("HAVING"),    QStringLiteral("UNION"),   QStringLiteral("EXCEPT"),  QStringLiteral("INTERSECT"),
        QStringLiteral("LIKE"),      QStringLiteral("BETWEEN"), QStringLiteral("EXISTS"),  QStringLiteral("ASC"),
        QStringLiteral("DESC"),      QStringLiteral("TOP"),     QStringLiteral("LIMIT"),   QStringLiteral("OFFSET"),
        QStringLiteral("WITH"),      QStringLiteral("TRUE"),    QStringLiteral("FALSE"),   QStringLiteral("INTEGER"),
        QStringLiteral("INT"),       QStringLiteral("VARCHAR"), QStringLiteral("CHAR"),    QStringLiteral("DECIMAL"),
        QStringLiteral("NUMERIC"),   QStringLiteral("FLOAT"),   QStringLiteral("REAL"),    QStringLiteral("DOUBLE"),
        QStringLiteral("PRECISION"), QStringLiteral("TEXT"),    QStringLiteral("OVER"),    QStringLiteral("PARTITION"),
        QStringLiteral("ESCAPE"),    QStringLiteral("COLLATE"), QStringLiteral("NULLS"),   QStringLiteral("FIRST"),
        QStringLiteral("LAST"),      QStringLiteral("BIGINT"),  QStringLiteral("SMALLINT")};
    return keywords.contains(word);
}

// One item of a select list: its tokens, the name the column gets and what the items of the statement are known to
// be by their names (aliases of inner selects) decide what it is.
struct TItem {
    QList<TToken> tokens;
    QString name; // "*" for a star
    int select;   // the select it belongs to
};

struct TSelect {
    int depth;
    QList<int> items;
};

struct TParsed {
    QList<TItem> items;
    QList<TSelect> selects;
};

// Every select of the statement, at any depth, with the items of its list.
TParsed Parse(const QList<TToken> &t)
{
    TParsed out;
    for (int i = 0; i < int(t.size()); ++i) {
        if (t[i].type != TTok::Word || t[i].text != QLatin1String("SELECT"))
            continue;
        const int depth = t[i].depth;
        TSelect select{depth, {}};
        int j = i + 1;
        while (j < int(t.size()) && t[j].type == TTok::Word &&
               (t[j].text == QLatin1String("DISTINCT") || t[j].text == QLatin1String("ALL")))
            ++j;
        if (j + 1 < int(t.size()) && t[j].type == TTok::Word && t[j].text == QLatin1String("TOP"))
            j += 2;
        QList<TToken> current;
        const auto close = [&] {
            if (current.isEmpty())
                return;
            TItem item{current, {}, int(out.selects.size())};
            const int m = int(current.size());
            const TToken &last = current.last();
            const bool named = last.type == TTok::Word || last.type == TTok::Quoted;
            if (m == 1 && last.type == TTok::Symbol && last.text == QLatin1String("*")) {
                item.name = QStringLiteral("*");
            } else if (m >= 2 && last.type == TTok::Symbol && last.text == QLatin1String("*") &&
                       current[m - 2].text == QLatin1String(".")) {
                item.name = QStringLiteral("*");
            } else if (named && m >= 2 && current[m - 2].type == TTok::Word &&
                       current[m - 2].text == QLatin1String("AS")) {
                item.name = last.text;
                item.tokens = current.mid(0, m - 2);
            } else if (named && m >= 2 && current[m - 2].text != QLatin1String(".") &&
                       (last.type == TTok::Quoted || !IsKeyword(last.text)) && current[m - 2].type != TTok::Symbol) {
                item.name = last.text; // "PRICE 合计", "SUM(X) HJ"
                item.tokens = current.mid(0, m - 1);
            } else if (named && (m == 1 || current[m - 2].text == QLatin1String("."))) {
                item.name = last.text; // "PRICE", "B.PRICE"
            }
            select.items << int(out.items.size());
            out.items << item;
            current.clear();
        };
        for (; j < int(t.size()); ++j) {
            const TToken &k = t[j];
            if (k.depth < depth) // the parenthesis around the select closes
                break;
            if (k.depth == depth && k.type == TTok::Word &&
                (k.text == QLatin1String("FROM") || k.text == QLatin1String("UNION") ||
                 k.text == QLatin1String("EXCEPT") || k.text == QLatin1String("INTERSECT") ||
                 k.text == QLatin1String("WHERE") || k.text == QLatin1String("INTO")))
                break;
            if (k.depth == depth && k.type == TTok::Symbol && k.text == QLatin1String(";"))
                break;
            if (k.depth == depth && k.type == TTok::Comma) {
                close();
                continue;
            }
            current << k;
        }
        close();
        out.selects << select;
    }
    return out;
}

// What the statement's items are: an item is what its name reads as, and what the fields and inner aliases its
// expression reads are; aliases found to be figures make the items that read them figures too, until nothing new
// is found.
class TReading {
public:
    explicit TReading(const QString &statement) : m_parsed(Parse(Tokens(statement)))
    {
        m_figures.resize(m_parsed.items.size());
        for (int round = 0; round < 8; ++round) {
            // the aliases as the last round read their items, each with the depth of its select
            m_aliases.clear();
            for (int i = 0; i < int(m_parsed.items.size()); ++i) {
                const QString &name = m_parsed.items[i].name;
                if (!name.isEmpty() && name != QLatin1String("*") && m_figures[i] != TStatementFigure::None)
                    m_aliases[name.toUpper()].append({DepthOf(i), m_figures[i]});
            }
            bool changed = false;
            for (int i = 0; i < int(m_parsed.items.size()); ++i) {
                const TStatementFigure f = OfItem(m_parsed.items[i], DepthOf(i));
                changed = changed || f != m_figures[i];
                m_figures[i] = f;
            }
            if (!changed)
                break;
        }
    }

    // The outermost selects (a union's branches), each its items' indexes.
    QList<QList<int>> Outer() const
    {
        QList<QList<int>> out;
        for (const TSelect &s : m_parsed.selects)
            if (s.depth == 0)
                out << s.items;
        return out;
    }
    const TItem &Item(int i) const { return m_parsed.items[i]; }
    TStatementFigure Figure(int i) const { return m_figures[i]; }

    // A field read at a depth (or a name brought by a star to the outermost select): what the aliases of the
    // selects inside it (derived tables, common table expressions) of that name are, else what its name reads as.
    TStatementFigure OfField(const QString &name, int depth = 0) const
    {
        bool aliased = false;
        TStatementFigure figure = TStatementFigure::None;
        for (const auto &[aliasDepth, aliasFigure] : m_aliases.value(name.toUpper()))
            if (aliasDepth > depth) {
                aliased = true;
                figure = Joined(figure, aliasFigure);
            }
        return aliased ? figure : FigureOfWord(KindOfName(name));
    }

private:
    int DepthOf(int item) const { return m_parsed.selects[m_parsed.items[item].select].depth; }

    TStatementFigure OfItem(const TItem &item, int depth) const
    {
        if (item.name == QLatin1String("*"))
            return TStatementFigure::None;
        // the fields and inner aliases the expression reads (a word before "(" is a function, before "." a table)
        bool figure = false, allPrices = true, told = true, arithmetic = false;
        for (int k = 0; k < int(item.tokens.size()); ++k) {
            const TToken &tok = item.tokens[k];
            if (tok.type == TTok::Symbol && (tok.text == QLatin1String("*") || tok.text == QLatin1String("/")))
                arithmetic = true;
            const bool named = (tok.type == TTok::Word && !IsKeyword(tok.text)) || tok.type == TTok::Quoted;
            if (!named)
                continue;
            if (k + 1 < int(item.tokens.size()) &&
                (item.tokens[k + 1].type == TTok::Open || item.tokens[k + 1].text == QLatin1String("."))) {
                if (item.tokens[k + 1].type == TTok::Open && tok.text == QLatin1String("COUNT")) {
                    // a count of rows is a quantity whatever it counts: its parentheses are passed over, and what
                    // stands after them is read on
                    const int depth = item.tokens[k + 1].depth;
                    k += 2;
                    while (k < int(item.tokens.size()) &&
                           !(item.tokens[k].type == TTok::Close && item.tokens[k].depth == depth))
                        ++k;
                }
                continue;
            }
            switch (OfField(tok.text, depth)) {
            case TStatementFigure::None: break;
            case TStatementFigure::Price: figure = true; break;
            case TStatementFigure::Amount: figure = true, allPrices = false; break;
            case TStatementFigure::Unknown: told = false; break;
            }
        }
        const TStatementFigure byExpression =
            figure ? (allPrices && !arithmetic ? TStatementFigure::Price : TStatementFigure::Amount)
                   : (told ? TStatementFigure::None : TStatementFigure::Unknown);
        const TWordKind byName = KindOfName(item.name);
        if (figure)
            return byName == TWordKind::Price || byName == TWordKind::Amount
                       ? Joined(FigureOfWord(byName), byExpression)
                       : byExpression;
        // the expression reads no figure: its name tells, then what it reads
        if (byName == TWordKind::Quantity || byName == TWordKind::Plain)
            return TStatementFigure::None;
        if (byName != TWordKind::Neutral)
            return FigureOfWord(byName);
        return byExpression;
    }

    TParsed m_parsed;
    QList<TStatementFigure> m_figures;
    QHash<QString, QList<std::pair<int, TStatementFigure>>> m_aliases;
};

bool IsNumberType(platform::TFieldType type)
{
    using platform::TFieldType;
    return type == TFieldType::Integer || type == TFieldType::LargeInt || type == TFieldType::Float ||
           type == TFieldType::Currency;
}

// Whether the field holds numbers: by its type, or every value it has reads as one.
bool HoldsNumbers(platform::TDataSet &table, int field)
{
    if (IsNumberType(table.FieldDefs()[size_t(field)].DataType))
        return true;
    if (table.FieldDefs()[size_t(field)].DataType == platform::TFieldType::DateTime)
        return false;
    bool any = false;
    for (table.First(); !table.Eof(); table.Next()) {
        const QVariant v = table.Value(field);
        if (v.isNull() || v.toString().trimmed().isEmpty())
            continue;
        bool number = false;
        v.toString().trimmed().toDouble(&number);
        if (!number)
            return false;
        any = true;
    }
    return any;
}

TStatementFigure FigureOfField(const TReading &reading, const QString &field, int index, int fieldCount)
{
    const QList<QList<int>> outer = reading.Outer();
    if (outer.isEmpty())
        return TStatementFigure::None;
    bool star = false;
    for (const QList<int> &select : outer)
        for (int i : select)
            star = star || reading.Item(i).name == QLatin1String("*");
    // the list as the result has it: column by column
    if (!star && int(outer.first().size()) == fieldCount) {
        TStatementFigure figure = TStatementFigure::None;
        for (const QList<int> &select : outer)
            if (index < int(select.size()))
                figure = Joined(figure, reading.Figure(select[index]));
        return figure;
    }
    // a star among them: the item of that name, else a field the star brought, told by its name
    for (int i : outer.first())
        if (reading.Item(i).name.compare(field, Qt::CaseInsensitive) == 0)
            return reading.Figure(i);
    return reading.OfField(field);
}

} // namespace

TStatementFigure FigureOfStatementField(const QString &statement, const QString &field, int index, int fieldCount)
{
    return FigureOfField(TReading(statement), field, index, fieldCount);
}

namespace {

// The positions of the table's columns that the rights withhold.
QList<int> WithheldStatementColumns(const std::optional<QString> &rights, const QString &statement,
                                    platform::TDataSet &table)
{
    const QList<document::TDocModule> kinds = document::FigureKindsNamedIn(statement);
    if (kinds.isEmpty() || !table.Active())
        return {};
    const bool prices = !rights || document::FigureWithheld(*rights, TFigure::Price, kinds);
    const bool amounts = !rights || document::FigureWithheld(*rights, TFigure::Amount, kinds);
    if (!prices && !amounts)
        return {};
    QList<int> withheld;
    const TReading reading(statement);
    const int count = table.FieldCount();
    for (int f = 0; f < count; ++f) {
        const QString name = table.FieldDefs()[size_t(f)].Name;
        bool out = false;
        switch (FigureOfField(reading, name, f, count)) {
        case TStatementFigure::None: break;
        case TStatementFigure::Price: out = prices; break;
        case TStatementFigure::Amount: out = amounts; break;
        case TStatementFigure::Unknown: out = HoldsNumbers(table, f); break;
        }
        if (out)
            withheld << f;
    }
    table.First();
    return withheld;
}

} // namespace

void WithholdStatementFigures(platform::TDataSet &table, const std::optional<QString> &rights, const QString &statement)
{
    // by position: a result may name two columns alike
    BlankFields(table, WithheldStatementColumns(rights, statement, table));
}

void BlankFields(platform::TDataSet &table, const QList<int> &fields)
{
    if (fields.isEmpty())
        return;
    for (table.First(); !table.Eof(); table.Next()) {
        table.Edit();
        for (int f : fields)
            table.SetValue(f, QVariant());
        table.Post();
    }
    table.First();
}

} // namespace senvara::reports
