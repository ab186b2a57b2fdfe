#pragma once

namespace Http::Detail {

struct Transfer;

// Which authorities a transfer trusts: the system's bundle, read once by curl and kept for
// every later connection, plus those of VANTROVE_CA_FILE when it is set (read once per file for
// the life of the process, also for an https:// proxy's own certificate).
void useAuthorities(Transfer &transfer);

} // namespace Http::Detail
