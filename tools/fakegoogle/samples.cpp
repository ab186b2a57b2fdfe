#include "samples.h"

#include "aabbuilder.h"

#include <QDir>

namespace DemoSamples {

QStringList write(const QString &folder) {
    struct Sample {
        const char *file;
        const char *package;
        qint64 versionCode;
        const char *versionName;
    };
    static const Sample samples[] = {
        {"com.example.demo-1.0.aab", "com.example.demo", 1, "1.0"},
        {"com.example.demo-1.1.aab", "com.example.demo", 2, "1.1"},
        {"com.example.other-2.0.aab", "com.example.other", 7, "2.0"},
    };
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return {};
    QStringList written;
    for (const Sample &sample : samples) {
        const QString path =
            AabBuilder::writeBundle(dir.absoluteFilePath(QString::fromLatin1(sample.file)),
                                    QString::fromLatin1(sample.package), sample.versionCode,
                                    QString::fromLatin1(sample.versionName));
        if (path.isEmpty())
            return {};
        written << path;
    }
    return written;
}

} // namespace DemoSamples
