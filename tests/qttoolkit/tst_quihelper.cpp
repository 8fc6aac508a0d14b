#include "qttoolkit/quihelper.h"

#include "support/messageguard.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

const QString mic = ":/primary/mic.svg";
const QString volume = ":/primary/volume.svg";

// The one colour of all fully covered pixels; invalid when there are none or several.
QColor soleColor(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QColor found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor color = image.pixelColor(x, y);
            if (color.alpha() < 255)
                continue;
            if (found.isValid() && found != color)
                return {};
            found = color;
        }
    }
    return found;
}

QColor iconColor(const QAbstractButton& button) { return soleColor(button.icon().pixmap(48, 48)); }

QImage shape(const QIcon& icon) { return icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_Alpha8); }

QColor labelColor(const QLabel& label) { return soleColor(label.pixmap(Qt::ReturnByValue)); }

} // namespace

class TestQuiHelper : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MessageGuard> guard;

private Q_SLOTS:
    void init() { guard = std::make_unique<MessageGuard>(); }
    void cleanup() { VERIFY_NO_UNEXPECTED_MESSAGES(*guard); }

    void urlToIp_givesTheHost_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::newRow("plain") << "rtsp://192.168.1.64:554/ch1"
                               << "192.168.1.64";
        QTest::newRow("credentials") << "rtsp://admin:12345@192.168.1.64:554/ch1"
                                     << "192.168.1.64";
        QTest::newRow("@ in the password") << "rtsp://user:pa@ss@host:554/path"
                                           << "host";
        QTest::newRow("@ in the path") << "rtsp://host:554/live@2"
                                       << "host";
        QTest::newRow("@ in password and path") << "rtsp://user:pa@ss@host:554/live@2"
                                                << "host";
        QTest::newRow("/ in the password") << "rtsp://user:pa/ss@host:554/path"
                                           << "host";
        QTest::newRow("# and ? in the password") << "rtsp://user:p#s?@host/path"
                                                 << "host";
        QTest::newRow("escaped password") << "rtsp://user:pa%40ss@host:554/path"
                                          << "host";
        QTest::newRow("empty password") << "rtsp://user:@host/path"
                                        << "host";
        QTest::newRow("user alone") << "rtsp://user@host/path"
                                    << "host";
        QTest::newRow("no port") << "rtsp://camera-1.example/path"
                                 << "camera-1.example";
        QTest::newRow("empty port") << "rtsp://host:/path"
                                    << "host";
        QTest::newRow("no path") << "rtsp://host:554"
                                 << "host";
        QTest::newRow("query") << "rtsp://host?channel=1"
                               << "host";
        QTest::newRow("no scheme") << "192.168.1.64:8554/ch1"
                                   << "192.168.1.64";
        QTest::newRow("no scheme, credentials") << "admin:1@192.168.1.64/ch1"
                                                << "192.168.1.64";
        QTest::newRow("host alone") << "192.168.1.64"
                                    << "192.168.1.64";
        QTest::newRow("blanks around") << "  rtsp://host/path \n"
                                       << "host";
        QTest::newRow("other scheme") << "https://www.example.org/a/b?c=d#e"
                                      << "www.example.org";
        QTest::newRow("underscore") << "rtsp://camera_1:554/"
                                    << "camera_1";
        QTest::newRow("IPv6") << "rtsp://[fe80::1]:554/path"
                              << "fe80::1";
        QTest::newRow("IPv6, no port") << "rtsp://[2001:db8::7]/path"
                                       << "2001:db8::7";
        QTest::newRow("IPv6, credentials") << "rtsp://user:pa@ss@[::1]:8554/path"
                                           << "::1";
        QTest::newRow("slash and at sign in the password") << "rtsp://admin:p@ss:w/rd@host:8554/path"
                                                           << "host";
        QTest::newRow("IPv6 with zone") << "rtsp://[fe80::1%eth0]:554/path"
                                        << "fe80::1%eth0";
        QTest::newRow("IPv4 in IPv6") << "rtsp://[::ffff:10.0.0.1]:554/"
                                      << "::ffff:10.0.0.1";
        QTest::newRow("IPv6 without brackets") << "fe80::1"
                                               << "fe80::1";
    }
    void urlToIp_givesTheHost()
    {
        QFETCH(QString, url);
        QTEST(QUIHelper::urlToIp(url), "host");
    }

    void urlToIp_isEmpty_whenThereIsNoHost_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("null") << QString();
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "   ";
        QTest::newRow("scheme alone") << "rtsp://";
        QTest::newRow("path alone") << "rtsp:///path";
        QTest::newRow("file path") << "/home/user/movie.mp4";
        QTest::newRow("file address") << "file:///home/user/movie.mp4";
        QTest::newRow("drive") << "C:/videos/movie.mp4";
        QTest::newRow("drive, backslash") << "D:\\videos\\movie.mp4";
        QTest::newRow("credentials alone") << "rtsp://user:pass@";
        QTest::newRow("port alone") << "rtsp://:554/path";
        QTest::newRow("words") << "this is no address";
        QTest::newRow("capture device") << "USB Camera|1280x720|25";
        QTest::newRow("open bracket") << "rtsp://[fe80::1/path";
        QTest::newRow("no IPv6 in the brackets") << "rtsp://[camera]/path";
        QTest::newRow("signs") << "!$&<>|\"";
        QTest::newRow("separators") << "://@:/@:";
    }
    void urlToIp_isEmpty_whenThereIsNoHost()
    {
        QFETCH(QString, url);
        QCOMPARE(QUIHelper::urlToIp(url), QString());
    }

    void setSvgIcon_drawsTheShapeOfTheResource()
    {
        QPushButton button;
        QUIHelper::setSvgIcon(&button, mic);

        QImage expected(48, 48, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter painter(&expected);
        QSvgRenderer(mic).render(&painter);
        QCOMPARE(shape(button.icon()), expected.convertToFormat(QImage::Format_Alpha8));
    }

    void setSvgIcon_usesThePaletteColor_whenThereIsNoStyleSheet()
    {
        QPushButton button;
        setTextColor(button, QColor(200, 30, 40));
        QUIHelper::setSvgIcon(&button, mic);
        QCOMPARE(iconColor(button), QColor(200, 30, 40));

        setTextColor(button, QColor(10, 150, 20));
        QCOMPARE(iconColor(button), QColor(10, 150, 20));
    }

    void setSvgIcon_followsTheStyleSheet_inEachState()
    {
        QPushButton button;
        QUIHelper::setSvgIcon(&button, mic);
        button.setStyleSheet("QPushButton{color:#010203;} QPushButton:pressed{color:#5EC7D9;}"
                             "QPushButton:disabled{color:#777777;}");
        QCOMPARE(iconColor(button), QColor("#010203"));

        button.setDown(true);
        QCOMPARE(iconColor(button), QColor("#5EC7D9"));
        button.setDown(false);
        QCOMPARE(iconColor(button), QColor("#010203"));
        button.setEnabled(false);
        QCOMPARE(iconColor(button), QColor("#777777"));
    }

    void setSvgIcon_followsTheStyleSheetOfAParent()
    {
        QWidget parent;
        auto* button = new QPushButton(&parent);
        QUIHelper::setSvgIcon(button, mic);
        parent.setStyleSheet("QPushButton{color:#FFFFFF;}");
        QCOMPARE(iconColor(*button), QColor("#FFFFFF"));
    }

    void setSvgIcon_replacesTheIcon()
    {
        QToolButton button;
        QUIHelper::setSvgIcon(&button, mic);
        const QImage first = shape(button.icon());
        QUIHelper::setSvgIcon(&button, volume);
        QVERIFY(shape(button.icon()) != first);
    }

    void setSvgIcon_servesEveryKindOfButton()
    {
        QToolButton toolButton;
        QCheckBox checkBox;
        for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{&toolButton, &checkBox}) {
            QUIHelper::setSvgIcon(button, mic);
            QCOMPARE(iconColor(*button), button->palette().color(button->foregroundRole()));
        }
    }

    void setSvgIcon_leavesTheWidget_whenTheResourceIsMissing()
    {
        QPushButton button;
        QUIHelper::setSvgIcon(&button, mic);
        const QImage before = shape(button.icon());
        QUIHelper::setSvgIcon(&button, ":/primary/missing.svg");
        QUIHelper::setSvgIcon(&button, QString());
        QCOMPARE(shape(button.icon()), before);

        QLabel label("text");
        QUIHelper::setSvgIcon(&label, ":/primary/missing.svg");
        QCOMPARE(label.text(), QString("text"));
    }

    void setSvgIcon_leavesTheWidget_whenItShowsNoIcons()
    {
        QLineEdit edit("text");
        QUIHelper::setSvgIcon(&edit, mic);
        QCOMPARE(edit.text(), QString("text"));
        QVERIFY(edit.actions().isEmpty());
        QUIHelper::setSvgIcon(nullptr, mic);
    }

    void setSvgIcon_staysUsable_whenTheButtonIsGone()
    {
        auto button = std::make_unique<QPushButton>();
        QUIHelper::setSvgIcon(button.get(), mic);
        const QIcon icon = button->icon();
        button.reset();
        QCOMPARE(soleColor(icon.pixmap(48, 48)), QColor(Qt::black));
    }

    void setSvgIcon_onALabel_followsItsTextColor()
    {
        QLabel label;
        label.setStyleSheet("QLabel{color:#112233;}");
        QUIHelper::setSvgIcon(&label, mic);
        QCOMPARE(labelColor(label), QColor("#112233"));
        label.setStyleSheet("QLabel{color:#AABBCC;}");
        QCOMPARE(labelColor(label), QColor("#AABBCC"));
        QPalette palette = label.palette();
        label.setStyleSheet(QString());
        palette.setColor(QPalette::WindowText, QColor(Qt::red));
        label.setPalette(palette);
        QCOMPARE(labelColor(label), QColor(Qt::red));
    }

    void setSvgIcon_onALabel_givesWay_whenTheLabelGetsAText()
    {
        QLabel label;
        QUIHelper::setSvgIcon(&label, mic);
        label.setText("text");
        label.setStyleSheet("QLabel{color:#AABBCC;}");
        QCOMPARE(label.text(), QString("text"));
    }

    void setSvgIcon_onALabel_replacesTheEarlierIcon()
    {
        QLabel label;
        QUIHelper::setSvgIcon(&label, mic);
        QUIHelper::setSvgIcon(&label, volume);
        const QImage shown = label.pixmap(Qt::ReturnByValue).toImage();
        label.setStyleSheet("QLabel{color:#AABBCC;}");
        QCOMPARE(label.pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_Alpha8),
                 shown.convertToFormat(QImage::Format_Alpha8));
    }

    void checkPath_makesTheDirectoryOfAFile_withItsParents()
    {
        const QTemporaryDir root;
        QUIHelper::checkPath(root.filePath("a/b/c.mp4"));
        QVERIFY(QDir(root.filePath("a/b")).exists());
        QVERIFY(!QFileInfo::exists(root.filePath("a/b/c.mp4")));
    }

    void checkPath_makesTheWholePath_whenItNamesADirectory()
    {
        const QTemporaryDir root;
        QUIHelper::checkPath(root.filePath("2024-05-06/vod"));
        QVERIFY(QDir(root.filePath("2024-05-06/vod")).exists());
        QUIHelper::checkPath(root.filePath("v1.2/"));
        QVERIFY(QDir(root.filePath("v1.2")).exists());
    }

    void checkPath_changesNothing_whenTheDirectoryExists()
    {
        const QTemporaryDir root;
        QUIHelper::checkPath(root.filePath("a/b.mp4"));
        QUIHelper::checkPath(root.filePath("a/c.mp4"));
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"a"});
    }

    void checkPath_goesFromTheApplicationsDirectory_whenThePathBeginsWithADot()
    {
        QDir application(QCoreApplication::applicationDirPath());
        QDir(application.filePath("tst_quihelper.made")).removeRecursively();
        QUIHelper::checkPath("./tst_quihelper.made/x/file.jpg");
        QVERIFY(QDir(application.filePath("tst_quihelper.made/x")).exists());
        QUIHelper::checkPath("./tst_quihelper.made/y");
        QVERIFY(QDir(application.filePath("tst_quihelper.made/y")).exists());
        QVERIFY(QDir(application.filePath("tst_quihelper.made")).removeRecursively());
    }

    void checkPath_doesNothing_whenThereIsNoDirectory()
    {
        const QString workingDirectory = QDir::currentPath();
        const QTemporaryDir root;
        QVERIFY(QDir::setCurrent(root.path()));
        QUIHelper::checkPath(QString());
        QUIHelper::checkPath("file.mp4");
        QVERIFY(QDir(root.path()).isEmpty());
        QVERIFY(QDir::setCurrent(workingDirectory));
    }

private:
    static void setTextColor(QPushButton& button, const QColor& color)
    {
        QPalette palette = button.palette();
        palette.setColor(QPalette::ButtonText, color);
        button.setPalette(palette);
    }
};

QTEST_MAIN(TestQuiHelper)
#include "tst_quihelper.moc"
