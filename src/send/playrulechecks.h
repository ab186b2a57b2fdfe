#pragma once

#include "bundledetails.h"

#include <QDate>
#include <QStringList>

namespace Preflight {
struct Findings;
}

// The checks of Play's rules table (PlayRules, data/rules/playrules.json) on a bundle's details:
// 16 KB pages, 64-bit code, android:exported, the download size limits (blocking); the
// permissions that need a declaration in the Play Console and foreground services without a
// type (warnings); a missing mapping file (information). A blocking rule that cannot tell
// whether it applies (no target level, a library whose headers could not be read, a module
// whose size or delivery is not known well enough) warns instead.
namespace PlayRuleChecks {

void apply(const BundleDetails &details, QDate today, Preflight::Findings &findings);

// Names joined by commas for a problem's text, the first ten only when there are more.
[[nodiscard]] QString listed(const QStringList &names);

} // namespace PlayRuleChecks
