#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// The features of a header block that the learnt judgement counts, each a
// short text with a prefix naming where it came from ("s:" subject words,
// "f:" the sender's address, "fd:" its domains, "fn:" display-name words,
// "rh:" and "ip:" relays of Received lines, "x:" the mailer, "ct:" and "cs:"
// content type and character set, "mid:" the Message-ID's domain, "a:"
// authentication results, "h:" the presence of a header, and a few shapes
// marked with "*"). Subject and names are decoded first; text in Chinese,
// Japanese or Korean, which has no spaces, counts in pairs of characters.
// Every feature appears once. The work is linear in the block, and at most
// kMaxTokens features come out of any block.
QStringList HeaderTokens(const QByteArray& header);
// The same features as the keys the model counts them under
// (CTokenModel::Keys(HeaderTokens(header)), without building their texts).
QList<quint64> HeaderKeys(const QByteArray& header);

inline constexpr int kMaxHeaderTokens = 2000;
