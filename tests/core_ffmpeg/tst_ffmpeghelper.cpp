#include "core_ffmpeg/ffmpeghelper.h"

#include "core_ffmpeg/ffmpegptr.h"
#include "core_videobase/abstractvideothread.h"
#include "support/loopback.h"
#include "support/messageguard.h"
#include "support/simulatedclock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryFile>
#include <QTest>
#include <QUrl>

#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

// The program's own definitions are found before those of the shared libraries, so they see what the library calls.
namespace {
std::atomic<int> networkInits{0};
std::atomic<int> lastLogLevel{0};
std::atomic<int> logLevelsSet{0};
std::atomic<int> lastPort{0};

template <typename Function>
Function next(const char* name, Function)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" Q_DECL_EXPORT int avformat_network_init()
{
    ++networkInits;
    return next("avformat_network_init", &avformat_network_init)();
}

extern "C" Q_DECL_EXPORT void av_log_set_level(int level)
{
    ++logLevelsSet;
    lastLogLevel = level;
    next("av_log_set_level", &av_log_set_level)(level);
}

extern "C" Q_DECL_EXPORT int connect(int descriptor, const sockaddr* address, socklen_t size)
{
    if (address->sa_family == AF_INET && size >= sizeof(sockaddr_in))
        lastPort = ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    return next("connect", &connect)(descriptor, address, size);
}

namespace {

/// A thread that never runs, to receive debug lines.
class SilentThread : public AbstractVideoThread
{
protected:
    void run() override {}
};

/// Collects FFmpeg's log while it lives, and silences it again.
class LogCapture
{
public:
    LogCapture()
    {
        const QMutexLocker lock(&mutex());
        text().clear();
        av_log_set_callback(&LogCapture::collect);
        av_log_set_level(AV_LOG_INFO);
    }

    ~LogCapture()
    {
        av_log_set_level(AV_LOG_QUIET);
        av_log_set_callback(&av_log_default_callback);
    }

    static QString all()
    {
        const QMutexLocker lock(&mutex());
        return QString::fromUtf8(text());
    }

private:
    static QMutex& mutex()
    {
        static QMutex instance;
        return instance;
    }

    static QByteArray& text()
    {
        static QByteArray instance;
        return instance;
    }

    static void collect(void* context, int level, const char* format, va_list arguments)
    {
        if (level > AV_LOG_INFO)
            return;
        char line[1024] = {};
        int prefix = 1;
        av_log_format_line(context, level, format, arguments, line, sizeof line, &prefix);
        const QMutexLocker lock(&mutex());
        text() += line;
    }
};

/// A planar 4:2:0 picture whose rows are padded; every byte, padding included, begins as @p fill.
AvFramePtr makePicture(int width, int height, quint8 fill)
{
    AvFramePtr frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    constexpr int padding = 5;
    frame->linesize[0] = width + padding;
    frame->linesize[1] = width / 2 + padding;
    frame->linesize[2] = width / 2 + 2 * padding;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : height / 2;
        frame->buf[plane] = av_buffer_alloc(static_cast<size_t>(frame->linesize[plane] * rows));
        frame->data[plane] = frame->buf[plane]->data;
        memset(frame->data[plane], fill, static_cast<size_t>(frame->linesize[plane] * rows));
    }
    return frame;
}

void setPlane(AVFrame* frame, int plane, const QVector<QVector<int>>& rows)
{
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < rows.at(y).size(); ++x)
            frame->data[plane][y * frame->linesize[plane] + x] = static_cast<quint8>(rows.at(y).at(x));
    }
}

QVector<QVector<int>> planeOf(const AVFrame* frame, int plane)
{
    const int width = plane == 0 ? frame->width : frame->width / 2;
    const int height = plane == 0 ? frame->height : frame->height / 2;
    QVector<QVector<int>> rows(height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            rows[y].append(frame->data[plane][y * frame->linesize[plane] + x]);
    }
    return rows;
}

