#include "analysis/HeaderTokens.h"

#include "analysis/EncodedWord.h"
#include "analysis/HeaderParser.h"
#include "common/TextCodec.h"

#include <QRegularExpression>
#include <QSet>

namespace {

constexpr int kMaxFields = 500;
constexpr int kMaxReceived = 6;
constexpr qsizetype kMaxTokenLength = 60;
constexpr qsizetype kMaxWordLength = 30;

bool IsCjk(QChar c)
{
    switch (c.script()) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return true;
    default:
        return false;
    }
}

class CTokenSink
{
public:
    void Add(const QString& token)
    {
        if (m_tokens.size() >= kMaxHeaderTokens || token.isEmpty())
            return;
        const QString bounded = token.size() > kMaxTokenLength ? token.left(kMaxTokenLength) : token;
        if (!m_seen.contains(bounded)) {
            m_seen.insert(bounded);
            m_tokens.append(bounded);
        }
    }
    void Add(const char* prefix, const QString& value) { Add(QLatin1String(prefix) + value); }
    QStringList Take() { return std::move(m_tokens); }

private:
    QSet<QString> m_seen;
    QStringList m_tokens;
};

// Words of a decoded text: runs of letters and digits in lower case, and
// Chinese, Japanese or Korean text as overlapping pairs of characters.
// With `pairs`, two words in a row count together as well.
void AddWords(CTokenSink& sink, const char* prefix, const QString& text, bool pairs = false)
{
    QString word;
    QString lastWord;
    QChar lastCjk;
    int cjkRun = 0;
    auto flushWord = [&]() {
        if (word.isEmpty())
            return;
        if (word.size() > kMaxWordLength)
            word = QStringLiteral("*long");
        sink.Add(prefix, word);
        if (pairs && !lastWord.isEmpty())
            sink.Add(prefix, lastWord + u' ' + word);
        lastWord = word;
        word.clear();
    };
    auto endCjk = [&]() {
        if (cjkRun == 1)
            sink.Add(prefix, QString(lastCjk));
        cjkRun = 0;
    };
    for (QChar c : text) {
        if (IsCjk(c)) {
            flushWord();
            if (cjkRun > 0)
                sink.Add(prefix, QString(lastCjk) + c);
            lastCjk = c;
            ++cjkRun;
            continue;
        }
        endCjk();
        if (c.isLetterOrNumber() || c == u'\'')
            word.append(c.toLower());
        else
            flushWord();
    }
    flushWord();
    endCjk();
}

// The last two and three labels of a host name, and the whole.
void AddDomain(CTokenSink& sink, const char* prefix, QString host)
{
    host = mb::AsciiLower(host.trimmed());
    while (host.endsWith(u'.'))
        host.chop(1);
    if (host.isEmpty())
        return;
    sink.Add(prefix, host);
    const QStringList labels = host.split(u'.', Qt::SkipEmptyParts);
    for (qsizetype keep = 2; keep <= 3 && keep < labels.size(); ++keep)
        sink.Add(prefix, labels.mid(labels.size() - keep).join(u'.'));
}

// The address inside the last <...>, or the first word with an @.
QString AddressIn(const QString& value, QString* displayName = nullptr)
{
    const qsizetype open = value.lastIndexOf(u'<');
    const qsizetype close = open >= 0 ? value.indexOf(u'>', open) : -1;
    if (open >= 0 && close > open) {
        if (displayName)
            *displayName = value.left(open).trimmed();
        return mb::AsciiLower(value.mid(open + 1, close - open - 1).trimmed());
    }
    for (const QString& word : value.split(QRegularExpression(QStringLiteral("[\\s,;()\"]+")), Qt::SkipEmptyParts)) {
        if (word.contains(u'@'))
            return mb::AsciiLower(word);
    }
    return {};
}

// "a1b2" -> "a#a#": the shape of an id, runs folded.
QString Shape(QStringView text)
{
    QString shape;
    QChar last;
    for (QChar c : text.left(64)) {
        const QChar kind = c.isDigit() ? u'#' : c.isLetter() ? (c.isUpper() ? u'A' : u'a') : c;
        if (kind != last)
            shape.append(kind);
        last = kind;
    }
    return shape.left(16);
}

