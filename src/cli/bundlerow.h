#pragma once

#include "builditem.h"

#include <QString>

// The row of a bundle named on the command line, read from its manifest before anything else:
// a file that is not a bundle costs no sign-in. Throws the reading's error (in French, or in the
// language of the environment).
[[nodiscard]] BuildItem bundleRowOf(const QString &file);
