/*
 * Turns the bytes of an IMAP connection into parsed responses in two passes. Next scans the buffer
 * for the line feed that ends a whole response, skipping the bytes of each {n} literal and
 * watching quoted strings, and records where each literal lies. Parse then hands that one
 * response, without its final line break, to CResponseParser, which reads tag, number, keyword,
 * response code and nested values and checks each literal marker against what the scan recorded.
 * An error puts the reader into a failed state that clears the buffer and drops later bytes.
 */
#include "imap/ImapReplyReader.h"

namespace {

// A literal's size has at most this many digits: ten already pass any bound.
constexpr int kMaxSizeDigits = 10;
// Compact the buffer once this much of its front has been taken.
constexpr qsizetype kCompactBytes = 64 * 1024;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// ASCII-only upper case with no locale, so keywords and codes compare as bytes.
QByteArray Upper(QByteArray text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return text;
}

bool IsStatusKeyword(const QByteArray& keyword)
{
    return keyword == "OK" || keyword == "NO" || keyword == "BAD" || keyword == "BYE" || keyword == "PREAUTH";
}

// Reads one whole response, its literals already framed.
class CResponseParser
{
public:
    // `literals` holds positions in the reader's whole buffer and `base` is where `line` starts
    // there, so the two can be matched.
    CResponseParser(QByteArrayView line, const QList<QPair<qsizetype, qsizetype>>& literals, qsizetype base)
        : m_line(line), m_literals(literals), m_base(base)
    {
    }

    bool Parse(CImapResponse& response)
    {
        if (Peek() == '+') {
            response.kind = CImapResponse::Kind::Continuation;
            ++m_pos;
            SkipSpaces();
            response.text = Rest();
            return true;
        }
        const QByteArray tag = Token();
        if (tag.isEmpty() || !Space())
            return Fail("a response without a tag");
        // An untagged response may carry a number before its keyword, as "* 12 EXISTS"; more than
        // ten digits is refused rather than read.
        if (tag == "*") {
            response.kind = CImapResponse::Kind::Untagged;
            if (IsDigit(Peek())) {
                const QByteArray number = Token();
                bool ok = false;
                response.number = number.size() <= 10 ? number.toLongLong(&ok) : -1;
                if (!ok || response.number < 0 || !Space())
                    return Fail("a response number out of range");
            }
        } else {
            response.kind = CImapResponse::Kind::Tagged;
            response.tag = tag;
        }
        response.keyword = Upper(Token());
        if (response.keyword.isEmpty())
            return Fail("a response without a keyword");
        // Only OK, NO, BAD, BYE and PREAUTH without a number take the status form: "* OK
        // [UIDVALIDITY 3857529045] UIDs valid" gives code "UIDVALIDITY", args "3857529045" and
        // text "UIDs valid", while "[READ-ONLY]" gives empty args.
        if (IsStatusKeyword(response.keyword) && response.number < 0) {
            SkipSpaces();
            if (Peek() == '[') {
                // [CODE args]: args run to the bracket that closes the code.
                ++m_pos;
                qsizetype at = m_pos;
                while (at < m_line.size() && m_line[at] != ' ' && m_line[at] != ']')
                    ++at;
                response.code = Upper(m_line.sliced(m_pos, at - m_pos).toByteArray());
                m_pos = at;
                const qsizetype close = m_line.indexOf(']', m_pos);
                if (close < 0)
                    return Fail("a response code that is not closed");
                if (m_pos < close && m_line[m_pos] == ' ')
                    ++m_pos;
                response.codeArgs = m_line.sliced(m_pos, close - m_pos).toByteArray();
                m_pos = close + 1;
                SkipSpaces();
            }
            response.text = Rest();
            return true;
        }
        if (response.kind == CImapResponse::Kind::Tagged)
            return Fail("a tagged response that is not OK, NO or BAD");
        // "* 3 FETCH (UID 17 FLAGS (\Seen))" yields one list of four items, the last itself a
        // list.
        while (SkipSpaces(), m_pos < m_line.size()) {
            CImapValue value;
            if (!Value(value, 0))
                return false;
            response.values.append(std::move(value));
        }
        return true;
    }

