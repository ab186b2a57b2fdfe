#pragma once

#include <QString>

// Why a row's last send failed, when the row can say more than its text: one of Play's refusals
// that has an answer, a commit that nothing confirmed, or a send cut off by the end of the
// program. Stored in the history under "refusal" by its history name; a name this version does not
// know (written by a later one) is kept as it was and means nothing here.
class Refusal {
public:
    enum Kind {
        draftApp,           // the app is still a draft on Play: only a draft release is taken
        reviewNotAutomatic, // commit again with changesNotSentForReview=true
        reviewIsAutomatic,  // commit again without it
        versionCodeUsed,    // the version code is already on Play
        packageNotFound,    // the account has no app of that package
        commitUnconfirmed,  // the commit went out, its answer never came back
        notConfirmed,       // the commit was accepted, the track did not confirm it
        notOnTrack,         // a check found the version missing from the track: send it again
        interrupted,        // the program ended during the send
        preflight,          // the check before the upload found the bundle would be refused
        permissionDenied,   // the account is not allowed to release the app (Play Console users)
        apiDisabled,        // the Cloud project has not enabled the Android Publisher API
        unknown,            // a name from a later version, kept as it was
    };

    Refusal(Kind kind = unknown)
        : m_kind(kind) {}

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The history's name; for unknown, the text it was read from.
    [[nodiscard]] QString historyName() const;
    [[nodiscard]] static Refusal fromHistoryName(const QString &raw);

    // The row's text for a send cut off by the end of the program.
    [[nodiscard]] static QString interruptedText();
    // Whether a row's stored text is that one, in the French that older histories hold or in
    // the language of this run.
    [[nodiscard]] static bool isInterruptedText(const QString &text);

    bool operator==(const Refusal &) const = default;

private:
    Kind m_kind;
    QString m_unknownRaw;
};
