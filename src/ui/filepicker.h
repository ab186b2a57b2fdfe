#pragma once

#include <QFileDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

// The multi-selection file dialog behind the "+" and "Choisir des fichiers…" buttons. When an
// XDG desktop portal runs on the session bus, the desktop's own dialog is asked for through its
// FileChooser interface (GNOME, KDE and others draw it in their style and language); otherwise
// Qt's widget file dialog is shown, in French through Qt's translations. Either way the filter
// is "*.aab" (and "*.AAB") with a "Tous les fichiers" alternative, the accept button reads
// "Ajouter", and the chosen files come back together in one filesChosen(). Nothing waits: both
// dialogs are opened and answered through the event loop. The filter, the accept button and
// whether several files may be chosen can be set for other kinds of files.
class FilePicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)
    Q_PROPERTY(QString filterName MEMBER m_filterName)
    Q_PROPERTY(QStringList filterPatterns MEMBER m_filterPatterns)
    Q_PROPERTY(QString acceptLabel MEMBER m_acceptLabel)
    Q_PROPERTY(bool multiple MEMBER m_multiple)
public:
    explicit FilePicker(QObject *parent = nullptr);
    ~FilePicker() override;

    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title);
    [[nodiscard]] bool isOpen() const { return m_isOpen; }

    // Shows the dialog over a window; a second call while one is open only raises the widget one.
    Q_INVOKABLE void open(QWindow *parent);

    // The widget dialog while it is shown, else null (the portal's dialog is another process).
    [[nodiscard]] QFileDialog *widgetDialog() const { return m_dialog; }

    // What the portal is asked for; public so that the request can be checked without a portal.
    [[nodiscard]] QVariantMap portalOptions(const QString &token) const;

Q_SIGNALS:
    void filesChosen(const QList<QUrl> &urls);
    void titleChanged();
    void isOpenChanged();

private Q_SLOTS:
    void portalResponse(uint response, const QVariantMap &results);

private:
    void askPortal(QWindow *parent);
    void showWidgetDialog(QWindow *parent);
    void stopListening();
    void setOpen(bool open);

    QString m_title;
    QString m_filterName = QStringLiteral("Android App Bundle");
    QStringList m_filterPatterns{QStringLiteral("*.aab"), QStringLiteral("*.AAB")};
    QString m_acceptLabel = QStringLiteral("Ajouter");
    bool m_multiple = true;
    bool m_isOpen = false;
    QPointer<QFileDialog> m_dialog;
    QString m_requestPath;
};