bool isPaddingUntouched(const AVFrame* frame, quint8 fill)
{
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane == 0 ? frame->width : frame->width / 2;
        const int height = plane == 0 ? frame->height : frame->height / 2;
        for (int y = 0; y < height; ++y) {
            for (int x = width; x < frame->linesize[plane]; ++x) {
                if (frame->data[plane][y * frame->linesize[plane] + x] != fill)
                    return false;
            }
        }
    }
    return true;
}

AvFramePtr numberedPicture()
{
    AvFramePtr source = makePicture(4, 2, 200);
    setPlane(source.get(), 0, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    setPlane(source.get(), 1, {{11, 12}});
    setPlane(source.get(), 2, {{21, 22}});
    return source;
}

QString loopbackUrl(quint16 port) { return QString("rtsp://127.0.0.1:%1/live/1").arg(port); }

} // namespace

using Rows = QVector<QVector<int>>;

class TestFFmpegHelper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        guard = std::make_unique<MessageGuard>();
        AbstractVideoThread::debugInfo = true;
    }

    void cleanup()
    {
        AbstractVideoThread::debugInfo = false;
        VERIFY_NO_UNEXPECTED_MESSAGES(*guard);
        guard.reset();
    }

    // First of all tests: the initialisation happens once in the process.
    void initLib_initialisesOnce_whenTwoThreadsCallAtOnce()
    {
        std::atomic<int> ready{0};
        const auto initialise = [&ready] {
            ++ready;
            while (ready < 2)
                QThread::yieldCurrentThread();
            FFmpegHelper::initLib();
        };
        const std::unique_ptr<QThread> first(QThread::create(initialise));
        const std::unique_ptr<QThread> second(QThread::create(initialise));
        first->start();
        second->start();
        QVERIFY(first->wait() && second->wait());
        FFmpegHelper::initLib();
        QCOMPARE(networkInits.load(), 1);
        QCOMPARE(logLevelsSet.load(), 1);
        QCOMPARE(lastLogLevel.load(), -8);
        QCOMPARE(av_log_get_level(), -8);
    }

    // Before any other use of a socket: Qt registers what sockets need when the first one connects.
    void checkUrl_isSilent_whenManyThreadsAskAtOnce()
    {
        const QString refused = loopbackUrl(Loopback::refusedPort());
        constexpr int count = 8;
        std::atomic<int> ready{0};
        std::vector<std::unique_ptr<QThread>> threads;
        for (int i = 0; i < count; ++i) {
            threads.emplace_back(QThread::create([&] {
                ++ready;
                while (ready < count)
                    QThread::yieldCurrentThread();
                FFmpegHelper::checkUrl(refused, 50);
            }));
            threads.back()->start();
        }
        for (const auto& thread : threads)
            QVERIFY(thread->wait());
        QCOMPARE(guard->messages().size(), 0);
    }

    void checkSource_saysWhy_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("reason");
        const QString refused = loopbackUrl(Loopback::refusedPort());
        QTest::newRow("empty file") << 0 << "" << "地址为空";
        QTest::newRow("empty device") << 1 << "" << "地址为空";
        QTest::newRow("empty network") << 3 << "" << "地址为空";
        QTest::newRow("empty unknown") << 255 << "" << "地址为空";
        QTest::newRow("unreachable") << 3 << refused << "网络地址不可达";
        QTest::newRow("missing file") << 0 << "/nowhere/film.mp4" << "文件不存在";
        QTest::newRow("unknown") << 255 << refused << "未知地址";
    }

    void checkSource_saysWhy()
    {
        QFETCH(int, type);
        QFETCH(QString, url);
        QFETCH(QString, reason);
        SilentThread thread;
        thread.setVideoUrl("rtsp://camera/1");
        QVERIFY(!FFmpegHelper::checkSource(&thread, type, url, 100));
        QCOMPARE(guard->texts(QtInfoMsg),
                 QStringList{QString("地址有误 -> 原因: %1 地址: rtsp://camera/1").arg(reason)});
        QVERIFY(!FFmpegHelper::checkSource(nullptr, type, url, 100));
    }

    void checkSource_passes_whenAddressIsGood()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        const SocketHandle server = Loopback::listen(1);
        SilentThread thread;
        QVERIFY(FFmpegHelper::checkSource(&thread, 0, file.fileName(), 100));
        QVERIFY(FFmpegHelper::checkSource(&thread, 3, loopbackUrl(Loopback::portOf(server)), 2000));
        for (const int type : {1, 2, 4, 254, -1})
            QVERIFY(FFmpegHelper::checkSource(&thread, type, "/dev/nothing", 100));
        QCOMPARE(guard->messages().size(), 0);
    }

    void checkUrl_fails_whenAddressIsEmpty()
    {
        guard->allow("^url is empty$");
        QVERIFY(!FFmpegHelper::checkUrl("", 500));
        QVERIFY(!FFmpegHelper::checkUrl("", 0));
        QCOMPARE(guard->count(QtCriticalMsg, "url is empty"), 2);
    }

    void checkUrl_tellsWhetherAServerListens()
    {
        const SocketHandle server = Loopback::listen(4);
        const QString url = loopbackUrl(Loopback::portOf(server));
        QVERIFY(FFmpegHelper::checkUrl(url, 2000));
        QVERIFY(FFmpegHelper::checkUrl(QString(url).replace("//", "//admin:a:b@c@"), 2000));
        QVERIFY(FFmpegHelper::checkUrl(QString("127.0.0.1:%1").arg(Loopback::portOf(server)), 2000));
        QVERIFY(!FFmpegHelper::checkUrl(loopbackUrl(Loopback::refusedPort()), 100));
    }

    void checkUrl_waitsForTheWholeTimeout_whenNobodyAnswers()
    {
        const Loopback::UnreachablePort unreachable;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!FFmpegHelper::checkUrl(loopbackUrl(unreachable.port()), 300));
        QVERIFY2(timer.elapsed() >= 299, qPrintable(QString::number(timer.elapsed())));
    }

    void checkUrl_passesUntested_whenTimeoutIsBelowOne()
    {
        const QString refused = loopbackUrl(Loopback::refusedPort());
        QVERIFY(FFmpegHelper::checkUrl(refused, 0));
        QVERIFY(FFmpegHelper::checkUrl(refused, -1));
    }

    void checkUrl_testsTheRtspPort_whenAddressHasNone_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("scheme") << "rtsp://127.0.0.1/live";
        QTest::newRow("bare") << "127.0.0.1";
        QTest::newRow("no number") << "rtsp://127.0.0.1/live:hd";
        QTest::newRow("zero") << "rtsp://127.0.0.1:0/1";
    }

    void checkUrl_testsTheRtspPort_whenAddressHasNone()
    {
        QFETCH(QString, url);
        lastPort = 0;
        QVERIFY(!FFmpegHelper::checkUrl(url, 50));
        QCOMPARE(lastPort.load(), 554);
    }

    void encodeUrl_escapesCredentials_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("plain") << "rtsp://admin:12345@10.0.0.1:554/1" << "rtsp://admin:12345@10.0.0.1:554/1";
        QTest::newRow("at in password") << "rtsp://admin:a@b@10.0.0.1/1" << "rtsp://admin:a%40b@10.0.0.1/1";
        QTest::newRow("colon in password") << "rtsp://admin:a:b@10.0.0.1/1" << "rtsp://admin:a%3Ab@10.0.0.1/1";
        QTest::newRow("both") << "rtsp://admin:p@s:s@10.0.0.1/1" << "rtsp://admin:p%40s%3As@10.0.0.1/1";
        QTest::newRow("scheme in password") << "rtsp://admin:rtsp://@h" << "rtsp://admin:rtsp%3A%2F%2F@h";
        QTest::newRow("others") << "rtsp://ad min:#?/%+中@h" << "rtsp://ad%20min:%23%3F%2F%25%2B%E4%B8%AD@h";
        QTest::newRow("kept") << "rtsp://a:-._~Z9@h" << "rtsp://a:-._~Z9@h";
        QTest::newRow("user alone") << "rtsp://admin@10.0.0.1/1" << "rtsp://admin:@10.0.0.1/1";
        QTest::newRow("no scheme") << "admin:a@b@10.0.0.1/1" << "rtsp://admin:a%40b@10.0.0.1/1";
        QTest::newRow("no credentials") << "rtsp://10.0.0.1/1" << "rtsp://10.0.0.1/1";
        QTest::newRow("at first") << "@10.0.0.1" << "@10.0.0.1";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("http") << "http://admin:a@b@10.0.0.1/1" << "http://admin:a@b@10.0.0.1/1";
        QTest::newRow("file") << "file:///home/a@b.mp4" << "file:///home/a@b.mp4";
    }

    void encodeUrl_escapesCredentials()
    {
        QFETCH(QString, url);
        QTEST(FFmpegHelper::encodeUrl(url), "encoded");
    }

    void encodeUrl_keepsTheName_whenFileExists()
    {
        QTemporaryFile file(QDir::tempPath() + "/a@XXXXXX:b@c.mp4");
        QVERIFY(file.open());
        QCOMPARE(FFmpegHelper::encodeUrl(file.fileName()), file.fileName());
        const QString gone = file.fileName() + ".gone";
        QVERIFY(FFmpegHelper::encodeUrl(gone).startsWith("rtsp://"));
    }

    void getError_givesFFmpegsText()
    {
        QCOMPARE(FFmpegHelper::getError(AVERROR_EOF), QString("End of file"));
        QCOMPARE(FFmpegHelper::getError(AVERROR_INVALIDDATA), QString("Invalid data found when processing input"));
        QCOMPARE(FFmpegHelper::getError(AVERROR(ENOENT)), QString("No such file or directory"));
    }

    void getVersion_namesTheInterface() { QCOMPARE(FFmpegHelper::getVersion(), QString("4.4.2")); }

    void getPixFormatName_knowsTheCommonFormats()
    {
#define NAMED(format) {format, #format}
        const QVector<QPair<int, QString>> names = {
            NAMED(AV_PIX_FMT_NONE),     NAMED(AV_PIX_FMT_YUV420P), NAMED(AV_PIX_FMT_YUYV422),
            NAMED(AV_PIX_FMT_RGB24),    NAMED(AV_PIX_FMT_BGR24),   NAMED(AV_PIX_FMT_RGBA),
            NAMED(AV_PIX_FMT_BGRA),     NAMED(AV_PIX_FMT_YUV422P), NAMED(AV_PIX_FMT_YUVJ420P),
            NAMED(AV_PIX_FMT_YUVJ422P), NAMED(AV_PIX_FMT_UYVY422), NAMED(AV_PIX_FMT_NV12),
            NAMED(AV_PIX_FMT_NV21),     NAMED(AV_PIX_FMT_VAAPI),   NAMED(AV_PIX_FMT_VDPAU),
            NAMED(AV_PIX_FMT_YVYU422),  NAMED(AV_PIX_FMT_QSV),     NAMED(AV_PIX_FMT_CUDA),
            NAMED(AV_PIX_FMT_D3D11),    NAMED(AV_PIX_FMT_YUV420P10LE)};
#undef NAMED
        for (const auto& [format, name] : names)
            QCOMPARE(FFmpegHelper::getPixFormatName(format), name);
        QCOMPARE(FFmpegHelper::getPixFormatName(-1), QString("AV_PIX_FMT_NONE"));
        for (int format = 0; format < AV_PIX_FMT_NB; ++format) {
            const bool isNamed = std::any_of(names.cbegin(), names.cend(),
                                             [=](const QPair<int, QString>& entry) { return entry.first == format; });
            if (!isNamed)
                QCOMPARE(FFmpegHelper::getPixFormatName(format), QString::number(format));
        }
        QCOMPARE(FFmpegHelper::getPixFormatName(99999), QString("99999"));
    }

    void hwPixelFormatOf_knowsFiveTypes()
    {
        QCOMPARE(FFmpegHelper::hwPixelFormatOf(AV_HWDEVICE_TYPE_VDPAU), AV_PIX_FMT_VDPAU);
        QCOMPARE(FFmpegHelper::hwPixelFormatOf(AV_HWDEVICE_TYPE_VAAPI), AV_PIX_FMT_VAAPI);
        QCOMPARE(FFmpegHelper::hwPixelFormatOf(AV_HWDEVICE_TYPE_DXVA2), AV_PIX_FMT_DXVA2_VLD);
        QCOMPARE(FFmpegHelper::hwPixelFormatOf(AV_HWDEVICE_TYPE_VIDEOTOOLBOX), AV_PIX_FMT_VIDEOTOOLBOX);
        QCOMPARE(FFmpegHelper::hwPixelFormatOf(AV_HWDEVICE_TYPE_D3D11VA), AV_PIX_FMT_D3D11);
        for (const AVHWDeviceType type :
             {AV_HWDEVICE_TYPE_NONE, AV_HWDEVICE_TYPE_CUDA, AV_HWDEVICE_TYPE_QSV, AV_HWDEVICE_TYPE_DRM,
              AV_HWDEVICE_TYPE_OPENCL, AV_HWDEVICE_TYPE_MEDIACODEC, AV_HWDEVICE_TYPE_VULKAN})
            QCOMPARE(FFmpegHelper::hwPixelFormatOf(type), AV_PIX_FMT_NONE);
    }

    void getFormat_answersTheLastSetUp()
    {
        const AVPixelFormat offered[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
        QCOMPARE(FFmpegHelper::hwPixelFormat(), AV_PIX_FMT_NONE);
        FFmpegHelper::setHwPixelFormat(AV_PIX_FMT_D3D11);
        QCOMPARE(FFmpegHelper::getFormat(nullptr, offered), AV_PIX_FMT_D3D11);
        FFmpegHelper::setHwPixelFormat(AV_PIX_FMT_NONE);
        QCOMPARE(FFmpegHelper::getFormat(nullptr, offered), AV_PIX_FMT_NONE);
    }

    void getResolution_isTheStreamsPictureSize()
    {
        const FormatInputPtr input(avformat_alloc_context());
        AVStream* stream = avformat_new_stream(input.get(), nullptr);
        stream->codecpar->width = 1280;
        stream->codecpar->height = 720;
        int width = 0;
        int height = 0;
        FFmpegHelper::getResolution(stream, width, height);
        QCOMPARE(QSize(width, height), QSize(1280, 720));
    }

    void decode_reportsBadPackets()
    {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        QVERIFY(codec);
        const CodecContextPtr context(avcodec_alloc_context3(codec));
        QCOMPARE(avcodec_open2(context.get(), codec, nullptr), 0);
        const AvPacketPtr packet = makePacket();
        QCOMPARE(av_new_packet(packet.get(), 16), 0);
        memset(packet->data, 0xff, 16);
        const AvFramePtr frame = makeFrame();
        SilentThread thread;
        thread.setVideoUrl("rtsp://camera/1");
        for (const bool isVideo : {true, false}) {
            guard->clear();
            QCOMPARE(FFmpegHelper::decode(&thread, context.get(), packet.get(), frame.get(), isVideo),
                     AVERROR_INVALIDDATA);
            QCOMPARE(guard->texts(QtInfoMsg),
                     QStringList{QString("%1 -> 步骤: avcodec_send_packet 原因: Invalid data found when processing input "
                                         "地址: rtsp://camera/1")
                                     .arg(isVideo ? "视频解码" : "音频解码")});
        }
        QCOMPARE(FFmpegHelper::decode(nullptr, context.get(), packet.get(), frame.get(), true), AVERROR_INVALIDDATA);
    }

    void decode_isSilent_whenDecoderWantsMoreOrHasEnded()
    {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_PCM_ALAW);
        QVERIFY(codec);
        const CodecContextPtr context(avcodec_alloc_context3(codec));
        AVCodecParameters* parameters = avcodec_parameters_alloc();
        parameters->codec_type = AVMEDIA_TYPE_AUDIO;
        parameters->codec_id = AV_CODEC_ID_PCM_ALAW;
        parameters->sample_rate = 8000;
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 24, 100)
        av_channel_layout_default(&parameters->ch_layout, 1);
