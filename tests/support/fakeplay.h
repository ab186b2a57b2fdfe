#pragma once

#include "fakeserver.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

// The Android Publisher API v3 as the program uses it, played on a FakeServer: edits that open,
// list the store titles, take a streamed bundle, put version codes on tracks and commit. It
// checks what Google checks (bearer token, method, address, content type, body, the edit's
// state) and answers with Google's resources and error objects. Requests are routed on the raw
// request target, segment by segment, so an escaped "/" inside a piece never moves a request.
//
// Addresses served: <server>/androidpublisher/v3/... and <server>/upload/androidpublisher/v3/...
class FakePlay : public QObject {
    Q_OBJECT

public:
    enum class Step { insertEdit, listings, upload, assignTrack, commit };

    struct Listing {
        QString language;
        QString title;
    };

    struct Edit {
        QString id;
        QString packageName;
        bool committed = false;
        QList<qint64> versionCodes;           // bundles uploaded into this edit
        QHash<QString, qint64> trackReleases; // track -> version code assigned in this edit
    };

    struct Upload {
        QString packageName;
        QString editId;
        qint64 versionCode = 0;
        qint64 size = 0;
        QByteArray sha256; // hex
        QByteArray contentType;
    };

    // Gives the version code of an uploaded bundle, or nothing when the bundle is unreadable
    // (answered as Google answers an invalid bundle).
    using VersionCodeFunction = std::function<std::optional<qint64>(const FakeRequest &)>;

    // Takes over the server's fallback: routes set on the server itself still win.
    explicit FakePlay(FakeServer &server, QObject *parent = nullptr);

    void setExpectedToken(const QString &token);
    [[nodiscard]] QString expectedToken() const;

    // An app the account may publish, with its store listings in the order Google lists them.
    void addApp(const QString &packageName, const QList<Listing> &listings = {});
    // Version codes the app already has on Play: uploading one of them again is refused.
    void markVersionCodeUsed(const QString &packageName, qint64 versionCode);

    void setVersionCode(qint64 versionCode);
    void setVersionCodeFunction(VersionCodeFunction function);

    // Faults: answer this instead of the step's normal answer (after the token and address
    // checks), e.g. an HTML error page or a stall; or delay the normal answer.
    void setOverride(Step step, const FakeResponse &response);
    void clearOverride(Step step);
    void setDelay(Step step, int milliseconds);

    [[nodiscard]] QList<Edit> edits() const;
    [[nodiscard]] std::optional<Edit> edit(const QString &id) const;
    [[nodiscard]] QList<Upload> uploads() const;

    // An HTML error page of the given status whose body is exactly `length` bytes long.
    [[nodiscard]] static FakeResponse htmlPage(int status, int length = 1000);
    // Google's error object: {"error":{"code":…,"message":…,"status":…}}.
    [[nodiscard]] static FakeResponse googleError(int code, const QString &message,
                                                  const QString &status);

private:
    struct Address;

    [[nodiscard]] FakeResponse handle(const FakeRequest &request);
    [[nodiscard]] FakeResponse dispatch(const FakeRequest &request, const Address &address);
    [[nodiscard]] FakeResponse insertEdit(const FakeRequest &request, const QString &packageName);
    [[nodiscard]] FakeResponse listings(const Edit &edit) const;
    [[nodiscard]] FakeResponse upload(const FakeRequest &request, Edit &edit);
    [[nodiscard]] FakeResponse assignTrack(const FakeRequest &request, Edit &edit,
                                           const QString &track);
    [[nodiscard]] FakeResponse commit(Edit &edit);
    // The edit named in the address, or the error answer when it cannot be used.
    [[nodiscard]] std::variant<Edit *, FakeResponse> usableEdit(const QString &packageName,
                                                                const QString &editId);

    QString m_expectedToken = QStringLiteral("play-access-token");
    QHash<QString, QList<Listing>> m_apps;
    QHash<QString, QList<qint64>> m_usedVersionCodes;
    VersionCodeFunction m_versionCode;
    QHash<int, FakeResponse> m_overrides;
    QHash<int, int> m_delays;
    QList<Edit> m_edits;
    QList<Upload> m_uploads;
    quint64 m_nextEdit = 0;
};
