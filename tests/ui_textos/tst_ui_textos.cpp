// Qt Quick Test runner for the Textos cases: the static Velkarn module is linked in and found
// under qrc:/qt/qml.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QQmlEngine>

Q_IMPORT_QML_PLUGIN(VelkarnPlugin)

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(ui_textos, Setup)

#include "tst_ui_textos.moc"