#else
        parameters->channels = 1;
#endif
        avcodec_parameters_to_context(context.get(), parameters);
        avcodec_parameters_free(&parameters);
        QCOMPARE(avcodec_open2(context.get(), codec, nullptr), 0);
        const AvFramePtr frame = makeFrame();
        const AvPacketPtr packet = makePacket();
        QCOMPARE(av_new_packet(packet.get(), 80), 0);
        SilentThread thread;
        QCOMPARE(FFmpegHelper::decode(&thread, context.get(), packet.get(), frame.get(), false), 0);
        QCOMPARE(frame->nb_samples, 80);
        QCOMPARE(FFmpegHelper::decode(&thread, context.get(), nullptr, frame.get(), false), AVERROR_EOF);
        QCOMPARE(FFmpegHelper::decode(&thread, context.get(), packet.get(), frame.get(), false), AVERROR_EOF);
        QCOMPARE(guard->messages().size(), 0);
    }

    void freeing_allowsNull_andReleasesBuffers()
    {
        FFmpegHelper::freeFrame(nullptr);
        FFmpegHelper::freePacket(nullptr);

        const BufferRefPtr pixels(av_buffer_alloc(64));
        AVFrame* frame = av_frame_alloc();
        frame->buf[0] = av_buffer_ref(pixels.get());
        AVPacket* packet = av_packet_alloc();
        packet->buf = av_buffer_ref(pixels.get());
        QCOMPARE(av_buffer_get_ref_count(pixels.get()), 3);
        FFmpegHelper::freeFrame(frame);
        QCOMPARE(av_buffer_get_ref_count(pixels.get()), 2);
        FFmpegHelper::freePacket(packet);
        QCOMPARE(av_buffer_get_ref_count(pixels.get()), 1);
    }

    void delay_waitsForLessThanASecond_data()
    {
        QTest::addColumn<qint64>("ahead");
        QTest::addColumn<qint64>("waited");
        QTest::newRow("due") << qint64(0) << qint64(0);
        QTest::newRow("late") << qint64(-5) << qint64(0);
        QTest::newRow("shortest") << qint64(1) << qint64(1);
        QTest::newRow("longest") << qint64(999999) << qint64(999999);
        QTest::newRow("too long") << qint64(1000000) << qint64(0);
        QTest::newRow("far too long") << qint64(3600000000) << qint64(0);
    }

    void delay_waitsForLessThanASecond()
    {
        QFETCH(qint64, ahead);
        SimulatedClock clock;
        // Packet 90000 of a 90 kHz stream is due one second after the start.
        FFmpegHelper::delay(clock, clock.microseconds() - 1000000 + ahead, 90000, AVRational{1, 90000});
        QTEST(clock.slept(), "waited");
        QCOMPARE(clock.sleepCount(), clock.slept() > 0 ? 1 : 0);
    }

    void captureDevices_areLoaded_whenTheyAreAskedFor()
    {
        const auto isLoaded = [] {
            QFile maps("/proc/self/maps");
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libavdevice.so");
        };
        QVERIFY(!isLoaded());
        FFmpegHelper::listDevices("lavfi");
        QVERIFY(isLoaded());
    }

    void listDevices_writesToFFmpegsLog()
    {
        const LogCapture capture;
        FFmpegHelper::listDevices("lavfi"); // no devices, but it reports what it was given
        QVERIFY(!LogCapture::all().isEmpty());
        FFmpegHelper::listDevices("no such format");
        FFmpegHelper::listDevices("dshow");
        FFmpegHelper::listDevices("vfwcap");
    }

    void listOptions_writesToFFmpegsLog()
    {
        const LogCapture capture;
        FFmpegHelper::listOptions("video4linux2", "/dev/no-such-camera");
        QVERIFY2(LogCapture::all().contains("/dev/no-such-camera"), qPrintable(LogCapture::all()));
        FFmpegHelper::listOptions("dshow", "no such camera");
    }

    void rotateFrame_copiesNothing_whenAngleIsNoQuarterTurn()
    {
        const AvFramePtr source = numberedPicture();
        for (const int angle : {45, 0, 360, -90}) {
            const AvFramePtr turned = makePicture(4, 2, 7);
            FFmpegHelper::rotateFrame(angle, source.get(), turned.get());
            QCOMPARE(planeOf(turned.get(), 0), (Rows{{7, 7, 7, 7}, {7, 7, 7, 7}}));
            QCOMPARE(planeOf(turned.get(), 1), (Rows{{7, 7}}));
            QCOMPARE(planeOf(turned.get(), 2), (Rows{{7, 7}}));
        }
    }

    void rotateFrame_turnsClockwise_by90()
    {
        const AvFramePtr source = numberedPicture();
        const AvFramePtr turned = makePicture(2, 4, 7);
        FFmpegHelper::rotateFrame(90, source.get(), turned.get());
        QCOMPARE(planeOf(turned.get(), 0), (Rows{{5, 1}, {6, 2}, {7, 3}, {8, 4}}));
        QCOMPARE(planeOf(turned.get(), 1), (Rows{{11}, {12}}));
        QCOMPARE(planeOf(turned.get(), 2), (Rows{{21}, {22}}));
        QVERIFY(isPaddingUntouched(turned.get(), 7));
    }

    void rotateFrame_turnsHalf_by180()
    {
        const AvFramePtr source = numberedPicture();
        const AvFramePtr turned = makePicture(4, 2, 7);
        FFmpegHelper::rotateFrame(180, source.get(), turned.get());
        QCOMPARE(planeOf(turned.get(), 0), (Rows{{8, 7, 6, 5}, {4, 3, 2, 1}}));
        QCOMPARE(planeOf(turned.get(), 1), (Rows{{12, 11}}));
        QCOMPARE(planeOf(turned.get(), 2), (Rows{{22, 21}}));
        QVERIFY(isPaddingUntouched(turned.get(), 7));
    }

    void rotateFrame_turnsCounterClockwise_by270()
    {
        const AvFramePtr source = numberedPicture();
        const AvFramePtr turned = makePicture(2, 4, 7);
        FFmpegHelper::rotateFrame(270, source.get(), turned.get());
        QCOMPARE(planeOf(turned.get(), 0), (Rows{{4, 8}, {3, 7}, {2, 6}, {1, 5}}));
        QCOMPARE(planeOf(turned.get(), 1), (Rows{{12}, {11}}));
        QCOMPARE(planeOf(turned.get(), 2), (Rows{{22}, {21}}));
        QVERIFY(isPaddingUntouched(turned.get(), 7));
    }

    void rotateFrame_turnsChromaRowsToo_by90()
    {
        const AvFramePtr source = makePicture(2, 4, 0);
        setPlane(source.get(), 1, {{11}, {12}});
        setPlane(source.get(), 2, {{21}, {22}});
        const AvFramePtr turned = makePicture(4, 2, 7);
        FFmpegHelper::rotateFrame(90, source.get(), turned.get());
        QCOMPARE(planeOf(turned.get(), 1), (Rows{{12, 11}}));
        QCOMPARE(planeOf(turned.get(), 2), (Rows{{22, 21}}));
    }

private:
    std::unique_ptr<MessageGuard> guard;
};

QTEST_GUILESS_MAIN(TestFFmpegHelper)
#include "tst_ffmpeghelper.moc"
