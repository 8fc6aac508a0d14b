#include "devnet/mediadeviceconfig.h"
#include "support/messageguard.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A line each: moc takes two slashes for a comment in a literal that is longer.
const QByteArray whole
    = R"({)"
      R"(    "alias": "Entrance",)"
      R"(    "serialNumber": "A-17",)"
      R"(    "protocol": 1,)"
      R"(    "maxStreams": 3,)"
      R"(    "talkFolder": "talks",)"
      R"(    "channels": [)"
      R"(        { "name": "门口", "sources": ["rtsp://10.0.0.4/main", "test:320x240@10,h265,alaw,tone=1000"] },)"
      R"(        { "sources": ["clips/yard.mp4", "", "test:"] })"
      R"(    ])"
      R"(})";

/// A device with one channel whose only source is @p source.
QByteArray withSource(const QString& source, int protocol = 4)
{
    return QString(R"({"protocol": %1, "channels": [{"sources": ["%2"]}]})").arg(protocol).arg(source).toUtf8();
}

} // namespace

class MediaDeviceConfigTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { guard.reset(new MessageGuard); }
    void cleanup() { VERIFY_NO_UNEXPECTED_MESSAGES(*guard); }

    void fromJson_takesOverEveryKey();
    void fromJson_hasDefaults_whenOnlyChannelsAreThere();
    void fromJson_acceptsSource_data();
    void fromJson_acceptsSource();
    void fromJson_refuses_data();
    void fromJson_refuses();
    void fromJson_refuses_withoutAPlaceForTheReason();
    void fromJsonFile_resolvesFilesInItsFolder();
    void fromJsonFile_refuses_whenThereIsNoFile();
    void fromJsonFile_namesTheFile_whenItIsWrong();
    void builtIn_hasMainAndSubStreamOfItsOwn();
    void builtIn_hasOneChannel_whenFewerAreAskedFor();

private:
    std::unique_ptr<MessageGuard> guard;
};

void MediaDeviceConfigTest::fromJson_takesOverEveryKey()
{
    QString error = "from before";
    const auto config = MediaDeviceConfig::fromJson(whole, &error);
    QCOMPARE(error, QString());
    QVERIFY(config.isValid());
    QCOMPARE(config.alias, QString("Entrance"));
    QCOMPARE(config.serialNumber, QString("A-17"));
    QCOMPARE(config.protocol, XTransportProtocol_Mbe);
    QCOMPARE(config.maxStreams, 3);
    QCOMPARE(config.talkFolder, QString("talks"));
    QCOMPARE(config.channels.size(), 2);
    QCOMPARE(config.channels.at(0).name, QString::fromUtf8("门口"));
    QCOMPARE(config.channels.at(0).sources,
             (QStringList{"rtsp://10.0.0.4/main", "test:320x240@10,h265,alaw,tone=1000"}));
    QCOMPARE(config.channels.at(1).name, QString());
    QCOMPARE(config.channels.at(1).sources, (QStringList{"clips/yard.mp4", "", "test:"}));
}

void MediaDeviceConfigTest::fromJson_hasDefaults_whenOnlyChannelsAreThere()
{
    QString error;
    const auto config = MediaDeviceConfig::fromJson(R"({"channels": [{"sources": ["test:"]}]})", &error);
    QCOMPARE(error, QString());
    QCOMPARE(config.alias, QString());
    QCOMPARE(config.serialNumber, QString());
    QCOMPARE(config.protocol, XTransportProtocol_Rta);
    QCOMPARE(config.maxStreams, 0);
}

void MediaDeviceConfigTest::fromJson_acceptsSource_data()
{
    QTest::addColumn<QString>("source");
    for (const char* source :
         {"test:", "test:64x64", "test:3840x2160@60", "test:h265", "test: 640x360@25 , h264 , silent", "test:ulaw",
          "test:tone=50", "test:tone=3400", "rtsp://user:pa%40ss@host:8554/a?b=c", "http://host/a.mp4", "/srv/a.mkv",
          "file:///srv/a.mkv", "a b.mp4"})
        QTest::newRow(source) << QString(source);
}

void MediaDeviceConfigTest::fromJson_acceptsSource()
{
    QFETCH(QString, source);
    QString error;
    const auto config = MediaDeviceConfig::fromJson(withSource(source), &error);
    QCOMPARE(error, QString());
    QCOMPARE(config.channels.at(0).sources, QStringList{source});
}