    const QString& Error() const { return m_error; }

private:
    char Peek() const { return m_pos < m_line.size() ? m_line[m_pos] : '\0'; }

    // Needs at least one space, then takes all that follow.
    bool Space()
    {
        if (Peek() != ' ')
            return false;
        SkipSpaces();
        return true;
    }

    void SkipSpaces()
    {
        while (m_pos < m_line.size() && m_line[m_pos] == ' ')
            ++m_pos;
    }

    QByteArray Rest()
    {
        const QByteArray rest = m_line.sliced(m_pos).toByteArray();
        m_pos = m_line.size();
        return rest;
    }

    // A plain token up to a space: tags, numbers, keywords.
    QByteArray Token()
    {
        const qsizetype from = m_pos;
        while (m_pos < m_line.size() && m_line[m_pos] != ' ' && m_line[m_pos] != '(' && m_line[m_pos] != ')'
               && m_line[m_pos] != '"' && m_line[m_pos] != '{' && m_line[m_pos] != '[' && m_line[m_pos] != ']')
            ++m_pos;
        return m_line.sliced(from, m_pos - from).toByteArray();
    }

    bool Fail(const char* why)
    {
        if (m_error.isEmpty())
            m_error = QString::fromLatin1(why);
        return false;
    }

    // Chosen by the first byte; whatever is not a list, quoted string or literal is read as an
    // atom, a number or NIL.
    bool Value(CImapValue& value, int depth)
    {
        const char c = Peek();
        if (c == '(')
            return List(value, depth);
        if (c == '"')
            return Quoted(value);
        if (c == '{')
            return Literal(value);
        if (c == ')' || c == ']' || c == '\0')
            return Fail("a value missing");
        return Atom(value);
    }

    bool List(CImapValue& value, int depth)
    {
        // Checked before descending, so recursion never goes past kMaxDepth.
        if (depth >= CImapReplyReader::kMaxDepth)
            return Fail("lists nested too deep");
        value.kind = CImapValue::Kind::List;
        ++m_pos; // (
        while (true) {
            SkipSpaces();
            if (Peek() == ')') {
                ++m_pos;
                return true;
            }
            if (m_pos >= m_line.size())
                return Fail("a list that is not closed");
            CImapValue item;
            if (!Value(item, depth + 1))
                return false;
            value.items.append(std::move(item));
        }
    }

    bool Quoted(CImapValue& value)
    {
        value.kind = CImapValue::Kind::String;
        ++m_pos; // "
        while (m_pos < m_line.size()) {
            const char c = m_line[m_pos++];
            if (c == '"')
                return true;
            if (c == '\\') {
                if (m_pos >= m_line.size())
                    break;
                value.text.append(m_line[m_pos++]);
            } else {
                value.text.append(c);
            }
        }
        return Fail("a quoted string that is not closed");
    }

    bool Literal(CImapValue& value)
    {
        // The framing found every literal; the next one must start right
        // after this marker and its line break.
        const qsizetype close = m_line.indexOf('}', m_pos);
        if (close < 0 || m_next >= m_literals.size())
            return Fail("a literal the framing did not see");
        // The marker's own digits are not read again; the length is the one the scan recorded.
        const auto [start, length] = m_literals[m_next];
        qsizetype after = close + 1;
        if (after < m_line.size() && m_line[after] == '\r')
            ++after;
        // m_base + after + 1 turns the position after the line feed into a buffer position to
        // compare with the recorded start.
        if (after >= m_line.size() || m_line[after] != '\n' || m_base + after + 1 != start)
            return Fail("a literal the framing did not see");
        if (length > m_line.size() - (after + 1))
            return Fail("a literal cut short");
        ++m_next;
        value.kind = CImapValue::Kind::String;
        value.text = m_line.sliced(after + 1, length).toByteArray();
        m_pos = after + 1 + length;
        return true;
    }

