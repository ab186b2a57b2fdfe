#include "commands.h"

int runHistory(const QStringList &)
{
    return 2;
}
