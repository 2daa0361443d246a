#include "uikit/PasswordMask.h"

namespace {
constexpr QChar kMask = u'*';
}

MaskedEdit ApplyMaskedEdit(const QString& shownText, int caret, const QString& hidden, int shownBefore)
{
    const int n = int(shownText.size());
    MaskedEdit result{hidden, shownBefore, -1};

    // The first run of characters that are not '*': what was typed or pasted.
    int first = -1;
    int last = -1;
    for (int i = 0; i < n; ++i) {
        if (shownText[i] != kMask) {
            if (first < 0)
                first = i;
        } else if (first >= 0) {
            last = i - 1;
            break;
        }
    }
    const bool typed = first >= 0;

    if (n < shownBefore) {
        // Characters were removed: keep those before the caret and as many
        // from the end as the field still shows after it.
        const int keepHead = qBound(0, caret, int(result.hidden.size()));
        const int keepTail = qBound(0, n - caret, int(result.hidden.size()) - keepHead);
        result.hidden = result.hidden.left(keepHead) + result.hidden.right(keepTail);
        if (!typed) {
            result.shown = int(result.hidden.size());
            result.caret = caret;
            return result;
        }
    } else if (!typed) {
        return result;
    }

    if (last < 0)
        last = n - 1;
    const QString run = shownText.mid(first, last - first + 1);
    const int tail = qMax(0, qMin(n - last - 1, int(result.hidden.size()) - first));
    result.hidden = result.hidden.left(first) + run + result.hidden.right(tail);
    result.shown = n;
    result.caret = n;
    return result;
}