    bool Atom(CImapValue& value)
    {
        const qsizetype from = m_pos;
        int brackets = 0;
        while (m_pos < m_line.size()) {
            const char c = m_line[m_pos];
            // Brackets keep "BODY[HEADER.FIELDS (SUBJECT)]" one atom, and what follows the closing
            // bracket, as "<0>" in "BODY[]<0>", stays in it too.
            if (brackets > 0) {
                // Inside BODY[...]: spaces and lists belong to the section.
                if (c == '[' && ++brackets > CImapReplyReader::kMaxDepth)
                    return Fail("sections nested too deep");
                if (c == ']')
                    --brackets;
                if (c == '\r' || c == '\n')
                    break;
                ++m_pos;
                continue;
            }
            if (c == '[') {
                ++brackets;
                ++m_pos;
                continue;
            }
            if (c == ' ' || c == '(' || c == ')' || c == '"' || c == '{' || c == ']' || c == '\r' || c == '\n')
                break;
            ++m_pos;
        }
        if (brackets > 0)
            return Fail("a section that is not closed");
        value.text = m_line.sliced(from, m_pos - from).toByteArray();
        if (value.text.isEmpty())
            return Fail("an unexpected character");
        if (value.text.compare("NIL", Qt::CaseInsensitive) == 0) {
            value.kind = CImapValue::Kind::Nil;
            value.text.clear();
            return true;
        }
        // Up to 20 digits are tried as a number; one that overflows 64 bits, such as
        // 99999999999999999999, stays an atom. The text is kept for numbers as well.
        bool number = value.text.size() <= 20;
        for (char c : value.text)
            number = number && IsDigit(c);
        if (number) {
            bool ok = false;
            value.number = value.text.toULongLong(&ok);
            if (ok) {
                value.kind = CImapValue::Kind::Number;
                return true;
            }
        }
        value.kind = CImapValue::Kind::Atom;
        return true;
    }

    QByteArrayView m_line;
    const QList<QPair<qsizetype, qsizetype>>& m_literals;
    qsizetype m_base; // where m_line starts in the reader's buffer
    qsizetype m_pos = 0;
    qsizetype m_next = 0; // the next literal
    QString m_error;
};

} // namespace

bool CImapValue::IsAtom(const char* atom) const
{
    // Letters compared without regard to case, and without a copy: this
    // runs for every item of every FETCH answer.
    return kind == Kind::Atom && text.compare(atom, Qt::CaseInsensitive) == 0;
}

// A numbered status word, as in "* 3 OK", is parsed as data and does not count.
bool CImapResponse::IsStatus() const
{
    return IsStatusKeyword(keyword) && number < 0;
}

void CImapReplyReader::Append(QByteArrayView bytes)
{
    if (!HasFailed())
        m_data.append(bytes);
}

// Keeps the first reason and discards the buffer and literal positions, so nothing half-read is
// read again.
CImapReplyReader::Result CImapReplyReader::Fail(const QString& why)
{
    if (m_error.isEmpty())
        m_error = why;
    m_data.clear();
    m_start = m_scan = 0;
    m_literals.clear();
    return Result::Failed;
}

