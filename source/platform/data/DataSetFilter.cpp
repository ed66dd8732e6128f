// Filter text of the dataset: a small expression language over the fields of one record.
//   expr    := and { OR and }
//   and     := unary { AND unary }
//   unary   := NOT unary | '(' expr ')' | cond
//   cond    := field op literal | field [NOT] LIKE literal | field IS [NOT] NULL
//   op      := = <> != < > <= >=
//   literal := '...' ('' escapes) | number | NULL | TRUE | FALSE
// Field names are case-insensitive and may be written [with spaces] or "quoted". A text compared with '='
// that ends in '*' matches as a prefix. NULL fields satisfy no comparison (only IS NULL).

#include "platform/data/DataSet.h"
#include "platform/data/DataSetValues.h"

#include <QRegularExpression>

namespace senvara::platform {

using namespace dsvalues;

// One node of the parsed filter. And and Or use both children and Not only a; the other kinds are
// leaves that test column col. The op counts for Cmp alone.
struct TDataSet::FilterNode {
    enum Kind { And, Or, Not, Cmp, Like, Prefix, IsNull, NotNull } kind = Cmp;
    enum Op { Eq, Ne, Lt, Gt, Le, Ge } op = Eq;
    std::shared_ptr<FilterNode> a, b;
    int col = -1;
    // Copied from the field definition; EvalFilter needs it to turn a non-text value into display
    // text for LIKE.
    TFieldType type = TFieldType::String;
    QVariant literal; // canonical for the field type (Cmp) or text (Like/Prefix)
    // Built once by the parser, so the pattern isn't compiled again for each record.
    QRegularExpression re;
    // Fixed when the node is built, which is why a change of the case setting requires parsing the
    // text again.
    bool ci = false;
};

namespace {

struct Token {
    enum Kind { End, Ident, Str, Num, Op, LParen, RParen } kind = End;
    QString text;
    // Zero-based start of the token in the filter text; Fail adds 1 for the message.
    int pos = 0;
};

// A recursive descent parser with one token of lookahead. Each rule method starts with its first
// token in m_tok and returns with m_tok on the first token it did not use.
class FilterParser {
public:
    // Reads the first token at once, because Parse and the rules below expect m_tok to be loaded.
    // The dataset is held by reference and must outlive the parser.
    FilterParser(const QString &text, const TDataSet &ds, bool ci) : m_text(text), m_ds(ds), m_ci(ci) { Advance(); }

    using Node = std::shared_ptr<TDataSet::FilterNode>;
    using FN = TDataSet::FilterNode;

    Node Parse()
    {
        Node n = Expr();
        // Expr stops at the first token it can't use, so without this check the tail of "A = 1 B =
        // 2" would be ignored silently.
        if (m_tok.kind != Token::End)
            Fail(QStringLiteral("多余的内容“%1”").arg(m_tok.text));
        return n;
    }

private:
    [[noreturn]] void Fail(const QString &why) const
    {
        throw EDataSetError(QStringLiteral("过滤条件“%1”有误：%2（位置 %3）").arg(m_text, why).arg(m_tok.pos + 1));
    }

    bool IsKeyword(const char *kw) const
    {
        // A bracketed or quoted word is never a keyword, so [AND] can be used as a field name.
        return m_tok.kind == Token::Ident && !m_tokQuoted &&
               m_tok.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }

