#include "commands.h"

int runInspect(const QStringList &)
{
    return 2;
}
