#include "analysis/HeaderTokens.h"

#include "analysis/EncodedWord.h"
#include "analysis/HeaderParser.h"
#include "analysis/TokenModel.h"
#include "common/TextCodec.h"

#include <QRegularExpression>
#include <QHash>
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

// Where the features go: as texts (to be learnt and kept), or only as the
// keys the model counts them under (to be scored), which spares building
// every text. Both see the same features, each once, at most
// kMaxHeaderTokens of them, each cut at kMaxTokenLength characters.
class CTokenSink
{
public:
    explicit CTokenSink(bool keysOnly) : m_bKeysOnly(keysOnly)
    {
        // A usual header block has a hundred features or so.
        if (keysOnly) {
            m_seenKeys.reserve(256);
            m_keys.reserve(256);
        }
    }

    void Add(const QString& token) { Add("", token); }
    void Add(const char* prefix, const QString& value)
    {
        const QLatin1StringView head(prefix);
        if (head.isEmpty() && value.isEmpty())
            return;
        const QStringView tail = QStringView(value).left(qMax<qsizetype>(0, kMaxTokenLength - head.size()));
        if (m_bKeysOnly) {
            if (m_keys.size() >= kMaxHeaderTokens)
                return;
            const quint64 key = CTokenModel::KeyAppend(CTokenModel::KeyAppend(CTokenModel::kKeySeed, head), tail);
            if (!m_seenKeys.contains(key)) {
                m_seenKeys.insert(key);
                m_keys.append(key);
            }
            return;
        }
        if (m_tokens.size() >= kMaxHeaderTokens)
            return;
        QString token;
        token.reserve(head.size() + tail.size());
        token.append(head);
        token.append(tail);
        if (!m_seen.contains(token)) {
            m_seen.insert(token);
            m_tokens.append(token);
        }
    }
    // A value in Latin-1 (header names, addresses): no text is made for it
    // when only keys are wanted.
    void Add(const char* prefix, QLatin1StringView value)
    {
        if (!m_bKeysOnly) {
            Add(prefix, QString(value));
            return;
        }
        const QLatin1StringView head(prefix);
        if (head.isEmpty() && value.isEmpty())
            return;
        if (m_keys.size() >= kMaxHeaderTokens)
            return;
        const QLatin1StringView tail = value.left(qMax<qsizetype>(0, kMaxTokenLength - head.size()));
        const quint64 key = CTokenModel::KeyAppend(CTokenModel::KeyAppend(CTokenModel::kKeySeed, head), tail);
        if (!m_seenKeys.contains(key)) {
            m_seenKeys.insert(key);
            m_keys.append(key);
        }
    }
    QStringList TakeTokens() { return std::move(m_tokens); }
    QList<quint64> TakeKeys() { return std::move(m_keys); }

private:
    bool m_bKeysOnly;
    QSet<QString> m_seen;
    QStringList m_tokens;
    QSet<quint64> m_seenKeys;
    QList<quint64> m_keys;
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
void AddDomain(CTokenSink& sink, const char* prefix, const QString& text)
{
    QString host = mb::AsciiLower(text.trimmed());
    while (host.endsWith(u'.'))
        host.chop(1);
    if (host.isEmpty())
        return;
    sink.Add(prefix, host);
    if (host.startsWith(u'.') || host.contains(QLatin1String(".."))) {
        // Empty labels do not count.
        const QStringList labels = host.split(u'.', Qt::SkipEmptyParts);
        for (qsizetype keep = 2; keep <= 3 && keep < labels.size(); ++keep)
            sink.Add(prefix, labels.mid(labels.size() - keep).join(u'.'));
        return;
    }
    // The last two labels when there are at least three, the last three
    // when there are at least four: what follows the second and the third
    // dot from the end.
    qsizetype dot = host.lastIndexOf(u'.');
    for (int keep = 2; keep <= 3 && dot > 0; ++keep) {
        dot = host.lastIndexOf(u'.', dot - 1);
        if (dot < 0)
            break;
        sink.Add(prefix, host.mid(dot + 1));
    }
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
    // Words end at blanks and at , ; ( ) and quotes.
    const qsizetype at = value.indexOf(u'@');
    if (at < 0)
        return {};
    auto isEnd = [](QChar c) {
        return c.isSpace() || c == u',' || c == u';' || c == u'(' || c == u')' || c == u'"';
    };
    qsizetype begin = at;
    while (begin > 0 && !isEnd(value[begin - 1]))
        --begin;
    qsizetype end = at;
    while (end < value.size() && !isEnd(value[end]))
        ++end;
    return mb::AsciiLower(value.mid(begin, end - begin));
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
    {
        // "Re:", "Fw:", "Fwd:" or "AW:" in front.
        const QString head = mb::AsciiLower(subject.trimmed().left(8));
        const qsizetype colon = head.indexOf(u':');
        const QString word = head.left(colon).trimmed();
        if (colon > 0 && (word == u"re" || word == u"fw" || word == u"fwd" || word == u"aw"))
            sink.Add(QStringLiteral("s*reply"));
    }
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

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsAsciiDigit(c);
}

bool IsHostChar(char c)
{
    return IsAlnum(c) || c == '.' || c == '_' || c == '-';
}

// A Received line, read in one pass over its first 1000 bytes: the hosts
// named after "from" and "by", the mail protocol after "with", and every
// dotted IPv4 address with its /24 and /16 networks.
void AddReceived(CTokenSink& sink, const QByteArray& raw, bool origin = false)
{
    const QByteArrayView text = QByteArrayView(raw).first(qMin<qsizetype>(raw.size(), 1000));
    const qsizetype size = text.size();
    bool withSeen = false;
    for (qsizetype i = 0; i < size;) {
        const char c = text[i];
        if (IsAsciiDigit(c) && (i == 0 || (!IsAsciiDigit(text[i - 1]) && text[i - 1] != '.'))) {
            // Four groups of one to three digits, dotted.
            qsizetype j = i;
            int groups = 0;
            qsizetype ends[4] = {};
            while (groups < 4) {
                const qsizetype start = j;
                while (j < size && j - start < 4 && IsAsciiDigit(text[j]))
                    ++j;
                if (j == start || j - start > 3)
                    break;
                ends[groups++] = j;
                if (groups < 4) {
                    if (j >= size || text[j] != '.')
                        break;
                    ++j;
                }
            }
            if (groups == 4 && (j >= size || !IsAsciiDigit(text[j]))) {
                sink.Add(origin ? "oip:" : "ip:", QLatin1StringView(text.sliced(i, ends[3] - i)));
                sink.Add(origin ? "oip:" : "ip:", QLatin1StringView(text.sliced(i, ends[2] - i)));
                sink.Add(origin ? "oip:" : "ip:", QLatin1StringView(text.sliced(i, ends[1] - i)));
                i = j;
                continue;
            }
            while (i < size && (IsAsciiDigit(text[i]) || text[i] == '.'))
                ++i;
            continue;
        }
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            qsizetype j = i;
            while (j < size && ((text[j] >= 'a' && text[j] <= 'z') || (text[j] >= 'A' && text[j] <= 'Z')))
                ++j;
            const bool boundary = i == 0 || !IsHostChar(text[i - 1]);
            const QByteArrayView word = text.sliced(i, j - i);
            auto is = [&word](QByteArrayView what) { return word.compare(what, Qt::CaseInsensitive) == 0; };
            const bool names = boundary && (is("from") || is("by"));
            const bool protocol = boundary && !withSeen && is("with");
            if ((names || protocol) && j < size && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '\n')) {
                qsizetype k = j;
                while (k < size && (text[k] == ' ' || text[k] == '\t' || text[k] == '\r' || text[k] == '\n'))
                    ++k;
                qsizetype end = k;
                while (end < size && (protocol ? IsAlnum(text[end]) : IsHostChar(text[end])))
                    ++end;
                if (end > k) {
                    const QString found = QString::fromLatin1(text.sliced(k, end - k));
                    if (protocol) {
                        withSeen = true;
                        sink.Add(origin ? "orw:" : "rw:", mb::AsciiLower(found));
                        i = end;
                        continue;
                    }
                    if (found.contains(u'.'))
                        AddDomain(sink, origin ? "orh:" : "rh:", found);
                    else
                        sink.Add(origin ? "orh*bare:" : "rh*bare:", mb::AsciiLower(found));
                    // Read on from the name: an address given as the name
                    // counts as an address too.
                    i = k;
                    continue;
                }
            }
            i = j;
            continue;
        }
        ++i;
    }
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

