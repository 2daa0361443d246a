/*
 * Appends two Traditional Chinese fallback families after the current application font family and
 * reinstalls the font.
 */
#include "app/AppFont.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

void ApplyApplicationFont(QApplication& app)
{
    QFont font = app.font();
    QStringList families{font.family()};
    families << QStringLiteral("Noto Sans CJK TC") << QStringLiteral("AR PL UMing TW");
    font.setFamilies(families);
    app.setFont(font);
}