// Gives at most one response per call, so the caller calls again until NeedMore. m_scan resumes
// where the last call stopped, so each byte is scanned once however the data arrives split.
CImapReplyReader::Result CImapReplyReader::Next(CImapResponse& response)
{
    if (HasFailed())
        return Result::Failed;
    const qsizetype size = m_data.size();
    const char* data = m_data.constData();
    while (m_scan < size) {
        if (m_scan - m_start > kMaxResponseBytes)
            return Fail(QStringLiteral("a response larger than %1 bytes").arg(kMaxResponseBytes));
        // Literal bytes are skipped in bulk and never looked at, so quotes, braces or line feeds
        // inside them mean nothing.
        if (m_state == Scan::Literal) {
            const qsizetype take = qMin(m_literalLeft, size - m_scan);
            m_scan += take;
            m_literalLeft -= take;
            if (m_literalLeft == 0)
                m_state = Scan::Text;
            continue;
        }
        const char c = data[m_scan];
        // m_lineBytes is reset only when a response ends, so it counts all text bytes of the
        // response, literals excluded.
        if (++m_lineBytes > kMaxLineBytes)
            return Fail(QStringLiteral("a response line longer than %1 bytes").arg(kMaxLineBytes));
        // A backslash makes the next byte plain, so "a\"b" does not end at its middle quote.
        if (m_state == Scan::Quoted || m_state == Scan::QuotedEscape) {
            if (c == '\r' || c == '\n')
                return Fail(QStringLiteral("a line break inside a quoted string"));
            m_state = m_state == Scan::QuotedEscape ? Scan::Quoted
                    : c == '\\'                     ? Scan::QuotedEscape
                    : c == '"'                      ? Scan::Text
                                                    : Scan::Quoted;
            ++m_scan;
            continue;
        }
        if (c == '"') {
            m_state = Scan::Quoted;
            ++m_scan;
            continue;
        }
        // Only a line feed ends a line; a lone CR is ordinary text.
        if (c != '\n') {
            ++m_scan;
            continue;
        }
        // A line ends. "{n}" or "{n+}" right before it announces n bytes.
        qsizetype last = m_scan;
        if (last > m_start && data[last - 1] == '\r')
            --last;
        // The text of the current line starts after the last literal, so a '}' among literal bytes
        // is never taken for a marker.
        const qsizetype segment = m_literals.isEmpty() ? m_start : m_literals.last().first + m_literals.last().second;
        if (last > segment && data[last - 1] == '}') {
            // Back over what a size can be made of (each line is looked at
            // this way once, at its end).
            qsizetype open = last - 1;
            // For "A1 LOGIN {5+}\r\n" the walk stops at '5', one step back reaches '{', and inside
            // is "5+", chopped to "5".
            while (open > segment && (IsDigit(data[open - 1]) || data[open - 1] == '+' || data[open - 1] == '-'))
                --open;
            if (open > segment)
                --open;
            if (data[open] == '{') {
                QByteArrayView inside(data + open + 1, last - 1 - open - 1);
                if (inside.endsWith('+'))
                    inside.chop(1);
                const bool negative = inside.startsWith('-');
                const QByteArrayView number = negative ? inside.sliced(1) : inside;
                bool digits = !number.isEmpty();
                for (char d : number)
                    digits = digits && IsDigit(d);
                if (digits && negative)
                    return Fail(QStringLiteral("a literal of negative size"));
                if (digits) {
                    const qint64 length = number.size() <= kMaxSizeDigits ? number.toLongLong() : -1;
                    if (length < 0 || length > kMaxLiteralBytes)
                        return Fail(QStringLiteral("a literal larger than %1 bytes").arg(kMaxLiteralBytes));
                    // Literal starts are buffer positions; the buffer is compacted only after a
                    // whole response, so they stay valid while it is read.
                    ++m_scan;
                    m_literals.append({m_scan, qsizetype(length)});
                    m_literalLeft = qsizetype(length);
                    // {0} leaves nothing to skip and the scan goes on with text.
                    m_state = m_literalLeft > 0 ? Scan::Literal : Scan::Text;
                    continue;
                }
            }
            // Anything else between the braces is text that ends with "}".
        }
        // A whole response.
        const qsizetype end = m_scan + 1;
        if (!Parse(end, response))
            return Result::Failed;
        m_start = m_scan = end;
        m_lineBytes = 0;
        m_literals.clear();
        // Compacts between responses once at least 64 KiB and half the buffer are consumed: with
        // m_start 70000 in 100000 bytes, the front 70000 go. Removing after every response would
        // copy the remainder each time.
        if (m_start >= kCompactBytes && m_start * 2 >= m_data.size()) {
            m_data.remove(0, m_start);
            m_scan -= m_start;
            m_start = 0;
        }
        return Result::Response;
    }
    return Result::NeedMore;
}

bool CImapReplyReader::Parse(qsizetype end, CImapResponse& response)
{
    response = CImapResponse();
    qsizetype stop = end - 1; // the line feed
    // A CR before it ends the line, unless it is the last byte of a literal.
    const qsizetype text = m_literals.isEmpty() ? m_start : m_literals.last().first + m_literals.last().second;
    // The CR is taken off only when it follows text: after "{2}" and the literal "A\r", the LF
    // comes straight after the literal and the CR stays as its second byte.
    if (stop > text && m_data[stop - 1] == '\r')
        --stop;
    // Passing m_start as the base lets the parser match its literal markers against m_literals.
    CResponseParser parser(QByteArrayView(m_data).sliced(m_start, stop - m_start), m_literals, m_start);
    if (parser.Parse(response))
        return true;
    Fail(QStringLiteral("a response that does not read: ") + parser.Error());
    return false;
}