    void Advance()
    {
        const int n = m_text.size();
        while (m_i < n && m_text[m_i].isSpace())
            ++m_i;
        m_tok = Token{};
        // Set before the token is read, so an error inside it is reported at its start. At the end
        // of the text the kind stays End.
        m_tok.pos = m_i;
        m_tokQuoted = false;
        if (m_i >= n)
            return;
        const QChar c = m_text[m_i];
        if (c == QLatin1Char('(')) {
            m_tok.kind = Token::LParen;
            m_tok.text = c;
            ++m_i;
        } else if (c == QLatin1Char(')')) {
            m_tok.kind = Token::RParen;
            m_tok.text = c;
            ++m_i;
        } else if (c == QLatin1Char('\'')) {
            ++m_i;
            QString s;
            for (;;) {
                if (m_i >= n)
                    Fail(QStringLiteral("引号不配对"));
                if (m_text[m_i] == QLatin1Char('\'')) {
                    // Two quotes in a row stand for one: 'it''s' gives it's. Running out of text
                    // before the closing quote is an error.
                    if (m_i + 1 < n && m_text[m_i + 1] == QLatin1Char('\'')) {
                        s += QLatin1Char('\'');
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                s += m_text[m_i++];
            }
            m_tok.kind = Token::Str;
            m_tok.text = s;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            // There is no escape here: the name ends at the first closing sign, and blanks around
            // it are dropped, so [ Unit Price ] gives Unit Price.
            const int end = m_text.indexOf(close, m_i + 1);
            if (end < 0)
                Fail(QStringLiteral("字段名的括号或引号不配对"));
            m_tok.kind = Token::Ident;
            m_tok.text = m_text.mid(m_i + 1, end - m_i - 1).trimmed();
            m_tokQuoted = true;
            // A sign belongs to the number only when a digit or a dot follows it directly.
            m_i = end + 1;
        } else if (c.isDigit() || c == QLatin1Char('.') ||
                   ((c == QLatin1Char('-') || c == QLatin1Char('+')) && m_i + 1 < n &&
                    (m_text[m_i + 1].isDigit() || m_text[m_i + 1] == QLatin1Char('.')))) {
            const int start = m_i++;
            // A sign is taken inside the number only right after e or E, so 1e-5 is one token
            // while 1-5 ends after the 1.
            while (m_i < n && (m_text[m_i].isDigit() || m_text[m_i] == QLatin1Char('.') ||
                               m_text[m_i] == QLatin1Char('e') || m_text[m_i] == QLatin1Char('E') ||
                               ((m_text[m_i] == QLatin1Char('-') || m_text[m_i] == QLatin1Char('+')) &&
                                (m_text[m_i - 1] == QLatin1Char('e') || m_text[m_i - 1] == QLatin1Char('E')))))
                ++m_i;
            m_tok.kind = Token::Num;
            m_tok.text = m_text.mid(start, m_i - start);
            bool ok = false;
            // The scan above is generous and accepts 1.2.3 or a lone dot; the conversion rejects
            // them.
            m_tok.text.toDouble(&ok);
            if (!ok)
                Fail(QStringLiteral("“%1”不是有效的数值").arg(m_tok.text));
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!')) {
            QString op = c;
            ++m_i;
            // Any of the four signs may be followed by =, so == is read as one token here and
            // refused later in Cond.
            if (m_i < n &&
                (m_text[m_i] == QLatin1Char('=') || (c == QLatin1Char('<') && m_text[m_i] == QLatin1Char('>')))) {
                op += m_text[m_i];
                ++m_i;
            }
            if (op == QLatin1String("!"))
                Fail(QStringLiteral("无法识别的运算符“!”"));
            m_tok.kind = Token::Op;
            m_tok.text = op;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_')) {
            const int start = m_i;
            // Dots are part of an unquoted name, so Orders.Id is a single identifier. A leading
            // digit never gets here, as it was taken for a number above; such names need brackets.
            while (m_i < n && (m_text[m_i].isLetterOrNumber() || m_text[m_i] == QLatin1Char('_') ||
                               m_text[m_i] == QLatin1Char('.')))
                ++m_i;
            m_tok.kind = Token::Ident;
            m_tok.text = m_text.mid(start, m_i - start);
        } else {
            Fail(QStringLiteral("无法识别的字符“%1”").arg(c));
        }
    }

    // OR binds loosest, since its operands are whole AND chains: A OR B AND C is read as A OR (B
    // AND C).
    Node Expr()
    {
        Node left = AndExpr();
        while (IsKeyword("OR")) {
            Advance();
            auto n = std::make_shared<FN>();
            n->kind = FN::Or;
            n->a = left;
            n->b = AndExpr();
            // The tree so far becomes the left child, so a OR b OR c evaluates from left to right.
            left = n;
        }
        return left;
    }

    Node AndExpr()
    {
        Node left = Unary();
        while (IsKeyword("AND")) {
            Advance();
            auto n = std::make_shared<FN>();
            n->kind = FN::And;
            n->a = left;
            n->b = Unary();
            left = n;
        }
        return left;
    }

    // NOT applies to the next unary alone: NOT A = 1 AND B = 2 means (NOT A = 1) AND B = 2.
    Node Unary()
    {
        if (IsKeyword("NOT")) {
            Advance();
            auto n = std::make_shared<FN>();
            n->kind = FN::Not;
            n->a = Unary();
            return n;
        }
        if (m_tok.kind == Token::LParen) {
            // Limits recursion through parentheses: the 201st open level is refused. The count
            // drops again at each closing one, so groups side by side don't add up.
            if (++m_depth > 200)
                Fail(QStringLiteral("括号嵌套过深"));
            Advance();
            Node n = Expr();
            if (m_tok.kind != Token::RParen)
                Fail(QStringLiteral("缺少右括号"));
            Advance();
            --m_depth;
            return n;
        }
        return Cond();
    }

    Node Cond()
    {
        // AND and OR are turned away here so that a missing condition is reported as such and not
        // as an unknown field. NOT was already handled by Unary.
        if (m_tok.kind != Token::Ident || (!m_tokQuoted && (IsKeyword("AND") || IsKeyword("OR"))))
            Fail(m_tok.kind == Token::End ? QStringLiteral("条件不完整") : QStringLiteral("此处应为字段名"));
        // Copied because Advance replaces m_tok, and the later messages still need the name.
        const QString fieldName = m_tok.text;
        // The name is resolved to a column number once, while parsing; EvalFilter then uses that
        // number without checking it.
        const int col = m_ds.FindField(fieldName);
        if (col < 0)
            Fail(QStringLiteral("字段“%1”不存在").arg(fieldName));
        const TFieldType type = m_ds.FieldDefs()[size_t(col)].DataType;
        Advance();
        auto n = std::make_shared<FN>();
        n->col = col;
        n->type = type;
        n->ci = m_ci;

        if (IsKeyword("IS")) {
            Advance();
            bool negate = false;
            if (IsKeyword("NOT")) {
                negate = true;
                Advance();
            }
            if (!IsKeyword("NULL"))
                Fail(QStringLiteral("IS 之后应为 NULL"));
            Advance();
            n->kind = negate ? FN::NotNull : FN::IsNull;
            return n;
        }
        bool notLike = false;
        if (IsKeyword("NOT")) {
            Advance();
            if (!IsKeyword("LIKE"))
                Fail(QStringLiteral("NOT 之后应为 LIKE"));
            notLike = true;
        }
        if (IsKeyword("LIKE")) {
            Advance();
            // A number is accepted as a pattern in the form it was typed, so LIKE 12 matches only
            // the text 12.
            if (m_tok.kind != Token::Str && m_tok.kind != Token::Num)
                Fail(QStringLiteral("LIKE 之后应为文字"));
            const QString pat = m_tok.text;
            Advance();
            // Translates the wildcards into a regular expression anchored at both ends, so the
            // whole text must match. Other characters are escaped: '1.5%' becomes \A1\.5.*\z,
            // where the dot stands for itself.
            QString rx = QStringLiteral("\\A");
            for (QChar ch : pat) {
                if (ch == QLatin1Char('%') || ch == QLatin1Char('*'))
                    rx += QLatin1String(".*");
                else if (ch == QLatin1Char('_') || ch == QLatin1Char('?'))
                    rx += QLatin1Char('.');
                else
                    rx += QRegularExpression::escape(QString(ch));
            }
            rx += QLatin1String("\\z");
            n->kind = FN::Like;
            // The dot must match line breaks as well, or % would stop at the end of a line in a
            // text of several lines.
            n->re = QRegularExpression(
                rx, (m_ci ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption) |
                        QRegularExpression::DotMatchesEverythingOption);
            if (!notLike)
                return n;
            // The Like node yields false for NULL, so its bare negation would be true there; the
            // NotNull test joined by And prevents that.
            auto neg = std::make_shared<FN>();
            neg->kind = FN::Not;
            neg->a = n;
            // NOT LIKE on a NULL field stays false, like every other comparison.
            auto notNull = std::make_shared<FN>();
            notNull->kind = FN::NotNull;
            notNull->col = col;
            auto both = std::make_shared<FN>();
            both->kind = FN::And;
            both->a = notNull;
            both->b = neg;
            return both;
        }
        if (m_tok.kind != Token::Op)
            Fail(QStringLiteral("字段“%1”之后应为比较运算符").arg(fieldName));
        const QString op = m_tok.text;
        if (op == QLatin1String("="))
            n->op = FN::Eq;
        else if (op == QLatin1String("<>") || op == QLatin1String("!="))
            n->op = FN::Ne;
        else if (op == QLatin1String("<"))
            n->op = FN::Lt;
        else if (op == QLatin1String(">"))
            n->op = FN::Gt;
        else if (op == QLatin1String("<="))
            n->op = FN::Le;
        else if (op == QLatin1String(">="))
            n->op = FN::Ge;
        else
            Fail(QStringLiteral("无法识别的运算符“%1”").arg(op));
        Advance();

        // Comparing with NULL becomes a null test, since a Cmp node is false for a null field and
        // could never find it.
        if (IsKeyword("NULL")) {
            if (n->op != FN::Eq && n->op != FN::Ne)
                Fail(QStringLiteral("NULL 只能用 = 或 <> 比较"));
            n->kind = n->op == FN::Eq ? FN::IsNull : FN::NotNull;
            Advance();
            return n;
        }
        QVariant lit;
        if (m_tok.kind == Token::Str) {
            lit = m_tok.text;
        } else if (m_tok.kind == Token::Num) {
            const bool isText = type == TFieldType::String || type == TFieldType::Memo;
            // For a text field the digits stay as typed: Code = 007 looks for 007, not for 7.
            // Other fields get a double, which Coerce then fits to the type.
            lit = isText ? QVariant(m_tok.text) : QVariant(m_tok.text.toDouble());
        } else if (IsKeyword("TRUE") || IsKeyword("FALSE")) {
            lit = IsKeyword("TRUE");
        } else {
            Fail(QStringLiteral("运算符“%1”之后应为文字或数值").arg(op));
        }
        Advance();
        const bool isText = type == TFieldType::String || type == TFieldType::Memo;
        // Only = gives the star its meaning; with <> or any other operator it is compared as an
        // ordinary character. For 'AB*' the prefix kept is AB.
        if (isText && n->op == FN::Eq && lit.toString().endsWith(QLatin1Char('*'))) {
            n->kind = FN::Prefix;
            QString p = lit.toString();
            p.chop(1);
            n->literal = p;
            return n;
        }
        QString err;
        QVariant canon;
        // Converting once here keeps evaluation cheap and turns an unsuitable literal into an
        // error when the filter is set, not when records are tested.
        if (!Coerce(type, lit, canon, &err))
            Fail(QStringLiteral("字段“%1”：%2").arg(fieldName, err));
        if (canon.isNull())
            Fail(QStringLiteral("字段“%1”不能与空值比较，请用 IS NULL").arg(fieldName));
        n->kind = FN::Cmp;
        n->literal = canon;
        return n;
    }

    QString m_text;
    const TDataSet &m_ds;
    bool m_ci;
    // Index of the first character after the current token.
    int m_i = 0;
    int m_depth = 0;
    Token m_tok;
    // Belongs to m_tok and is reset with it on each Advance; IsKeyword depends on it.
    bool m_tokQuoted = false;
};

} // namespace

std::shared_ptr<TDataSet::FilterNode> TDataSet::ParseFilter(const QString &text) const
{
    // Blank text gives a null pointer and not an error; it stands for having no condition.
    if (text.trimmed().isEmpty())
        return nullptr;
    FilterParser p(text, *this, m_filterCI);
    return p.Parse();
}

// Tests one stored record by walking the tree. It reads the columns and not the edit buffer, so
// Post writes the values before it asks whether the record is visible.
bool TDataSet::EvalFilter(const FilterNode &n, int rec) const
{
    switch (n.kind) {
    case FilterNode::And: return EvalFilter(*n.a, rec) && EvalFilter(*n.b, rec);
    case FilterNode::Or: return EvalFilter(*n.a, rec) || EvalFilter(*n.b, rec);
    // This is a plain negation: NOT (Qty = 5) holds for a record whose Qty is NULL, because the
    // inner comparison is false.
    case FilterNode::Not: return !EvalFilter(*n.a, rec);
    case FilterNode::IsNull: return m_cols[size_t(n.col)].IsNull(size_t(rec));
    case FilterNode::NotNull: return !m_cols[size_t(n.col)].IsNull(size_t(rec));
    case FilterNode::Like: {
        const TDataColumn &col = m_cols[size_t(n.col)];
        if (col.IsNull(size_t(rec)))
            return false;
        if (col.IsTextual())
            return n.re.match(col.TextAt(size_t(rec))).hasMatch();
        // For other types the pattern is matched against the display text of the value.
        return n.re.match(ToDisplayString(n.type, col.Get(size_t(rec)))).hasMatch();
    }
    case FilterNode::Prefix: {
        const TDataColumn &col = m_cols[size_t(n.col)];
        if (col.IsNull(size_t(rec)))
            return false;
        // TextAt can be called without a type check, because the parser creates Prefix nodes only
        // for String and Memo fields.
        return col.TextAt(size_t(rec)).startsWith(n.literal.toString(), n.ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
    case FilterNode::Cmp: {
        const TDataColumn &col = m_cols[size_t(n.col)];
        if (col.IsNull(size_t(rec)))
            return false;
        // The result's sign gives the order of the cell relative to the literal, so Qty < 5 holds
        // when it is negative.
        const int c = col.CompareTo(size_t(rec), n.literal, n.ci);
        switch (n.op) {
        case FilterNode::Eq: return c == 0;
        case FilterNode::Ne: return c != 0;
        case FilterNode::Lt: return c < 0;
        case FilterNode::Gt: return c > 0;
        case FilterNode::Le: return c <= 0;
        case FilterNode::Ge: return c >= 0;
        }
        return false;
    }
    }
    return false;
}

void TDataSet::SetFilterText(const QString &text)
{
    auto root = ParseFilter(text); // throws on a malformed text; nothing changes then
    if (Active())
        CheckBrowse();
    m_filterText = text;
    m_filterRoot = std::move(root);
    // With filtering switched off the new condition is just stored; the view doesn't depend on it
    // then.
    if (Active() && m_filtered)
        RebuildKeepingCurrent(true);
}

void TDataSet::SetFilterCaseInsensitive(bool on)
{
    if (on == m_filterCI)
        return;
    const bool old = m_filterCI;
    // ParseFilter reads this flag, so it must change before the text is parsed again. If parsing
    // throws, the old flag is put back and the old tree is still in place, so the two agree.
    m_filterCI = on;
    try {
        m_filterRoot = ParseFilter(m_filterText);
    } catch (...) {
        m_filterCI = old;
        throw;
    }
    if (Active() && m_filtered) {
        CheckBrowse();
        RebuildKeepingCurrent(true);
    }
}

} // namespace senvara::platform
