/*
 * Cuts 32 x 32 account pictures from one strip loaded once; picture 3 starts at x = 96.
 */
#include "uikit/AccountPictures.h"

#include "data/Pop3Account.h"

QPixmap AccountPicture(int index)
{
    static const QPixmap strip(QStringLiteral(":/res/account_pictures.png"));
    if (index < 0 || index >= accounts::kPictureCount)
        index = 0;
    return strip.copy(index * 32, 0, 32, 32);
}
