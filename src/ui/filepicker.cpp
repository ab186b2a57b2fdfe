#include "filepicker.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileDialog>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QWindow>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString fileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
// Made when shown, once the interface's translation is in place.
QString allFilesName() {
    return QCoreApplication::translate("FilePicker", "Tous les fichiers");
}

// One entry of the portal's filters: a(sa(us)), where each rule is (0, glob) or (1, MIME type).
struct PortalRule {
    uint kind = 0;
    QString pattern;
};
struct PortalFilter {
    QString name;
    QList<PortalRule> rules;
};

QDBusArgument &operator<<(QDBusArgument &argument, const PortalRule &rule) {
    argument.beginStructure();
    argument << rule.kind << rule.pattern;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalRule &rule) {
    argument.beginStructure();
    argument >> rule.kind >> rule.pattern;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const PortalFilter &filter) {
    argument.beginStructure();
    argument << filter.name << filter.rules;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalFilter &filter) {
    argument.beginStructure();
    argument >> filter.name >> filter.rules;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalRule)
Q_DECLARE_METATYPE(PortalFilter)

namespace {

void registerPortalTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalRule>();
        qDBusRegisterMetaType<QList<PortalRule>>();
        qDBusRegisterMetaType<PortalFilter>();
        qDBusRegisterMetaType<QList<PortalFilter>>();
        return true;
    }();
    Q_UNUSED(registered);
}

// The identifier the portal uses to make its dialog a child of ours; empty when unknown.
QString parentIdentifier(QWindow *window) {
    if (window && QGuiApplication::platformName() == QLatin1String("xcb"))
        return QStringLiteral("x11:") + QString::number(window->winId(), 16);
    return {};
}

} // namespace

FilePicker::FilePicker(QObject *parent)
    : QObject(parent) {}

FilePicker::~FilePicker() {
    stopListening();
    delete m_dialog;
}

void FilePicker::setTitle(const QString &title) {
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void FilePicker::setOpen(bool open) {
    if (open == m_isOpen)
        return;
    m_isOpen = open;
    Q_EMIT isOpenChanged();
}

void FilePicker::open(QWindow *parent) {
    if (m_isOpen) {
        if (m_dialog) {
            m_dialog->raise();
            m_dialog->activateWindow();
        }
        return;
    }
    setOpen(true);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        showWidgetDialog(parent);
        return;
    }
    // Only a portal that already runs is used: starting one on demand can take long and fail
    // on a desktop without a portal back end.
    const QDBusMessage query = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    auto *watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(QDBusMessage(query) << portalService, 5000), this);
    const QPointer<QWindow> window(parent);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, window] {
        watcher->deleteLater();
        const QDBusPendingReply<bool> reply = *watcher;
        if (!reply.isError() && reply.value())
            askPortal(window);
        else
            showWidgetDialog(window);
    });
}

QVariantMap FilePicker::portalOptions(const QString &token) const {
    registerPortalTypes();
    PortalFilter chosen{m_filterName, {}};
    for (const QString &pattern : m_filterPatterns)
        chosen.rules.append({0, pattern});
    const PortalFilter all{allFilesName(), {{0, QStringLiteral("*")}}};
    return {
        {QStringLiteral("handle_token"), token},
        {QStringLiteral("accept_label"), m_acceptLabel},
        {QStringLiteral("multiple"), m_multiple},
        {QStringLiteral("modal"), true},
        {QStringLiteral("filters"), QVariant::fromValue(QList<PortalFilter>{chosen, all})},
        {QStringLiteral("current_filter"), QVariant::fromValue(chosen)},
    };
}

void FilePicker::askPortal(QWindow *parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString token = QStringLiteral("vantrove%1").arg(QRandomGenerator::global()->generate());
    // The portal answers on a request object whose path follows from our bus name and the
    // token; listening there before asking means an early answer cannot be missed.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    m_requestPath =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    bus.connect(portalService, m_requestPath, requestInterface, QStringLiteral("Response"), this,
                SLOT(portalResponse(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, fileChooser,
                                                       QStringLiteral("OpenFile"));
    call << parentIdentifier(parent) << m_title << portalOptions(token);
    // The call returns as soon as the dialog is up; the choice comes later as Response.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000), this);
    const QPointer<QWindow> window(parent);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, window] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            qWarning().noquote() << "Portail de choix de fichiers indisponible :"
                                 << reply.error().message();
            stopListening();
            showWidgetDialog(window);
            return;
        }
        // Older portals choose the request path themselves.
        const QString path = reply.value().path();
        if (path != m_requestPath) {
            stopListening();
            m_requestPath = path;
            QDBusConnection::sessionBus().connect(portalService, m_requestPath, requestInterface,
                                                  QStringLiteral("Response"), this,
                                                  SLOT(portalResponse(uint, QVariantMap)));
        }
    });
}

void FilePicker::portalResponse(uint response, const QVariantMap &results) {
    stopListening();
    setOpen(false);
    if (response != 0)
        return; // cancelled or closed
    QList<QUrl> urls;
    for (const QString &uri : results.value(QStringLiteral("uris")).toStringList()) {
        const QUrl url(uri);
        if (url.isLocalFile())
            urls.append(url);
    }
    if (!urls.isEmpty())
        Q_EMIT filesChosen(urls);
}

void FilePicker::stopListening() {
    if (m_requestPath.isEmpty())
        return;
    QDBusConnection::sessionBus().disconnect(portalService, m_requestPath, requestInterface,
                                             QStringLiteral("Response"), this,
                                             SLOT(portalResponse(uint, QVariantMap)));
    m_requestPath.clear();
}

void FilePicker::showWidgetDialog(QWindow *parent) {
    auto *dialog = new QFileDialog(nullptr, m_title);
    dialog->setObjectName(QStringLiteral("fileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(m_multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilters({m_filterName + QStringLiteral(" (") +
                                m_filterPatterns.join(QLatin1Char(' ')) + QLatin1Char(')'),
                            allFilesName() + QStringLiteral(" (*)")});
    dialog->setLabelText(QFileDialog::Accept, m_acceptLabel);
    dialog->setWindowModality(Qt::WindowModal);
    m_dialog = dialog;
    // Read on acceptance: Qt's widget dialog reports its choice through filesSelected() and a
    // platform's dialog through urlsSelected(); selectedUrls() answers for both.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        QList<QUrl> files;
        for (const QUrl &url : dialog->selectedUrls()) {
            if (url.isLocalFile())
                files.append(url);
        }
        if (!files.isEmpty())
            Q_EMIT filesChosen(files);
    });
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        dialog->deleteLater();
        setOpen(false);
    });
    dialog->winId();
    if (parent && dialog->windowHandle())
        dialog->windowHandle()->setTransientParent(parent);
    dialog->open();
}