void MediaDeviceConfigTest::fromJson_refuses_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");
    const auto row = [](const char* name, const QByteArray& json, const char* reason) {
        QTest::newRow(name) << json << QString(reason);
    };
    row("nothing", "", "^line 1: ");
    row("no JSON", "{\n  \"alias\": \"a\",\n  alias\n}", "^line 3: ");
    row("cut off", "{\n\"channels\": [", "^line 2: ");
    row("a list", "[]", "^line 1: must be an object$");
    row("unknown key", R"({"chanels": []})", "^unknown key \"chanels\", known are .*channels");
    row("unknown key in a channel", R"({"channels": [{"sources": ["test:"]}, {"source": "test:"}]})",
        "^channels\\[1\\]: unknown key \"source\", known are name, sources$");
    row("no channels", "{}", "^channels: must be a list");
    row("empty channels", R"({"channels": []})", "^channels: must be a list");
    row("channels no list", R"({"channels": "test:"})", "^channels: must be a list");
    row("channel no object", R"({"channels": ["test:"]})", "^channels\\[0\\]: must be an object$");
    row("no sources", R"({"channels": [{"name": "a"}]})", "^channels\\[0\\]\\.sources: must be a list");
    row("source no text", R"({"channels": [{"sources": ["", 5]}]})",
        "^channels\\[0\\]\\.sources\\[1\\]: must be a text$");
    row("name no text", R"({"channels": [{"name": 1, "sources": [""]}]})", "^channels\\[0\\]\\.name: must be a text$");
    row("alias no text", R"({"alias": null, "channels": [{"sources": [""]}]})", "^alias: must be a text$");
    row("protocol 3", R"({"protocol": 3, "channels": [{"sources": [""]}]})", "^protocol: must be 1, 2 or 4$");
    row("protocol a text", R"({"protocol": "4", "channels": [{"sources": [""]}]})",
        "^protocol: must be a whole number$");
    row("maxStreams negative", R"({"maxStreams": -1, "channels": [{"sources": [""]}]})",
        "^maxStreams: must not be negative$");
    row("maxStreams broken", R"({"maxStreams": 1.5, "channels": [{"sources": [""]}]})",
        "^maxStreams: must be a whole number$");
    row("maxStreams too large", R"({"maxStreams": 1e30, "channels": [{"sources": [""]}]})", "^maxStreams: ");
    row("test option", withSource("test:640x360,h263"),
        "^channels\\[0\\]\\.sources\\[0\\]: \"h263\" is no option of the test picture$");
    row("test size odd", withSource("test:641x360"), "sources\\[0\\]: the size must be even");
    row("test size 0", withSource("test:0x0"), "sources\\[0\\]: the size must be even");
    row("test size huge", withSource("test:99999x64"), "sources\\[0\\]: the size must be even");
    row("test rate 0", withSource("test:640x360@0"), "sources\\[0\\]: the rate must be from 1 to 60");
    row("test rate", withSource("test:640x360@61"), "sources\\[0\\]: the rate must be from 1 to 60");
    row("test tone", withSource("test:tone=4000"), "sources\\[0\\]: the tone must be from 50 to 3400 Hz$");
    row("test for addresses", withSource("test:", 2), "sources\\[0\\]: must be an address");
    row("file for addresses", withSource("a.mp4", 2), "sources\\[0\\]: must be an address");
    row("file without a name", withSource("file://"), "sources\\[0\\]: \"file://\" names no file$");
}

void MediaDeviceConfigTest::fromJson_refuses()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    QString error;
    const auto config = MediaDeviceConfig::fromJson(json, &error);
    QVERIFY(!config.isValid());
    QVERIFY2(QRegularExpression(reason).match(error).hasMatch(), qPrintable(error));
}

void MediaDeviceConfigTest::fromJson_refuses_withoutAPlaceForTheReason()
{
    QVERIFY(!MediaDeviceConfig::fromJson("{}").isValid());
    QVERIFY(MediaDeviceConfig::fromJson(whole).isValid());
}

void MediaDeviceConfigTest::fromJsonFile_resolvesFilesInItsFolder()
{
    const QTemporaryDir folder;
    QFile file(folder.filePath("device.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(whole);
    file.close();
    QString error;
    const auto config = MediaDeviceConfig::fromJsonFile(file.fileName(), &error);
    QCOMPARE(error, QString());
    QCOMPARE(config.channels.at(0).sources.at(0), QString("rtsp://10.0.0.4/main"));
    QCOMPARE(config.channels.at(1).sources, (QStringList{folder.filePath("clips/yard.mp4"), "", "test:"}));
}

void MediaDeviceConfigTest::fromJsonFile_refuses_whenThereIsNoFile()
{
    QString error;
    QVERIFY(!MediaDeviceConfig::fromJsonFile("/nowhere/device.json", &error).isValid());
    QVERIFY2(error.startsWith("/nowhere/device.json: "), qPrintable(error));
}

void MediaDeviceConfigTest::fromJsonFile_namesTheFile_whenItIsWrong()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write("{\n\n]");
    file.flush();
    QString error;
    QVERIFY(!MediaDeviceConfig::fromJsonFile(file.fileName(), &error).isValid());
    QVERIFY2(error.startsWith(file.fileName() + ": line 3: "), qPrintable(error));
}

void MediaDeviceConfigTest::builtIn_hasMainAndSubStreamOfItsOwn()
{
    const auto config = MediaDeviceConfig::builtIn();
    QCOMPARE(config.channels.size(), 4);
    QSet<QString> all;
    for (const auto& channel : config.channels) {
        QCOMPARE(channel.sources.size(), 2);
        QVERIFY(!channel.name.isEmpty());
        for (const QString& source : channel.sources) {
            QVERIFY2(source.startsWith("test:"), qPrintable(source));
            QVERIFY(MediaDeviceConfig::fromJson(withSource(source)).isValid());
            all.insert(source);
        }
    }
    QCOMPARE(all.size(), 8);
}

void MediaDeviceConfigTest::builtIn_hasOneChannel_whenFewerAreAskedFor()
{
    QCOMPARE(MediaDeviceConfig::builtIn(0).channels.size(), 1);
    QCOMPARE(MediaDeviceConfig::builtIn(-3).channels.size(), 1);
    QCOMPARE(MediaDeviceConfig::builtIn(16).channels.size(), 16);
}

QTEST_GUILESS_MAIN(MediaDeviceConfigTest)
#include "tst_mediadeviceconfig.moc"
