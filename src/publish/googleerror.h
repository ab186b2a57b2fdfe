#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What an error answer of Google's API says, read from its body: the sentence for people
// (Google's, in English), the machine names (the gRPC status and the reasons of "errors" and of
// an ErrorInfo among "details") and the Cloud project a "consumer" names. A body that is not one
// of Google's error objects (an HTML page, any other text) gives nothing but the HTTP status:
// no raw body ever goes further.
struct GoogleError {
    int httpStatus = 0;
    QString message;     // empty when the body held none
    QString status;      // e.g. "PERMISSION_DENIED"
    QStringList reasons; // e.g. "forbidden", "SERVICE_DISABLED"
    QString project;     // the Cloud project of an ErrorInfo's consumer ("123" of "projects/123")
    QString activationUrl; // where an ErrorInfo says the API is turned on, when it says so

    [[nodiscard]] static GoogleError read(int httpStatus, const QByteArray &body);
    [[nodiscard]] bool hasReason(const char *reason) const;
};
