// The declarations Play asks for name a place of the Play Console that the rules' table writes
// in French; in English each place the table names is said in English, so a place added to the
// table without its translation fails here rather than showing French in an English warning.
#include "playrulechecks.h"
#include "playrules.h"
#include "preflight.h"
#include "uitranslation.h"

#include <QCoreApplication>
#include <QTest>

class TestConsolePlaces : public QObject {
    Q_OBJECT

private slots:
    void everyPlaceInEnglish();
};

void TestConsolePlaces::everyPlaceInEnglish() {
    BundleDetails details;
    details.manifest.targetSdk = 36;
    QStringList places;
    for (const PlayRules::Declaration &declaration : PlayRules::table().declarations) {
        if (!declaration.permissions.isEmpty())
            details.manifest.permissions.append(declaration.permissions.first());
        else if (!declaration.permissionPrefix.isEmpty())
            details.manifest.permissions.append(declaration.permissionPrefix +
                                                QStringLiteral("SPECIAL_USE"));
        if (!declaration.servicePermission.isEmpty()) {
            ManifestComponent service;
            service.kind = QStringLiteral("service");
            service.name = QStringLiteral("com.example.Reader");
            service.permission = declaration.servicePermission;
            details.components.append(service);
        }
        places.append(declaration.console);
    }
    QVERIFY(!places.isEmpty());
    Preflight::Findings findings;
    PlayRuleChecks::apply(details, QDate(2026, 1, 15), findings);
    const QStringList declared =
        findings.warnings.filter(QStringLiteral("requires a declaration in the Play Console"));
    QVERIFY2(declared.size() >= PlayRules::table().declarations.size(),
             qPrintable(findings.warnings.join(u'\n')));
    for (const QString &warning : declared) {
        QVERIFY2(warning.contains(QStringLiteral("(App content › ")), qPrintable(warning));
        for (const QString &place : places)
            QVERIFY2(!warning.contains(place), qPrintable(warning));
    }
}

int main(int argc, char **argv) {
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LANGUAGE");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    QCoreApplication app(argc, argv);
    UiTranslation::install(app);
    TestConsolePlaces test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_consoleplaces.moc"
