#pragma once

#include <QPixmap>

// The twelve 32 x 32 account pictures, one strip shared by the account page
// and the account bar. An index outside 0..11 gives picture 0.
QPixmap AccountPicture(int index);
