#pragma once

#include "error.h"
#include "http.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

class PlayPublisherError : public Error {
public:
    enum class Kind { api, unexpectedResponse };

    // api: the message itself, unchanged.
    static PlayPublisherError api(const QString &message);
    // "Réponse inattendue de l'API Play (<detail>)"
    static PlayPublisherError unexpectedResponse(const QString &detail);

    [[nodiscard]] Kind kind() const { return m_kind; }

private:
    PlayPublisherError(Kind kind, QString description);
    Kind m_kind;
};

// Client of Google's Android Publisher API v3 for one send: one value per access token.
class PlayPublisher {
public:
    explicit PlayPublisher(QString token);

    QString token;
    QString apiBase;    // Settings::playApiBase() at construction
    QString uploadBase; // Settings::playUploadBase() at construction

    [[nodiscard]] QCoro::Task<QString> insertEdit(QString packageName) const;
    [[nodiscard]] QCoro::Task<std::optional<QString>> fetchAppName(QString packageName,
                                                                   QString editId) const;
    // Streams the file as the raw body; onProgress reports the bytes sent.
    [[nodiscard]] QCoro::Task<qint64> uploadBundle(QUrl aab, QString packageName, QString editId,
                                                   Http::UploadProgress onProgress = {}) const;
    [[nodiscard]] QCoro::Task<void> assignTrack(QString packageName, QString editId,
                                                qint64 versionCode, QString track) const;
    [[nodiscard]] QCoro::Task<void> commit(QString packageName, QString editId) const;

private:
    // One authorised request; the answer's body once check() accepted its status.
    [[nodiscard]] QCoro::Task<QByteArray> send(QUrl url, QByteArray method,
                                               std::optional<QByteArray> jsonBody) const;
    // Throws PlayPublisherError::api for a status outside 200–299.
    static void check(const Http::Response &response, const QByteArray &body);
};
