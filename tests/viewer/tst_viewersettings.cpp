#include "keptsettings.h"
#include "core_videobase/abstractvideowidget.h"
#include "logpanel.h"
#include "mainwindow.h"
#include "messagelog.h"
#include "settingsdialog.h"
#include "support/clips.h"
#include "support/messageguard.h"
#include "support/screen.h"
#include "support/secrets.h"
#include "support/testpicture.h"
#include "vantor.h"
#include "videocell.h"
#include "videogrid.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>
#include <thread>

Q_LOGGING_CATEGORY(lcSample, "vantor.sample")

/// What is kept between starts, the dialog for it, and the log.
class TestViewerSettings : public QObject
{
    Q_OBJECT

private:
    void write(const QByteArray& text)
    {
        const QString name = QSettings().fileName();
        QDir().mkpath(QFileInfo(name).path());
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(text) == text.size());
    }

    static Source source(const QString& name, const QString& url, const QString& transport)
    {
        Source made;
        made.name = name;
        made.url = url;
        made.transport = transport;
        return made;
    }

    /// As the program starts without arguments.
    ViewerOptions keptOptions() const
    {
        ViewerOptions options = KeptSettings::read();
        options.keepsSources = true;
        options.snapshotFolder = options.recordingFolder = folder->path();
        return options;
    }

    static bool isPlaying(const VideoCell* cell)
    {
        const QImage seen = Screen::grab(cell);
        return TestPicture::number(seen.copy(seen.rect().adjusted(8, 8, -8, -8))) >= 0 && cell->isPlaying();
    }

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<MessageGuard> guard;

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("vantor");
        QCoreApplication::setApplicationName("vantor-viewer");
        QVERIFY(Vantor::init());
    }
    void cleanupTestCase() { Vantor::release(); }
    void init()
    {
        guard.reset(new MessageGuard);
        folder.reset(new QTemporaryDir);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder->path());
    }
    void cleanup() { VERIFY_NO_UNEXPECTED_MESSAGES(*guard); }

    void read_givesTheDefaults_whenNothingWasKept()
    {
        const ViewerOptions options = KeptSettings::read();
        QVERIFY(options.snapshotFolder.isEmpty());
        QCOMPARE(options.recordInterval, -1);
        QCOMPARE(options.transport, QString("tcp"));
        QCOMPARE(options.hardware, QString("none"));
        QCOMPARE(options.mode, VideoMode_Opengl);
        QCOMPARE(options.scaleMode, ScaleMode_Aspect);
        QVERIFY(options.language.isEmpty());
        QVERIFY(options.sources.isEmpty());
        QVERIFY(options.complaints.isEmpty());
    }

    void read_givesWhatWasSaved()
    {
        ViewerOptions options;
        options.snapshotFolder = "/tmp/snap shots";
        options.recordingFolder = "/tmp/录像";
        options.recordInterval = 600;
        options.transport = "udp";
        options.hardware = "vaapi";
        options.mode = VideoMode_Image;
        options.scaleMode = ScaleMode_Fill;
        options.language = "zh_CN";
        KeptSettings::saveSettings(options);
        const QList<Source> sources{source("Gate", "rtsp://a:b,c@host/1", "udp"), Source(),
                                    source("", "film.mp4", "tcp")};
        KeptSettings::saveSources(sources, 25, {});

        const ViewerOptions read = KeptSettings::read();
        QCOMPARE(read.snapshotFolder, options.snapshotFolder);
        QCOMPARE(read.recordingFolder, options.recordingFolder);
        QCOMPARE(read.recordInterval, 600);
        QCOMPARE(read.transport, QString("udp"));
        QCOMPARE(read.hardware, QString("vaapi"));
        QCOMPARE(read.mode, VideoMode_Image);
        QCOMPARE(read.scaleMode, ScaleMode_Fill);
        QCOMPARE(read.language, QString("zh_CN"));
        QCOMPARE(read.cellCount, 25);
        QVERIFY(read.sources == sources);
        QVERIFY(read.complaints.isEmpty());
    }

    void saveSources_leavesNothingOfALongerList()
    {
        KeptSettings::saveSources({source("a", "a.mp4", "tcp"), source("b", "b.mp4", "tcp")}, 4, {});
        KeptSettings::saveSources({source("c", "c.mp4", "tcp")}, 1, {});
        QCOMPARE(KeptSettings::read().sources.size(), 1);
        QVERIFY(!QSettings().allKeys().join(' ').contains("sources/2"));
    }

    void save_keepsTheFileForItsUser()
    {
        KeptSettings::saveSources({source("", "rtsp://user:" + Secrets::password() + "@host/", "tcp")}, 1, {});
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        QVERIFY(!(QFile::permissions(QSettings().fileName()) & others));
    }

    void read_givesTheDefaults_forValuesThatMakeNoSense()
    {
        write("[settings]\nrecordInterval=soon\ntransport=carrier pigeon\nmode=hologram\nscaleMode=7\nlanguage=xx\n"
              "[shown]\ncells=7\n[sources]\nsize=-4\n");
        const ViewerOptions options = KeptSettings::read();
        QCOMPARE(options.recordInterval, -1);
        QCOMPARE(options.transport, QString("tcp"));
        QCOMPARE(options.mode, VideoMode_Opengl);
        QCOMPARE(options.scaleMode, ScaleMode_Aspect);
        QVERIFY(options.language.isEmpty());
        QCOMPARE(options.cellCount, ViewerOptions().cellCount);
        QVERIFY(options.sources.isEmpty());
    }

    void read_keepsADamagedFile_andSaysSo_data()
    {
        QTest::addColumn<QByteArray>("noise");
        QTest::newRow("no settings") << QByteArray("[settings\nthis is \x01\xff no settings file\n]]]]\n=\n");
        QTest::newRow("a list of two milliards")
            << QByteArray("[shown]\ncells=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n[settings]\ntransport=udp\n");
    }

    void read_keepsADamagedFile_andSaysSo()
    {
        QFETCH(QByteArray, noise);
        write(noise);
        const ViewerOptions options = KeptSettings::read();
        QCOMPARE(options.transport, QString("tcp"));
        QCOMPARE(options.complaints.size(), 1);
        QFile copy(QSettings().fileName() + ".damaged");
        QVERIFY(options.complaints.first().contains(copy.fileName()));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), noise);
        KeptSettings::saveSettings(options); // what is written then is whole
        QVERIFY(KeptSettings::read().complaints.isEmpty());
    }

    void read_complains_ofADeviceFileThatIsGone()
    {
        KeptSettings::saveSources({}, 4, {folder->filePath("gone.json")});
        const ViewerOptions options = KeptSettings::read();
        QCOMPARE(options.complaints.size(), 1);
        QVERIFY(options.complaints.first().contains("gone.json"));
        QVERIFY(options.devices.isEmpty());
    }

    void dialog_givesBackWhatItWasGiven()
    {
        ViewerOptions options;
        options.snapshotFolder = "/tmp/s";
        options.recordingFolder = "/tmp/r";
        options.hardware = "something new";
        options.scaleMode = ScaleMode_Auto;
        options.seconds = 7;
        const SettingsDialog dialog(options);
        const ViewerOptions same = dialog.options();
        QCOMPARE(same.snapshotFolder, options.snapshotFolder);
        QCOMPARE(same.recordingFolder, options.recordingFolder);
        QCOMPARE(same.recordInterval, -1);
        QCOMPARE(same.transport, options.transport);
        QCOMPARE(same.hardware, options.hardware);
        QCOMPARE(same.mode, options.mode);
        QCOMPARE(same.scaleMode, options.scaleMode);
        QCOMPARE(same.language, options.language);
        QCOMPARE(same.seconds, 7);
    }

    void dialog_givesWhatTheUserSets()
    {
        ViewerOptions options;
        options.snapshotFolder = options.recordingFolder = "/tmp";
        SettingsDialog dialog(options);
        dialog.findChild<QLineEdit*>("snapshots")->setText(" /tmp/new ");
        dialog.findChild<QSpinBox*>("interval")->setValue(15);
        dialog.findChild<QComboBox*>("mode")->setCurrentIndex(1);
        dialog.findChild<QComboBox*>("scaleMode")->setCurrentIndex(2);
        dialog.findChild<QComboBox*>("language")->setCurrentIndex(2);
        QCOMPARE(dialog.options().snapshotFolder, QString("/tmp/new"));
        QCOMPARE(dialog.options().recordInterval, 900);
        QCOMPARE(dialog.options().mode, VideoMode_Image);
        QCOMPARE(dialog.options().scaleMode, ScaleMode_Fill);
        QCOMPARE(dialog.options().language, QString("zh_CN"));

        auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QVERIFY(ok->isEnabled());
        dialog.findChild<QLineEdit*>("recordings")->setText("  ");
        QVERIFY(!ok->isEnabled());
    }

    void window_showsAgain_whatWasShownLast()
    {
        guard->allow("no sound output can be opened");
        {
            ViewerOptions options = keptOptions();
            options.sources = {source("", Clips::h264Mp4(), "tcp"), Source(), source("Two", Clips::h265Mp4(), "udp")};
            MainWindow window(options);
            window.show();
            window.grid()->setCellCount(9);
            window.close();
        }
        const ViewerOptions again = keptOptions();
        QCOMPARE(again.sources.size(), 3);
        QCOMPARE(again.sources.at(0).url, Clips::h264Mp4());
        QVERIFY(again.sources.at(1).isEmpty());
        QCOMPARE(again.sources.at(2).name, QString("Two"));
        QCOMPARE(again.sources.at(2).transport, QString("udp"));
        QCOMPARE(again.cellCount, 9);
    }

    void window_keepsNothing_ofACommandLine()
    {
        guard->allow("no sound output can be opened");
        KeptSettings::saveSources({source("Gate", "rtsp://gate/1", "tcp")}, 1, {});
        ViewerOptions options = keptOptions();
        options.keepsSources = false;
        options.sources = {source("", Clips::h264Mp4(), "tcp")};
        {
            MainWindow window(options);
            window.show();
            window.close();
        }
        QCOMPARE(KeptSettings::read().sources.first().name, QString("Gate"));
    }

    void settings_countAtOnce()
    {
        guard->allow("no sound output can be opened");
        ViewerOptions options = keptOptions();
        options.sources = {source("", Clips::h264Mp4(), "tcp")};
        options.cellCount = 1;
        MainWindow window(options);
        window.setGeometry(0, 0, 800, 700);
        window.show();
        VideoCell* cell = window.grid()->cell(0);
        QTRY_VERIFY_WITH_TIMEOUT(cell->isPlaying(), 20000);

        QTimer::singleShot(0, &window, [&window] {
            auto* dialog = window.findChild<SettingsDialog*>();
            QVERIFY(dialog);
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            dialog->findChild<QComboBox*>("mode")->setCurrentIndex(1);
            dialog->findChild<QComboBox*>("scaleMode")->setCurrentIndex(2);
            dialog->accept();
        });
        window.findChild<QAction*>("settings")->trigger();
        QCOMPARE(cell->display()->getVideoMode(), VideoMode_Image);
        QCOMPARE(cell->display()->getScaleMode(), ScaleMode_Fill);
        QTRY_VERIFY_WITH_TIMEOUT(isPlaying(cell), 20000);
        QCOMPARE(KeptSettings::read().mode, VideoMode_Image);
        QCOMPARE(KeptSettings::read().scaleMode, ScaleMode_Fill);
    }

    void window_says_whatIsWrongWithTheSettings()
    {
        guard->allow("no sound output can be opened");
        write("[settings\nno\xff\n");
        const ViewerOptions options = keptOptions();
        QCOMPARE(options.complaints.size(), 1);
        MainWindow window(options);
        window.show();
        auto* box = window.findChild<QMessageBox*>("complaints");
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QVERIFY(box->text().contains(".damaged"));
        box->accept();
        window.close();
    }

    void window_shows25Cells_in800x600()
    {
        guard->allow("no sound output can be opened");
        ViewerOptions options = keptOptions();
        while (options.sources.size() < 25)
            options.sources.append(source("", Clips::h264Mp4(), "tcp"));
        options.mode = VideoMode_Image;
        options.cellCount = 25;
        MainWindow window(options);
        window.setGeometry(0, 0, 800, 600);
        window.show();
        for (int i = 0; i < 25; ++i)
            QTRY_VERIFY_WITH_TIMEOUT(window.grid()->cell(i)->isPlaying(), 30000);
        QVERIFY2(window.width() <= 800 && window.height() <= 600, "the window needs more room than that");
        window.close();
    }

    void log_isShown_onRequest()
    {
        guard->allow("no sound output can be opened|rain");
        const MessageLog log(false);
        ViewerOptions options = keptOptions();
        MainWindow window(options, &log);
        window.show();
        auto* panel = window.findChild<LogPanel*>();
        QVERIFY(panel && !panel->isVisible());
        window.findChild<QAction*>("log")->trigger();
        QTRY_VERIFY(panel->isVisible());
        qCWarning(lcSample, "rain");
        const auto* list = panel->findChild<QTreeWidget*>("logLines");
        QTRY_VERIFY(!list->findItems("rain", Qt::MatchExactly, 2).isEmpty());
        panel->close();
        QTRY_VERIFY(!window.findChild<QAction*>("log")->isChecked());
        window.close();
    }

    void log_keepsLines_fromEveryThread()
    {
        const MessageLog log(false);
        std::thread other([] {
            for (int i = 0; i < 100; ++i)
                qCInfo(lcSample, "from the other thread");
        });
        for (int i = 0; i < 100; ++i)
            qCInfo(lcSample, "from this one");
        other.join();
        QCOMPARE(log.lines().size(), 200);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(log.lines().at(i).number, quint64(i + 1));
        QCOMPARE(log.lines().first().category, QString("vantor.sample"));
        QVERIFY(guard->texts(QtInfoMsg).isEmpty()); // kept, and not handed on
    }

    void log_handsOnWarnings()
    {
        guard->allow("something is wrong");
        const MessageLog log(false);
        qCWarning(lcSample, "something is wrong");
        QCOMPARE(guard->texts(QtWarningMsg), QStringList("something is wrong"));
        QCOMPARE(log.lines().size(), 1);
    }

    void log_forgetsTheOldest_andNotTheNewest()
    {
        const MessageLog log(false);
        for (int i = 0; i <= MessageLog::mostLines; ++i)
            qCInfo(lcSample, "%d", i);
        QVERIFY(log.lines().size() <= MessageLog::mostLines);
        QCOMPARE(log.lines().last().text, QString::number(MessageLog::mostLines));
    }

    void panel_showsLines_asTheyCome_andByTheirLevel()
    {
        guard->allow("rain");
        const MessageLog log(false);
        qCInfo(lcSample, "sun");
        LogPanel panel(log);
        panel.show();
        const auto* list = panel.findChild<QTreeWidget*>("logLines");
        QCOMPARE(list->topLevelItemCount(), 1);
        qCWarning(lcSample, "rain");
        QTRY_COMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(1)->text(2), QString("rain"));

        panel.findChild<QComboBox*>("logLevel")->setCurrentIndex(1);
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(2), QString("rain"));
        panel.findChild<QToolButton*>("copyLog")->click();
        QVERIFY(QApplication::clipboard()->text().endsWith("vantor.sample\train"));
    }
};

QTEST_MAIN(TestViewerSettings)
#include "tst_viewersettings.moc"