void AddSender(CTokenSink& sink, const QString& from)
{
    QString name;
    const QString address = AddressIn(from, &name);
    if (address.isEmpty()) {
        sink.Add(QStringLiteral("f*noaddress"));
    } else {
        sink.Add("f:", address);
        const qsizetype at = address.lastIndexOf(u'@');
        AddDomain(sink, "fd:", address.mid(at + 1));
        const QString local = address.left(at);
        int digits = 0;
        for (QChar c : local)
            digits += c.isDigit() ? 1 : 0;
        if (digits >= 3)
            sink.Add(QStringLiteral("f*digits"));
        sink.Add("fl*", Shape(local));
    }
    name.remove(u'"');
    if (name.isEmpty())
        sink.Add(QStringLiteral("f*noname"));
    else if (name.contains(u'@'))
        sink.Add(QStringLiteral("f*nameaddress"));
    AddWords(sink, "fn:", name);
}

void AddSubject(CTokenSink& sink, const QByteArray& raw)
{
    const QString subject = DecodeEncodedWord(raw);
    if (subject.trimmed().isEmpty()) {
        sink.Add(QStringLiteral("s*empty"));
        return;
    }
    AddWords(sink, "s:", subject, true);
    // How it is written says as much as what it says.
    int letters = 0;
    int upper = 0;
    for (QChar c : subject) {
        if (c.isLetter() && c.unicode() < 0x80) {
            ++letters;
            upper += c.isUpper() ? 1 : 0;
        }
    }
    if (letters >= 6 && upper * 10 >= letters * 7)
        sink.Add(QStringLiteral("s*caps"));
    for (const char* mark : {"!", "$", "%", "?", "..."}) {
        if (subject.contains(QLatin1String(mark)))
            sink.Add("s*", QLatin1String(mark));
    }
    if (subject.contains(QRegularExpression(QStringLiteral("^\\s*(re|fw|fwd|aw)\\s*:"),
                                            QRegularExpression::CaseInsensitiveOption)))
        sink.Add(QStringLiteral("s*reply"));
    if (subject.contains(u'['))
        sink.Add(QStringLiteral("s*bracket"));
    // The character sets of its encoded words.
    const QByteArray lower = mb::AsciiLower(raw);
    for (qsizetype at = lower.indexOf("=?"); at >= 0; at = lower.indexOf("=?", at + 2)) {
        const qsizetype end = lower.indexOf('?', at + 2);
        if (end < 0 || end - at > 30)
            break;
        sink.Add("s*cs:", QString::fromLatin1(lower.mid(at + 2, end - at - 2)));
    }
    sink.Add("s*len:", QString::number(qMin<qsizetype>(subject.size() / 10, 8)));
}

void AddReceived(CTokenSink& sink, const QString& value)
{
    static const QRegularExpression hosts(QStringLiteral("\\b(from|by)\\s+([A-Za-z0-9._-]+)"));
    static const QRegularExpression addresses(QStringLiteral("\\[?(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\]?"));
    static const QRegularExpression with(QStringLiteral("\\bwith\\s+([A-Za-z0-9]+)"));
    const QString text = value.left(1000);
    for (auto it = hosts.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const QString host = match.captured(2);
        if (host.contains(u'.'))
            AddDomain(sink, "rh:", host);
        else
            sink.Add("rh*bare:", mb::AsciiLower(host));
    }
    for (auto it = addresses.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const QString a = match.captured(1), b = match.captured(2), c = match.captured(3), d = match.captured(4);
        sink.Add("ip:", a + u'.' + b + u'.' + c + u'.' + d);
        sink.Add("ip:", a + u'.' + b + u'.' + c);
        sink.Add("ip:", a + u'.' + b);
    }
    if (const auto match = with.match(text); match.hasMatch())
        sink.Add("rw:", mb::AsciiLower(match.captured(1)));
}

void AddContentType(CTokenSink& sink, const QString& value)
{
    const QString lower = mb::AsciiLower(value.left(500));
    const qsizetype semicolon = lower.indexOf(u';');
    sink.Add("ct:", lower.left(semicolon < 0 ? lower.size() : semicolon).trimmed());
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([a-z0-9_.:-]+)"));
    if (const auto match = charset.match(lower); match.hasMatch())
        sink.Add("cs:", match.captured(1));
    static const QRegularExpression boundary(QStringLiteral("boundary\\s*=\\s*\"?([^\";]+)"));
    if (const auto match = boundary.match(value.left(500)); match.hasMatch())
        sink.Add("ct*b:", Shape(match.captured(1)));
}

} // namespace