namespace {

// The fields read for more than their presence.
enum class FieldKind {
    Other, Subject, From, Received, Mailer, ContentType, TransferEncoding, MessageId, Authentication, ReceivedSpf,
    Date, To, ReplyTo, Priority
};

FieldKind KindOf(const QByteArray& name)
{
    static const QHash<QByteArray, FieldKind> kinds = {
        {"subject", FieldKind::Subject},
        {"from", FieldKind::From},
        {"received", FieldKind::Received},
        {"x-mailer", FieldKind::Mailer},
        {"user-agent", FieldKind::Mailer},
        {"content-type", FieldKind::ContentType},
        {"content-transfer-encoding", FieldKind::TransferEncoding},
        {"message-id", FieldKind::MessageId},
        {"authentication-results", FieldKind::Authentication},
        {"received-spf", FieldKind::ReceivedSpf},
        {"date", FieldKind::Date},
        {"to", FieldKind::To},
        {"reply-to", FieldKind::ReplyTo},
        {"x-priority", FieldKind::Priority},
        {"x-msmail-priority", FieldKind::Priority},
        {"importance", FieldKind::Priority},
        {"precedence", FieldKind::Priority},
    };
    return kinds.value(name, FieldKind::Other);
}

// List-*, and what list servers add beside them (RFC 2369, RFC 2919 and
// common practice).
bool IsMailingListHeader(const QByteArray& name)
{
    return name.startsWith("list-") || name == "x-mailman-version" || name == "x-beenthere" || name == "errors-to"
        || name == "sender" || name == "precedence" || name == "mailing-list" || name == "x-mailing-list";
}

void FindFeatures(CTokenSink& sink, const QByteArray& header)
{
    QList<QPair<QByteArray, QByteArray>> fields = HeaderFields(header);
    if (fields.size() > kMaxFields)
        fields.resize(kMaxFields);
    int received = 0;
    QByteArray lastReceived;
    bool mailingList = false;
    bool hasDate = false;
    bool hasMessageId = false;
    QString fromAddress;
    QSet<QByteArray> seen;
    for (const auto& field : fields) {
        const QByteArray& writtenName = field.first;
        const QByteArray& rawValue = field.second;
        // Which headers a mailer writes tells mailers apart. (How it spells
        // their names and their order said more of the same, and made the
        // judgement worse on a public corpus: the clues must not repeat
        // each other.) The headers a mailing list adds always come
        // together: they count as one.
        const QByteArray name = mb::AsciiLower(writtenName);
        if (IsMailingListHeader(name))
            mailingList = true;
        else if (name.size() <= 40)
            sink.Add("h:", QLatin1StringView(name));
        const bool first = !seen.contains(name);
        seen.insert(name);
        // Decoded only for the fields read as text.
        QString decoded;
        bool isDecoded = false;
        auto valueText = [&]() -> const QString& {
            if (!isDecoded) {
                decoded = mb::DecodeUtf8OrCp950(rawValue.left(4096));
                isDecoded = true;
            }
            return decoded;
        };
        const FieldKind kind = KindOf(name);
        if (kind == FieldKind::Subject && first) {
            AddSubject(sink, rawValue.left(4096));
        } else if (kind == FieldKind::From && first) {
            const QString from = DecodeEncodedWord(rawValue.left(4096));
            fromAddress = AddressIn(from);
            AddSender(sink, from);
        } else if (kind == FieldKind::Received) {
            if (++received <= kMaxReceived)
                AddReceived(sink, rawValue);
            lastReceived = rawValue;
        } else if (kind == FieldKind::Mailer && first) {
            // The mailer as one clue, version and all: its words, or the
            // shape of its name, beside it only repeat it (4 to 6 points of
            // recall lower on a public corpus).
            sink.Add("x:", mb::AsciiLower(valueText().simplified()));
        } else if (kind == FieldKind::ContentType && first) {
            AddContentType(sink, valueText());
        } else if (kind == FieldKind::TransferEncoding && first) {
            sink.Add("cte:", mb::AsciiLower(valueText().trimmed().left(30)));
        } else if (kind == FieldKind::MessageId && first) {
            hasMessageId = true;
            const QString id = AddressIn(valueText().contains(u'<') ? valueText() : u'<' + valueText() + u'>');
            const qsizetype at = id.lastIndexOf(u'@');
            if (at < 0) {
                sink.Add(QStringLiteral("mid*noat"));
            } else {
                AddDomain(sink, "mid:", id.mid(at + 1));
                sink.Add("mid*shape:", Shape(id.left(at)));
            }
        } else if ((kind == FieldKind::Authentication || kind == FieldKind::ReceivedSpf) && first) {
            static const QRegularExpression verdicts(QStringLiteral("\\b(spf|dkim|dmarc|arc)\\s*=\\s*([a-z]+)"));
            const QString lower = mb::AsciiLower(valueText().left(2000));
            for (auto it = verdicts.globalMatch(lower); it.hasNext();) {
                const auto match = it.next();
                sink.Add(QStringLiteral("a:") + match.captured(1) + u'=' + match.captured(2));
            }
            if (kind == FieldKind::ReceivedSpf)
                sink.Add("a:spf=", mb::AsciiLower(valueText().section(u' ', 0, 0)));
        } else if (kind == FieldKind::Date && first) {
            hasDate = true;
            static const QRegularExpression zone(QStringLiteral("([+-]\\d{4}|\\b[A-Z]{2,4}\\b)\\s*(\\(.*\\))?\\s*$"));
            // A date is short; the pattern's comment group must not get to
            // scan a long one from every position.
            if (const auto match = zone.match(valueText().trimmed().left(120)); match.hasMatch())
                sink.Add("dz:", match.captured(1));
            else
                sink.Add(QStringLiteral("d*nozone"));
        } else if (kind == FieldKind::To && first) {
            const int commas = int(valueText().count(u',')) + 1;
            sink.Add("t*count:", QString::number(qMin(commas, 6)));
            const QString lower = mb::AsciiLower(valueText());
            if (lower.contains(QLatin1String("undisclosed")))
                sink.Add(QStringLiteral("t*undisclosed"));
            const QString to = AddressIn(valueText());
            const qsizetype at = to.lastIndexOf(u'@');
            if (at >= 0)
                AddDomain(sink, "td:", to.mid(at + 1));
            if (!to.isEmpty() && to == fromAddress)
                sink.Add(QStringLiteral("t*self"));
        } else if (kind == FieldKind::ReplyTo && first) {
            const QString replyTo = AddressIn(DecodeEncodedWord(rawValue.left(4096)));
            if (!replyTo.isEmpty() && replyTo != fromAddress)
                sink.Add(QStringLiteral("rt*differs"));
            const qsizetype at = replyTo.lastIndexOf(u'@');
            if (at >= 0)
                AddDomain(sink, "rtd:", replyTo.mid(at + 1));
        } else if (kind == FieldKind::Priority && first) {
            sink.Add(QString::fromLatin1(name) + u':' + mb::AsciiLower(valueText().trimmed().left(20)));
        }
    }
    sink.Add("rcv*count:", QString::number(qMin(received, 8)));
    if (mailingList)
        sink.Add(QStringLiteral("h*list"));
    // The first hop on record, where the message entered the mail system:
    // through a mailing list the hops near the top are the list's own.
    if (received > 1)
        AddReceived(sink, lastReceived, true);
    if (!hasDate)
        sink.Add(QStringLiteral("d*none"));
    if (!hasMessageId)
        sink.Add(QStringLiteral("mid*none"));
}

} // namespace

QStringList HeaderTokens(const QByteArray& header)
{
    CTokenSink sink(false);
    FindFeatures(sink, header);
    return sink.TakeTokens();
}

QList<quint64> HeaderKeys(const QByteArray& header)
{
    CTokenSink sink(true);
    FindFeatures(sink, header);
    return sink.TakeKeys();
}
