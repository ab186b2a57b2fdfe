#include "fileurl.h"

#include "openregular.h"

QUrl fileUrlOfPath(const QByteArray &path) {
    return QUrl::fromEncoded("file://" + path.toPercentEncoding(QByteArrayLiteral("/")));
}

QUrl fileUrlOfArgument(const QByteArray &argument, const QByteArray &folder) {
    return fileUrlOfPath(
        QByteArray::fromStdString(PathBytes::joined(argument.toStdString(), folder.toStdString())));
}
