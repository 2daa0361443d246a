#include "common/Charset.h"

#include "common/TextCodec.h"

namespace {

// Maps a declared name onto the decoder we trust for it; empty for "guess".
QByteArray DecoderName(QByteArray name)
{
    name = mb::AsciiLower(name.trimmed());
    // RFC 2231 lets a word name its language after a star: "utf-8*en".
    const qsizetype star = name.indexOf('*');
    if (star >= 0)
        name.truncate(star);

    if (name == "big5" || name == "big-5" || name == "cn-big5" || name == "x-x-big5"
        || name == "cp950" || name == "windows-950" || name == "x-big5") {
        return "windows-950";
    }
    if (name == "gb2312" || name == "gbk" || name == "x-gbk" || name == "cp936"
        || name == "windows-936" || name == "euc-cn" || name == "gb18030" || name == "x-gb2312") {
        return "GB18030";
    }
    if (name == "utf8")
        return "utf-8";
    if (name.isEmpty() || name == "us-ascii" || name == "ascii" || name == "unknown-8bit"
        || name == "x-unknown" || name == "unknown") {
        return {};
    }
    return name;
}

} // namespace

QString DecodeCharset(const QByteArray& bytes, const QByteArray& charset)
{
    const QByteArray name = DecoderName(charset);
    if (!name.isEmpty()) {
        bool known = false;
        QString text = mb::DecodeNamed(bytes, name.constData(), known);
        if (known)
            return text;
    }
    return mb::DecodeUtf8OrCp950(bytes);
}
