#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>
#include <memory>

class BuildListModel;
struct BuildItem;
namespace Http {
class CancelToken;
}

// "Lien de partage interne…" on a row: the row's bundle shared with internal app sharing
// (RowOperation::share), its progress while it uploads, then the link Play answered (selectable,
// copied to the clipboard) and the fingerprint of the certificate Play signed it with; or the
// failure, in French, saying what to do. A share that succeeds comes into the list as a row of
// its own, at the top. One share at a time; nothing here waits.
class ShareController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)
    // The row's name ("Mon appli 1.0 (57)") for the dialog's title.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool isSharing READ isSharing NOTIFY changed)
    // The step under way ("Vérification du bundle…", "Upload de l'AAB…").
    Q_PROPERTY(QString stepText READ stepText NOTIFY changed)
    // The upload's share sent, 0 to 1; -1 before the upload has started.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString downloadUrl READ downloadUrl NOTIFY changed)
    Q_PROPERTY(QString certificateFingerprint READ certificateFingerprint NOTIFY changed)
    // The fingerprint with a break opportunity after each pair (a zero-width space after each
    // colon, or between the pairs of plain hex), for a text that wraps between pairs only.
    Q_PROPERTY(QString certificateText READ certificateText NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString googleMessage READ googleMessage NOTIFY changed)
    // The link went to the clipboard since it was shown.
    Q_PROPERTY(bool copied READ copied NOTIFY changed)

public:
    explicit ShareController(BuildListModel &items, QObject *parent = nullptr);
    ~ShareController() override;

    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] bool isSharing() const { return m_cancel != nullptr; }
    [[nodiscard]] QString stepText() const { return m_step; }
    [[nodiscard]] double progress() const { return m_progress; }
    [[nodiscard]] QString downloadUrl() const { return m_downloadUrl; }
    [[nodiscard]] QString certificateFingerprint() const { return m_certificate; }
    [[nodiscard]] QString certificateText() const;
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString googleMessage() const { return m_googleMessage; }
    [[nodiscard]] bool copied() const { return m_copied; }

    // Opens the dialog and shares the row's bundle; returns at once. Ignored while a share
    // runs or for a row that is not there.
    Q_INVOKABLE void share(const QString &rowId);
    // Stops the upload under way (nothing stays on Play: a share opens no edit).
    Q_INVOKABLE void cancel();
    // Closes the dialog; a share under way is cancelled.
    Q_INVOKABLE void close();
    // Puts the link on the clipboard.
    Q_INVOKABLE void copyLink();
    // Puts a shared row's link on the clipboard ("Copier le lien de partage").
    Q_INVOKABLE static void copyText(const QString &text);

Q_SIGNALS:
    void changed();
    void progressChanged();
    // A row came in: the history is to be saved.
    void listChanged();
    void signInRevoked();

private:
    QCoro::Task<> run(BuildItem row);
    void setProgress(double progress);

    BuildListModel &m_items;
    bool m_open = false;
    QString m_title;
    QString m_step;
    double m_progress = -1;
    QString m_downloadUrl;
    QString m_certificate;
    QString m_error;
    QString m_googleMessage;
    bool m_copied = false;
    std::shared_ptr<Http::CancelToken> m_cancel;
};
