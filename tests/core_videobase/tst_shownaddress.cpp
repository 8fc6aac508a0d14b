#include "core_videobase/shownaddress.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestShownAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void credentials_areAsterisks_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << "rtsp://10.0.0.4:554/main" << "rtsp://10.0.0.4:554/main";
        QTest::newRow("both") << "rtsp://admin:secret@10.0.0.4/main" << "rtsp://***@10.0.0.4/main";
        QTest::newRow("user alone") << "rtsp://admin@10.0.0.4/main" << "rtsp://***@10.0.0.4/main";
        QTest::newRow("separators in it") << "rtsp://a:p@ss:w/rd@camera/1" << "rtsp://***@camera/1";
        QTest::newRow("without a scheme") << "admin:secret@camera/1" << "***@camera/1";
        QTest::newRow("another scheme") << "http://a:b@host/clip.mp4" << "http://***@host/clip.mp4";
        QTest::newRow("query") << "http://h/live?channel=1&Password=pw&token=t"
                               << "http://h/live?channel=1&Password=***&token=***";
        QTest::newRow("both ways") << "rtsp://a:b@h/?user=a&pwd=b" << "rtsp://***@h/?user=***&pwd=***";
        QTest::newRow("a query in the password") << "rtsp://admin:se?pwd=x&token=y@h/1" << "rtsp://***";
        QTest::newRow("a name in the password") << "http://h/?pwd=a@b&channel=1" << "http://***&channel=1";
        QTest::newRow("a scheme in the password") << "admin:se://cret@h/1" << "***@h/1";
        QTest::newRow("line feed in the password") << "rtsp://admin:se\ncret@h/1" << "rtsp://***@h/1";
        QTest::newRow("capture") << "video0|640x480|25" << "video0|640x480|25";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("at the beginning") << "@host" << "@host";
    }
    void credentials_areAsterisks()
    {
        QFETCH(QString, address);
        QTEST(shownAddress(address), "shown");
    }

    void files_areShownAsTheyAre()
    {
        const QTemporaryDir folder;
        const QString name = folder.filePath("me@home.mp4");
        QVERIFY(QFile(name).open(QIODevice::WriteOnly));
        QCOMPARE(shownAddress(name), name);
    }
};

QTEST_GUILESS_MAIN(TestShownAddress)
#include "tst_shownaddress.moc"
