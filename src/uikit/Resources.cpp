/*
 * Registers the resource collection named mailbrake with Qt's resource system.
 */
#include "uikit/Resources.h"

#include <QtGlobal>

void InitMailbrakeResources()
{
    Q_INIT_RESOURCE(mailbrake);
}