QStringList HeaderTokens(const QByteArray& header)
{
    CTokenSink sink;
    QList<QPair<QByteArray, QByteArray>> fields = HeaderFields(header);
    if (fields.size() > kMaxFields)
        fields.resize(kMaxFields);
    int received = 0;
    bool hasDate = false;
    bool hasMessageId = false;
    QString fromAddress;
    QSet<QByteArray> seen;
    for (const auto& [writtenName, rawValue] : fields) {
        // Which headers a mailer writes tells mailers apart. (How it spells
        // their names and their order said more of the same, and made the
        // judgement worse on a public corpus: the clues must not repeat
        // each other.)
        const QByteArray name = mb::AsciiLower(writtenName);
        if (name.size() <= 40)
            sink.Add("h:", QString::fromLatin1(name));
        const bool first = !seen.contains(name);
        seen.insert(name);
        const QString value = mb::DecodeUtf8OrCp950(rawValue.left(4096));
        if (name == "subject" && first) {
            AddSubject(sink, rawValue.left(4096));
        } else if (name == "from" && first) {
            const QString from = DecodeEncodedWord(rawValue.left(4096));
            fromAddress = AddressIn(from);
            AddSender(sink, from);
        } else if (name == "received") {
            if (++received <= kMaxReceived)
                AddReceived(sink, value);
        } else if ((name == "x-mailer" || name == "user-agent") && first) {
            AddWords(sink, "x:", value.left(80));
            sink.Add("x*shape:", Shape(value));
            sink.Add("x*full:", mb::AsciiLower(value.trimmed()));
        } else if (name == "content-type" && first) {
            AddContentType(sink, value);
        } else if (name == "content-transfer-encoding" && first) {
            sink.Add("cte:", mb::AsciiLower(value.trimmed().left(30)));
        } else if (name == "message-id" && first) {
            hasMessageId = true;
            const QString id = AddressIn(value.contains(u'<') ? value : u'<' + value + u'>');
            const qsizetype at = id.lastIndexOf(u'@');
            if (at < 0) {
                sink.Add(QStringLiteral("mid*noat"));
            } else {
                AddDomain(sink, "mid:", id.mid(at + 1));
                sink.Add("mid*shape:", Shape(id.left(at)));
            }
        } else if ((name == "authentication-results" || name == "received-spf") && first) {
            static const QRegularExpression verdicts(QStringLiteral("\\b(spf|dkim|dmarc|arc)\\s*=\\s*([a-z]+)"));
            const QString lower = mb::AsciiLower(value.left(2000));
            for (auto it = verdicts.globalMatch(lower); it.hasNext();) {
                const auto match = it.next();
                sink.Add(QStringLiteral("a:") + match.captured(1) + u'=' + match.captured(2));
            }
            if (name == "received-spf")
                sink.Add("a:spf=", mb::AsciiLower(value.section(u' ', 0, 0)));
        } else if (name == "date" && first) {
            hasDate = true;
            static const QRegularExpression zone(QStringLiteral("([+-]\\d{4}|\\b[A-Z]{2,4}\\b)\\s*(\\(.*\\))?\\s*$"));
            // A date is short; the pattern's comment group must not get to
            // scan a long one from every position.
            if (const auto match = zone.match(value.trimmed().left(120)); match.hasMatch())
                sink.Add("dz:", match.captured(1));
            else
                sink.Add(QStringLiteral("d*nozone"));
        } else if (name == "to" && first) {
            const int commas = int(value.count(u',')) + 1;
            sink.Add("t*count:", QString::number(qMin(commas, 6)));
            const QString lower = mb::AsciiLower(value);
            if (lower.contains(QLatin1String("undisclosed")))
                sink.Add(QStringLiteral("t*undisclosed"));
            const QString to = AddressIn(value);
            const qsizetype at = to.lastIndexOf(u'@');
            if (at >= 0)
                AddDomain(sink, "td:", to.mid(at + 1));
            if (!to.isEmpty() && to == fromAddress)
                sink.Add(QStringLiteral("t*self"));
        } else if (name == "reply-to" && first) {
            const QString replyTo = AddressIn(DecodeEncodedWord(rawValue.left(4096)));
            if (!replyTo.isEmpty() && replyTo != fromAddress)
                sink.Add(QStringLiteral("rt*differs"));
            const qsizetype at = replyTo.lastIndexOf(u'@');
            if (at >= 0)
                AddDomain(sink, "rtd:", replyTo.mid(at + 1));
        } else if ((name == "x-priority" || name == "x-msmail-priority" || name == "importance" || name == "precedence")
                   && first) {
            sink.Add(QString::fromLatin1(name) + u':' + mb::AsciiLower(value.trimmed().left(20)));
        }
    }
    sink.Add("rcv*count:", QString::number(qMin(received, 8)));
    if (!hasDate)
        sink.Add(QStringLiteral("d*none"));
    if (!hasMessageId)
        sink.Add(QStringLiteral("mid*none"));
    return sink.Take();
}
