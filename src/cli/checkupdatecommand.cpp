#include "commands.h"

int runCheckUpdate(const QStringList &)
{
    return 2;
}
